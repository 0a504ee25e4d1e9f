#pragma once
// The period frame of lists, reports and graphs: the ten period choices in a
// drop-down that shows the period itself, between buttons to the previous and
// the next period; and the date range a list filter owns.

#include "UDBEditorLookup.h"
#include "UKCoatedObject.h"
#include "UKDateRange.h"
#include "UKPeriodPickers.h"

#include <QFrame>
#include <memory>

class QToolButton;
class TCoatedColDataSet;
class TCoatedObjDataSet;
class TDataSource;
class TListFilter;

// One period choice.
class TDateRangeFilterOption : public TIndexedNameItem
{
    K_COATED(TDateRangeFilterOption, TIndexedNameItem)
public:
    static void Published(TPublisher<TDateRangeFilterOption> &) {}
};

class TDateRangeFilterOptions : public TCoatedCollection
{
    K_COATED_COLLECTION(TDateRangeFilterOptions, TCoatedCollection, TDateRangeFilterOption)
};

class TDateRangeFilterSelect : public TCoatedObject
{
    K_COATED(TDateRangeFilterSelect, TCoatedObject)
public:
    qint32 Value = 0;
    static void Published(TPublisher<TDateRangeFilterSelect> &p) { p.Field("Value", &TDateRangeFilterSelect::Value); }
};

// The choice editor whose text is always the bound range's display text.
class TDateRangeTypeLookup : public TDBEditorLookup
{
    Q_OBJECT
public:
    using TDBEditorLookup::TDBEditorLookup;
    std::function<QString()> DisplayText;

protected:
    void FormatValue(const TVariant &value, bool displayText, QString &text) override;
};

class TfrDateRangeFilter : public QFrame
{
    Q_OBJECT
public:
    explicit TfrDateRangeFilter(QWidget *parent = nullptr);
    ~TfrDateRangeFilter() override;

    QToolButton *sbPrior;
    TDateRangeTypeLookup *edDateRangeType;
    QToolButton *sbNext;

    TDateRange *DateRange() const { return m_dateRange; }
    // Stops watching the previous range (not owned), watches the new one.
    void SetDateRange(TDateRange *range);
    // The editor re-reads its text.
    void RefreshDisplay();
    // Where the options that ask for a period get it; the dialogs unless set.
    void SetPickers(IDateRangePickers *pickers) { m_pickers = pickers; }

    TDateRangeFilterOptions *Options() const { return m_options.get(); }
    TDateRangeFilterSelect *Select() const { return m_select.get(); }

private:
    class TRangeConsumer : public IConsumer
    {
    public:
        explicit TRangeConsumer(TfrDateRangeFilter *frame)
            : m_frame(frame)
        {
        }
        void ObjectChanged(TEventNotifier *sender, int code, int depth, const TVariantDynArray &params) override;

    private:
        TfrDateRangeFilter *m_frame;
    };

    void OptionChosen();
    void Step(int delta);

    std::unique_ptr<TDateRangeFilterOptions> m_options;
    std::unique_ptr<TDateRangeFilterSelect> m_select;
    TCoatedColDataSet *m_optionsDataSet;
    TDataSource *m_optionsSource;
    TCoatedObjDataSet *m_selectDataSet;
    TDataSource *m_selectSource;
    TDateRange *m_dateRange = nullptr;
    TRangeConsumer m_consumer{this};
    std::unique_ptr<IDateRangePickers> m_dialogPickers;
    IDateRangePickers *m_pickers;
};

// A date range that tells its list filter of each change, inside one change
// bracket of the filter, so that the list reloads once.
class TDateRangeFilter : public TDateRange
{
    K_COATED(TDateRangeFilter, TDateRange)
public:
    explicit TDateRangeFilter(TListFilter *filter = nullptr)
        : m_filter(filter)
    {
    }
    static void Published(TPublisher<TDateRangeFilter> &) {}
    TListFilter *Filter() const { return m_filter; }

protected:
    void DoChange() override;

private:
    TListFilter *m_filter;
};
