/*
 * Finds a rate by walking a pair's history from newer rows to older ones until a row is dated on
 * or before the day asked. The one-target getter and the today getter both pass requests to pair
 * getters, which open their query on the first request and keep it between calls. The walk cannot
 * turn back, so the days asked of a pair getter must never increase, and SetSpan belongs before
 * the first request. The today getter drops its pair getters when the day changes or rates are
 * saved.
 */
#include "UVLMoneyTypeRateGetter.h"

#include "UKNotifier.h"
#include "UKSysUtils.h"
#include "UKUtil.h"
#include "UVLMoneyTypeRate.h"

#include <cmath>

double ConvertSum(double sum, double rate)
{
    // Two decimals are kept: 10 at a rate of 0.3333 is 3.333 and becomes 3.33.
    return RoundToDigits(sum * rate, -2);
}

namespace {
// Stepping this long since the last open makes a reopen worth weighing.
constexpr double StepMsBeforeEstimate = 25;

TTodayClock &Clock()
{
    static TTodayClock clock;
    return clock;
}

TDateTime Today()
{
    // An empty clock function tests false and gives way to the system date. DateOf drops the time,
    // so days compare exactly.
    return DateOf(Clock() ? Clock()() : Date());
}

double Elapsed(const QElapsedTimer &t)
{
    // Fractions of a millisecond are kept, as many quick steps would otherwise add up to zero.
    return double(t.nsecsElapsed()) / 1e6;
}

std::unique_ptr<TTodayMoneyTypeRateGetter> &TodayGetter()
{
    // The getter unsubscribes when freed at exit: the notifier, made first, is freed after it.
    GetNotifier();
    static std::unique_ptr<TTodayMoneyTypeRateGetter> getter;
    return getter;
}
} // namespace

void SetRateGetterClock(const TTodayClock &clock)
{
    Clock() = clock;
}

// ---------------------------------------------------------------------------
// TMoneyTypePairRateGetter

TMoneyTypePairRateGetter::TMoneyTypePairRateGetter(TId sourceMoneyType, TId targetMoneyType,
                                                   const IStoragePtr &storage)
    : m_source(sourceMoneyType)
    , m_target(targetMoneyType)
    , m_storage(storage)
{
}

TMoneyTypePairRateGetter::~TMoneyTypePairRateGetter() = default;

// Needs a current row: call it only after Open and while m_atEnd is false.
double TMoneyTypePairRateGetter::RowDay() const
{
    return std::floor(m_query->GetValue(mtrcRateDate).AsDateTime().Value);
}

void TMoneyTypePairRateGetter::SetSpan(TDateTime firstDay, TDateTime lastDay)
{
    m_hasSpan = true;
    m_spanFirst = std::floor(firstDay.Value);
    m_spanLast = std::floor(lastDay.Value);
}

void TMoneyTypePairRateGetter::Open(double day)
{
    QElapsedTimer t;
    t.start();
    // Both queries end at the day asked; the span also sets the first day to read, otherwise the
    // history has no lower limit.
    m_query = InSpan(day) ? OpenRatesForDaysQuery(TDateTime(m_spanFirst), TDateTime(day), m_source, m_target, m_storage)
                          : OpenAllRatesQuery(TVariant::Null(), TDateTime(day), m_source, m_target, m_storage);
    m_query->Execute();
    // The first row is read here, so its cost counts as part of the open.
    m_atEnd = !m_query->Next();
    m_openMs = Elapsed(t);
    m_stepMs = 0;
    ++m_openCount;
    if (!m_atEnd)
        m_firstDay = RowDay();
}

// With a first row on day 100 and the current one on day 91, 10 days are walked; if that took 30
// ms, a day costs 3 ms. Reaching day 52 means 40 more days, or 120 ms, so an open that took 50 ms
// wins.
bool TMoneyTypePairRateGetter::ReopenIsCheaper(double rowDay, double day) const
{
    // The time per day walked so far, times the days still to go, against one open.
    const double walked = m_firstDay - rowDay + 1;
    const double toGo = rowDay - day + 1;
    return m_stepMs / walked * toGo > m_openMs;
}

