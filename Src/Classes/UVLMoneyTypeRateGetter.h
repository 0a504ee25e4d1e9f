#pragma once
// Rates for converting amounts, row after row: how many units of a target
// money type one unit of another makes on a day. A pair getter keeps the
// merged rate history of its pair open and walks it back in time, so a
// report asking for earlier and earlier days reads each rate once.

#include "UKObject.h"
#include "UKSparseArray.h"
#include "UKStorage.h"
#include "UKSysTypes.h"
#include "UKType.h"

#include <QElapsedTimer>
#include <QHash>
#include <functional>
#include <memory>

struct TNotification;

// A sum in another money type: the rate applied and the result rounded to the
// kopeck at once, so that every window shows, adds up and exports one figure.
double ConvertSum(double sum, double rate);

class TMoneyTypePairRateGetter : public TObject
{
    K_CLASS(TMoneyTypePairRateGetter, TObject)
public:
    TMoneyTypePairRateGetter(TId sourceMoneyType, TId targetMoneyType, const IStoragePtr &storage = nullptr);
    ~TMoneyTypePairRateGetter() override;

    // Units of the target for one unit of the source on the day. Each call
    // asks for the same day as the previous one or an earlier day (EKernel otherwise).
    double GetRate(TDateTime date);
    // The days to be asked, told before the first: the rates of the span are
    // then read at once. Days outside it are answered as without it.
    void SetSpan(TDateTime firstDay, TDateTime lastDay);

    TId SourceMoneyType() const { return m_source; }
    TId TargetMoneyType() const { return m_target; }
    // How many times the history was opened.
    int OpenCount() const { return m_openCount; }

private:
    void Open(double day);
    bool ReopenIsCheaper(double rowDay, double day) const;
    double RowDay() const;
    bool InSpan(double day) const { return m_hasSpan && day >= m_spanFirst && day <= m_spanLast; }

    TId m_source;
    TId m_target;
    IStoragePtr m_storage;
    IQueryPtr m_query;
    bool m_atEnd = false;
    bool m_asked = false;
    double m_lastDay = 0;  // the last day asked
    double m_firstDay = 0; // the day of the first row after the last open
    double m_openMs = 0;   // what the last open took
    double m_stepMs = 0;   // stepping since the last open
    int m_openCount = 0;
    bool m_hasSpan = false;
    double m_spanFirst = 0;
    double m_spanLast = 0;
};

class IMoneyTypeRateGetter : public IInterface
{
public:
    virtual double GetRate(TDateTime date, TId sourceMoneyType) = 0;
};
using IMoneyTypeRateGetterPtr = std::shared_ptr<IMoneyTypeRateGetter>;

// Creates the pair getter of a source money type met for the first time.
class TMoneyTypeRatePairGetterFiller : public IObjectSparseArrayFiller
{
public:
    TMoneyTypeRatePairGetterFiller(TId targetMoneyType, const IStoragePtr &storage)
        : m_target(targetMoneyType)
        , m_storage(storage)
    {
    }
    TObject *CreateObject(qint64 key) override;
    void SetSpan(TDateTime firstDay, TDateTime lastDay)
    {
        m_hasSpan = true;
        m_spanFirst = firstDay;
        m_spanLast = lastDay;
    }

private:
    TId m_target;
    IStoragePtr m_storage;
    bool m_hasSpan = false;
    TDateTime m_spanFirst;
    TDateTime m_spanLast;
};

// Converts towards one target money type from any source.
class TMoneyTypeRateGetter : public IMoneyTypeRateGetter
{
public:
    explicit TMoneyTypeRateGetter(TId targetMoneyType, const IStoragePtr &storage = nullptr);
    // 1 when the source is the target.
    double GetRate(TDateTime date, TId sourceMoneyType) override;
    TMoneyTypePairRateGetter *PairGetter(TId sourceMoneyType);
    // The days to be asked, told before the first (TMoneyTypePairRateGetter::SetSpan).
    void SetSpan(TDateTime firstDay, TDateTime lastDay);

private:
    TId m_target;
    std::shared_ptr<TMoneyTypeRatePairGetterFiller> m_filler;
    TSelfFilledObjectSparseArray m_getters;
};

// Today's rates, kept for the day and dropped whenever rates change.
class TTodayMoneyTypeRateGetter : public TObject
{
    K_CLASS(TTodayMoneyTypeRateGetter, TObject)
public:
    TTodayMoneyTypeRateGetter();
    ~TTodayMoneyTypeRateGetter() override;
    TTodayMoneyTypeRateGetter(const TTodayMoneyTypeRateGetter &) = delete;
    TTodayMoneyTypeRateGetter &operator=(const TTodayMoneyTypeRateGetter &) = delete;

    double GetRate(TId sourceMoneyType, TId targetMoneyType);
    int PairGetterCount() const { return int(m_getters.size()); }

private:
    void RatesChanged(const TNotification &);

    QHash<QString, std::shared_ptr<TMoneyTypePairRateGetter>> m_getters;
    bool m_filled = false;
    double m_day = 0;
};

// Today's rate through the process-wide getter, created on first use; 1 for the same money type.
double GetTodayMoneyTypeRate(TId sourceMoneyType, TId targetMoneyType);
// Frees the process-wide getter (at disconnect; the next call makes a new one).
void FreeTodayMoneyTypeRateGetter();

// Where today comes from: the system clock unless set (Nil restores it).
using TTodayClock = std::function<TDateTime()>;
void SetRateGetterClock(const TTodayClock &clock);
