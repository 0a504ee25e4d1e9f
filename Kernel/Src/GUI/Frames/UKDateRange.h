#pragma once
// A period of lists, reports and graphs: a type and, for the calendar types,
// an offset in periods from the one that contains today, so that "the current
// month" stays current tomorrow and arrows step to the previous or next one.

#include "UKCoatedObject.h"
#include "UKRegistryItemDM.h"
#include "UKSysTypes.h"
#include "UKVariant.h"

#include <QString>
#include <QStringList>
#include <functional>

class IQuery;

// The values of DateRangeType. The attribute is a plain integer so that it can
// hold Null (the "all dates" option stores Null, and stored filters carry it).
enum TDateRangeType : qint32 { drtAll = 0, drtDay, drtWeek, drtMonth, drtYear, drtCustom };

// Where today comes from: the system date unless set (an empty clock restores it).
using TDateRangeClock = std::function<TDateTime()>;
void SetDateRangeClock(const TDateRangeClock &clock);
// Today without time, from the clock.
TDateTime DateRangeToday();

class TDateRange : public TCoatedObject
{
    K_COATED(TDateRange, TCoatedObject)
public:
    TDateRange() = default;

    qint32 DateRangeType = drtAll; // nullable
    TDateTime BeginDate;           // nullable
    TDateTime EndDate;             // nullable

    static void Published(TPublisher<TDateRange> &p)
    {
        p.Field("DateRangeType", &TDateRange::DateRangeType);
        p.Field("BeginDate", &TDateRange::BeginDate);
        p.Field("EndDate", &TDateRange::EndDate);
    }
    static void InitAttrInfo(TAttrInfo *info);

    // Null reads as drtAll.
    TDateRangeType GetDateRangeType() const;
    void SetDateRangeType(TDateRangeType value);

    qint32 Offset() const { return m_offset; }
    void SetOffset(qint32 value);

    // Null bounds are open.
    void GetBounds(TVariant &begin, TVariant &end) const;
    // An empty format means the short date format.
    void GetDisplayText(const QString &dateFormat, QString &text) const;
    // Only the date part of a bound is written: meant for DATE columns. The
    // column name comes from code, never from the user.
    void GetSQLCondition(const QString &columnName, QString &condition) const;
    // The same condition with the bounds as the parameters :<beginParam> and
    // :<endParam>, so one statement serves every period (BindSQLParams).
    void GetSQLParamCondition(const QString &columnName, const QString &beginParam, const QString &endParam,
                              QString &condition) const;
    // Sets the parameters that GetSQLParamCondition named, those the query has.
    void BindSQLParams(IQuery &query, const QString &beginParam, const QString &endParam) const;
    // The day the pickers start at: the begin bound, else the end bound, else today.
    TDateTime ReferenceDate() const;

    // Change brackets nest; OnChange fires once the outermost one closes.
    void BeginChange();
    void EndChange();
    int ChangeCount() const { return m_changeCount; }
    std::function<void(TDateRange *sender)> OnChange;

    void AttrChanged(int index) override;
    // Copies the attributes, then the offset, as one change.
    void AssignTo(TCoatedObject &target) const override;

protected:
    virtual void DoChange();

private:
    qint32 m_offset = 0;
    int m_changeCount = 0;
};

// Closes a change bracket also when the bracketed code raises.
class TDateRangeChange
{
public:
    explicit TDateRangeChange(TDateRange &range)
        : m_range(range)
    {
        m_range.BeginChange();
    }
    ~TDateRangeChange() { m_range.EndChange(); }
    TDateRangeChange(const TDateRangeChange &) = delete;
    TDateRangeChange &operator=(const TDateRangeChange &) = delete;

private:
    TDateRange &m_range;
};

// The enumeration type of DateRangeType for registry attributes ("0" to "5").
class TdmDateRangeType : public TRegistryDataModule
{
    K_CLASS(TdmDateRangeType, TRegistryDataModule)
public:
    TdmDateRangeType();
    const std::shared_ptr<TRegistryEnumType> retDateRangeType = std::make_shared<TRegistryEnumType>();
};

TdmDateRangeType *dmDateRangeType();

// ---- The ten period choices of a filter ----

enum TDateRangeFilterOptionIndex : int {
    droAll,
    droCurrentYear,
    droSelectYear,
    droCurrentMonth,
    droSelectMonth,
    droCurrentWeek,
    droSelectWeek,
    droToday,
    droSelectDay,
    droSelectRange,
    droCount
};

QStringList DateRangeFilterOptionTexts();

// The pickers an option asks; each ends with EAbort when the user cancels.
class IDateRangePickers
{
public:
    virtual ~IDateRangePickers() = default;
    virtual TDateTime SelectYear(TDateTime date) = 0;  // 1 January of the chosen year
    virtual TDateTime SelectMonth(TDateTime date) = 0; // the first day of the chosen month
    virtual TDateTime SelectWeek(TDateTime date) = 0;  // any day of the chosen week
    virtual TDateTime SelectDay(TDateTime date) = 0;
    virtual void SelectDateRange(TVariant &begin, TVariant &end) = 0;
};

// Runs the option's action on the range as one change; a cancelled picker
// (EAbort, passed on) leaves the range as it was.
void ApplyDateRangeFilterOption(TDateRange &range, int option, IDateRangePickers &pickers);