double TMoneyTypePairRateGetter::GetRate(TDateTime date)
{
    const double day = std::floor(date.Value);
    if (m_asked && day > m_lastDay)
        RaiseKernelErrorFmt(QStringLiteral("Курс запрошен на %s, позже предыдущего запроса (%s)"),
                            {DateToStr(TDateTime(day)), DateToStr(TDateTime(m_lastDay))});
    m_asked = true;
    m_lastDay = day;
    if (!m_query)
        Open(day);
    // With rows on days 10, 7 and 3, asking for day 8 stops at 7; asking for 7 next uses the same
    // row without a step.
    while (!m_atEnd && RowDay() > day) {
        // Within the span every row is read already: no open is cheaper than a step.
        if (!InSpan(day) && m_stepMs > StepMsBeforeEstimate && ReopenIsCheaper(RowDay(), day)) {
            // Open resets m_stepMs, so another reopen is not weighed until stepping has again
            // taken long enough.
            Open(day);
            continue;
        }
        QElapsedTimer t;
        t.start();
        m_atEnd = !m_query->Next();
        m_stepMs += Elapsed(t);
    }
    // m_atEnd stays set, so later calls for earlier days throw without reading again.
    if (m_atEnd)
        throw EMoneyTypeRateNotFound(m_source, m_target, TDateTime(day));
    return RateOfRow(*m_query, m_source);
}

// ---------------------------------------------------------------------------
// TMoneyTypeRateGetter

TObject *TMoneyTypeRatePairGetterFiller::CreateObject(qint64 key)
{
    auto *getter = new TMoneyTypePairRateGetter(key, m_target, m_storage);
    if (m_hasSpan)
        getter->SetSpan(m_spanFirst, m_spanLast);
    return getter;
}

TMoneyTypeRateGetter::TMoneyTypeRateGetter(TId targetMoneyType, const IStoragePtr &storage)
    : m_target(targetMoneyType)
    , m_filler(std::make_shared<TMoneyTypeRatePairGetterFiller>(targetMoneyType, storage))
    , m_getters(m_filler)
{
}

void TMoneyTypeRateGetter::SetSpan(TDateTime firstDay, TDateTime lastDay)
{
    // Reaches only pair getters created afterwards; those already in the array keep their
    // settings.
    m_filler->SetSpan(firstDay, lastDay);
}

TMoneyTypePairRateGetter *TMoneyTypeRateGetter::PairGetter(TId sourceMoneyType)
{
    return static_cast<TMoneyTypePairRateGetter *>(m_getters.GetItem(sourceMoneyType));
}

double TMoneyTypeRateGetter::GetRate(TDateTime date, TId sourceMoneyType)
{
    if (sourceMoneyType == m_target)
        return 1;
    return PairGetter(sourceMoneyType)->GetRate(date);
}

// ---------------------------------------------------------------------------
// TTodayMoneyTypeRateGetter

TTodayMoneyTypeRateGetter::TTodayMoneyTypeRateGetter()
{
    GetNotifier().Subscribe(QStringLiteral("MoneyTypeRate"),
                            TNotificationHandler::Of(this, &TTodayMoneyTypeRateGetter::RatesChanged));
}

// The handler must match the subscribed one, or the notifier would go on calling a destroyed
// object.
TTodayMoneyTypeRateGetter::~TTodayMoneyTypeRateGetter()
{
    GetNotifier().Unsubscribe(QStringLiteral("MoneyTypeRate"),
                              TNotificationHandler::Of(this, &TTodayMoneyTypeRateGetter::RatesChanged));
}

void TTodayMoneyTypeRateGetter::RatesChanged(const TNotification &)
{
    m_getters.clear();
}

double TTodayMoneyTypeRateGetter::GetRate(TId sourceMoneyType, TId targetMoneyType)
{
    if (sourceMoneyType == targetMoneyType)
        return 1;
    const double today = Today().Value;
    // Pair getters refuse a day later than their last, so yesterday's cannot serve today. m_filled
    // marks the first call, when m_day holds no real day yet.
    if (!m_filled || m_day != today) {
        m_getters.clear();
        m_filled = true;
        m_day = today;
    }
    // The separator keeps pairs apart: target 1 with source 12 gives "1;12", target 11 with source
    // 2 gives "11;2".
    const QString key = IntToStr(targetMoneyType) + QLatin1Char(';') + IntToStr(sourceMoneyType);
    std::shared_ptr<TMoneyTypePairRateGetter> &getter = m_getters[key];
    if (!getter)
        getter = std::make_shared<TMoneyTypePairRateGetter>(sourceMoneyType, targetMoneyType);
    // Held while asked: a rate saved meanwhile may drop the map.
    const std::shared_ptr<TMoneyTypePairRateGetter> held = getter;
    return held->GetRate(TDateTime(today));
}

double GetTodayMoneyTypeRate(TId sourceMoneyType, TId targetMoneyType)
{
    // Answered before the shared getter is made, so equal money types cause no subscription.
    if (sourceMoneyType == targetMoneyType)
        return 1;
    std::unique_ptr<TTodayMoneyTypeRateGetter> &g = TodayGetter();
    if (!g)
        g = std::make_unique<TTodayMoneyTypeRateGetter>();
    return g->GetRate(sourceMoneyType, targetMoneyType);
}

void FreeTodayMoneyTypeRateGetter()
{
    TodayGetter().reset();
}
