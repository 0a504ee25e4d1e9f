#include "UVLMoneyTypeRate.h"

#include "UKCoatedObjectRegistry.h"
#include "UKDefaultSettingsManager.h"
#include "UKRegistry.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeDefaultSettings.h"

#include <limits>

namespace {
constexpr double Infinity = std::numeric_limits<double>::infinity();

[[noreturn]] void RaiseCrossRateChange()
{
    RaiseGUIError(KTr("Кросс-курс не может быть изменен"));
}

// Day of a date column; Null is before every day.
double DayOf(const TVariant &v)
{
    return v.IsNullOrEmpty() ? -Infinity : std::floor(v.AsDateTime().Value);
}

const IMetaDataPtr &RateMetaData()
{
    static const IMetaDataPtr md = std::make_shared<TUserDefinedMetaData>(
        QStringList{QStringLiteral("Id"), QStringLiteral("BuyMoneyType"), QStringLiteral("Rate"),
                    QStringLiteral("RateDate"), QStringLiteral("SellMoneyType"), QStringLiteral("ObjVersion"),
                    QStringLiteral("IsCrossRate")},
        QList<TAttrType>{atInt64, atInt64, atFloat, atDateTime, atInt64, atInteger, atInteger});
    return md;
}

QString DateLimits(const TVariant &beginDate, const TVariant &endDate)
{
    QString s;
    if (!beginDate.IsNullOrEmpty())
        s += QStringLiteral(" AND RateDate >= :BeginDate");
    if (!endDate.IsNullOrEmpty())
        s += QStringLiteral(" AND RateDate <= :EndDate");
    return s;
}

void SetDateLimits(IQuery &q, const TVariant &beginDate, const TVariant &endDate)
{
    if (!beginDate.IsNullOrEmpty())
        q.SetParamValueByName(QStringLiteral("BeginDate"), DateOf(beginDate.AsDateTime()));
    if (!endDate.IsNullOrEmpty())
        q.SetParamValueByName(QStringLiteral("EndDate"), DateOf(endDate.AsDateTime()));
}

// The rows of a stored pair (the smaller id buying) newest first, read a page
// at a time: a statement run outside a transaction commits at once, and a
// commit reads every row of the open cursors, so a cursor is never opened on
// more rows than are likely to be asked for. Pages grow from one row; each
// next page starts the day before the last row read, the rows of a pair being
// one a day (a second rate of a day is passed over, as the merged history
// passes it); a caller likely to ask for more rows sets the first page's
// size. When the first day to be looked up is known, the first read takes at
// once every row back to the newest one on or before that day.
class TPagedPairRows
{
public:
    TPagedPairRows(IStorage &storage, const QString &columns, TId moneyType1, TId moneyType2,
                   const TVariant &beginDate, int dateColumn, double upperDay, double firstDay, int firstPageRows = 1)
        : m_storage(storage)
        , m_columns(columns)
        , m_buy(qMin(moneyType1, moneyType2))
        , m_sell(qMax(moneyType1, moneyType2))
        , m_beginDate(beginDate)
        , m_dateColumn(dateColumn)
        , m_upper(upperDay)
        , m_first(qMin(firstDay, upperDay))
        , m_firstPageRows(qBound(1, firstPageRows, MaxPageSize))
    {
    }

    // Moves to the next row; false at the end.
    bool Next()
    {
        for (;;) {
            if (m_query && m_query->Next()) {
                ++m_pageRows;
                m_day = DayOf(m_query->GetValue(m_dateColumn));
                return true;
            }
            if (!MorePages())
                return false;
            OpenPage();
        }
    }
    double Day() const { return m_day; }
    IQuery &Row() const { return *m_query; }

private:
    static constexpr int MaxPageSize = 1024;
    static double LastDay()
    {
        static const double last = EncodeDate(9999, 12, 31).Value;
        return last;
    }

    bool MorePages() const
    {
        if (!m_query)
            return true;
        // Past the span's rows only when one of them lies on or before its first day.
        if (m_spanPage)
            return m_pageRows > 0 && m_day <= m_first;
        return m_pageRows == m_pageSize; // a short page was the last one
    }

    void OpenPage()
    {
        const bool first = !m_query;
        if (!first)
            m_upper = m_day - 1;
        m_pageSize = first ? m_firstPageRows : m_spanPage ? 1 : qMin(m_pageSize * 2, MaxPageSize);
        m_spanPage = first && m_first > -Infinity;
        m_pageRows = 0;
        const QString order = QStringLiteral(" ORDER BY BuyMoneyType DESC, SellMoneyType DESC, RateDate DESC");
        const QString where = QStringLiteral(" FROM MoneyTypeRate WHERE BuyMoneyType = :BuyMoneyType AND "
                                             "SellMoneyType = :SellMoneyType AND RateDate <= :UpperDate") +
                              DateLimits(m_beginDate, TVariant::Null());
        if (m_spanPage) {
            m_query = m_storage.CreateQuery(
                QStringLiteral("SELECT ") + m_columns + where +
                QStringLiteral(" AND RateDate >= COALESCE((SELECT FIRST 1 RateDate FROM MoneyTypeRate WHERE "
                               "BuyMoneyType = :BuyMoneyType AND SellMoneyType = :SellMoneyType AND "
                               "RateDate <= :FirstDate") +
                order + QStringLiteral("), :FirstDate)") + order);
            m_query->SetParamValueByName(QStringLiteral("FirstDate"), TDateTime(qMin(m_first, LastDay())));
        } else {
            if (!m_paged)
                m_paged = m_storage.CreateQuery(QStringLiteral("SELECT FIRST (:PageSize) ") + m_columns + where + order);
            m_query = m_paged;
            m_query->SetParamValueByName(QStringLiteral("PageSize"), m_pageSize);
        }
        m_query->SetParamValueByName(QStringLiteral("BuyMoneyType"), m_buy);
        m_query->SetParamValueByName(QStringLiteral("SellMoneyType"), m_sell);
        m_query->SetParamValueByName(QStringLiteral("UpperDate"), TDateTime(qMin(m_upper, LastDay())));
        SetDateLimits(*m_query, m_beginDate, TVariant::Null());
        m_query->Execute();
    }

    IStorage &m_storage;
    QString m_columns;
    TId m_buy;
    TId m_sell;
    TVariant m_beginDate;
    int m_dateColumn;
    double m_upper;
    double m_first; // -Infinity: not known
    int m_firstPageRows;
    IQueryPtr m_query; // the page being read
    IQueryPtr m_paged;
    double m_day = 0;
    bool m_spanPage = false;
    int m_pageSize = 0;
    int m_pageRows = 0;
};

// The rates of the pair in the stored orientation (smaller id buying), walking
// the descending index of the table from the newest day.
std::unique_ptr<TPagedPairRows> OpenDirectRows(IStorage &storage, const TVariant &beginDate, const TVariant &endDate,
                                               TId moneyType1, TId moneyType2, double firstDay, int firstPageRows)
{
    return std::make_unique<TPagedPairRows>(
        storage, QStringLiteral("Id, BuyMoneyType, Rate, RateDate, SellMoneyType, ObjVersion, 0 IsCrossRate"),
        moneyType1, moneyType2, beginDate, mtrcRateDate, endDate.IsNullOrEmpty() ? Infinity : DayOf(endDate), firstDay,
        firstPageRows);
}

TVariantDynArray ReadRow(IReadDBObject &row)
{
    TVariantDynArray values;
    values.reserve(mtrcIsCrossRate + 1);
    for (int i = 0; i <= mtrcIsCrossRate; ++i)
        values << row.GetValue(i);
    return values;
}

// The rate rows of a pair computed here rather than read as they stand.
class TPairRatesQuery : public TBasicQuery
{
public:
    TPairRatesQuery(const IStoragePtr &storage, const TVariant &beginDate, const TVariant &endDate, TId moneyType1,
                    TId moneyType2, double firstDay = -Infinity, int firstPageRows = 1)
        : m_storage(storage)
        , m_beginDate(beginDate)
        , m_endDate(endDate)
        , m_m1(moneyType1)
        , m_m2(moneyType2)
        , m_first(firstDay)
        , m_firstPageRows(firstPageRows)
    {
    }

    TVariant GetValue(int index) override { return m_row.value(index, TVariant::Null()); }
    IMetaDataPtr GetMetaData() override { return RateMetaData(); }
    IStoragePtr GetStorage() override { return m_storage; }

protected:
    IStoragePtr m_storage;
    TVariant m_beginDate;
    TVariant m_endDate;
    TId m_m1;
    TId m_m2;
    double m_first; // the first day to be looked up; -Infinity: not known
    int m_firstPageRows; // of the direct rates
    TVariantDynArray m_row; // the current row
};

// The cross rates of MoneyType1 (M1) against MoneyType2 (M2) through third
// money types: each day on which M1 has rates against third money types
// gives at most one row, from the third money type whose rate against M2 is
// the latest on or before that day.
class TCrossRatesQuery final : public TPairRatesQuery
{
public:
    using TPairRatesQuery::TPairRatesQuery;
    ~TCrossRatesQuery() override { DetachCurrentRow(); }

    // The next row dated on or before the upper day and after the lower one,
    // kept until taken; rows of later days are passed over, days on or before
    // the lower one are left unread for a later call. False when none.
    bool Peek(double upper, double lower = -Infinity)
    {
        if (!m_opened)
            Open();
        if (m_hasPending && PendingDay() <= upper)
            return PendingDay() > lower;
        m_hasPending = NextGroup(upper, lower, m_pending);
        return m_hasPending;
    }
    double PendingDay() const { return DayOf(m_pending.at(mtrcRateDate)); }
    TVariantDynArray Take()
    {
        m_hasPending = false;
        return m_pending;
    }

protected:
    void DoExecute() override
    {
        m_opened = false;
        m_hasPending = false;
        m_cursors.clear();
        Open();
    }
    bool DoNext() override
    {
        if (!Peek(Infinity))
            return false;
        m_row = Take();
        return true;
    }

private:
    // The rates of one third money type against M2, newest first.
    struct TCursor
    {
        std::unique_ptr<TPagedPairRows> Rows;
        bool Valid = false;
        double Day = 0;
        double ThirdPerM2 = 0;
    };

    void Open()
    {
        m_crossBase = GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>()->CrossRateMoneyType;
        m_base.reset();
        m_baseValid = false;
        m_windowLow = Infinity;
        m_opened = true;
    }

    // The base rows are read in windows of days going back, each down to the
    // lowest day asked for so far: a cursor open on the whole history would be
    // read to its end by the next commit. With the span known, its days come at
    // once instead of a window for each gap in the direct rates. False when
    // the new window has no row.
    bool NextWindow(double lower)
    {
        if (lower >= m_windowLow)
            return false; // read down to there already
        const double high = m_windowLow;
        const double low = m_first > -Infinity ? qMin(lower, m_first - 1) : lower;
        // Through each other money type: every pair's days are a range of the pair index.
        m_base = m_storage->CreateQuery(
            QStringLiteral("SELECT r.Id, r.BuyMoneyType, r.Rate, r.RateDate, r.SellMoneyType, r.ObjVersion, "
                           "1 IsCrossRate FROM MoneyType t JOIN MoneyTypeRate r ON "
                           "r.BuyMoneyType = MINVALUE(CAST(:MoneyType1 AS BIGINT), t.Id) AND "
                           "r.SellMoneyType = MAXVALUE(CAST(:MoneyType1 AS BIGINT), t.Id) WHERE t.Id ") +
            (m_crossBase ? QStringLiteral("= :CrossRateMoneyType") : QStringLiteral("<> :MoneyType2")) +
            DateLimits(m_beginDate, m_endDate) +
            (high < Infinity ? QStringLiteral(" AND RateDate <= :WindowHigh") : QString()) +
            (low > -Infinity ? QStringLiteral(" AND RateDate > :WindowLow") : QString()) +
            QStringLiteral(" ORDER BY RateDate DESC"));
        m_base->SetParamValueByName(QStringLiteral("MoneyType1"), m_m1);
        if (m_crossBase)
            m_base->SetParamValueByName(QStringLiteral("CrossRateMoneyType"), m_crossBase);
        else
            m_base->SetParamValueByName(QStringLiteral("MoneyType2"), m_m2);
        SetDateLimits(*m_base, m_beginDate, m_endDate);
        if (high < Infinity)
            m_base->SetParamValueByName(QStringLiteral("WindowHigh"), TDateTime(high));
        if (low > -Infinity)
            m_base->SetParamValueByName(QStringLiteral("WindowLow"), TDateTime(low));
        m_windowLow = low;
        m_base->Execute();
        m_baseValid = m_base->Next();
        return m_baseValid;
    }

    TCursor &Cursor(TId third, double day)
    {
        auto it = m_cursors.find(third);
        if (it != m_cursors.end())
            return it->second;
        TCursor &c = m_cursors[third];
        // The days asked only go back: the first bounds them all.
        c.Rows = std::make_unique<TPagedPairRows>(*m_storage, QStringLiteral("RateDate, Rate, BuyMoneyType"), third,
                                                  m_m2, TVariant::Null(), 0, day, m_first);
        Advance(c);
        return c;
    }

    void Advance(TCursor &c)
    {
        c.Valid = c.Rows->Next();
        if (!c.Valid)
            return;
        c.Day = c.Rows->Day();
        const double rate = c.Rows->Row().GetValue(1).AsDouble();
        c.ThirdPerM2 = c.Rows->Row().GetValue(2).AsInt64() == m_m2 ? rate : SafeDivide(1, rate);
    }

    bool NextGroup(double upper, double lower, TVariantDynArray &result)
    {
        struct TMember
        {
            TId Third;
            double M1PerThird;
        };
        while (m_baseValid || NextWindow(lower)) {
            const double day = DayOf(m_base->GetValue(mtrcRateDate));
            if (day <= lower)
                return false;
            QList<TMember> members;
            TVariantDynArray first;
            for (; m_baseValid && DayOf(m_base->GetValue(mtrcRateDate)) == day; m_baseValid = m_base->Next()) {
                if (day > upper)
                    continue;
                if (first.isEmpty())
                    first = ReadRow(*m_base);
                const TId buy = m_base->GetValue(mtrcBuyMoneyType).AsInt64();
                const double rate = m_base->GetValue(mtrcRate).AsDouble();
                if (buy == m_m1)
                    members << TMember{m_base->GetValue(mtrcSellMoneyType).AsInt64(), SafeDivide(1, rate)};
                else
                    members << TMember{buy, rate};
            }
            if (day > upper)
                continue;
            bool found = false;
            double bestDay = 0;
            double bestRate = 0;
            for (const TMember &m : members) {
                TCursor &c = Cursor(m.Third, day);
                while (c.Valid && c.Day > day)
                    Advance(c);
                if (!c.Valid)
                    continue;
                if (!found || c.Day > bestDay) {
                    found = true;
                    bestDay = c.Day;
                    bestRate = c.ThirdPerM2 * m.M1PerThird;
                }
                if (c.Day == day)
                    break;
            }
            if (found) {
                result = first;
                result[mtrcBuyMoneyType] = m_m2;
                result[mtrcSellMoneyType] = m_m1;
                result[mtrcRate] = bestRate;
                result[mtrcIsCrossRate] = 1;
                return true;
            }
        }
        return false;
    }

    IQueryPtr m_base;
    TId m_crossBase = 0; // the money type to cross through; 0: any
    double m_windowLow = Infinity; // the base rows of the days after it are read
    bool m_opened = false;
    bool m_baseValid = false;
    std::map<TId, TCursor> m_cursors;
    TVariantDynArray m_pending;
    bool m_hasPending = false;
};

// The direct rates of the pair merged with its cross rates: after each row
// the day before it bounds the next; a direct rate of the bound day is taken
// at once, else a cross rate between the next direct day and the bound.
class TAllRatesQuery final : public TPairRatesQuery
{
public:
    using TPairRatesQuery::TPairRatesQuery;
    ~TAllRatesQuery() override { DetachCurrentRow(); }

protected:
    void DoExecute() override
    {
        m_direct = OpenDirectRows(*m_storage, m_beginDate, m_endDate, m_m1, m_m2, m_first, m_firstPageRows);
        m_directValid = m_direct->Next();
        m_advanceDirect = false;
        m_bound = m_endDate.IsNullOrEmpty() ? Infinity : DayOf(m_endDate);
        m_cross.reset();
    }

    bool DoNext() override
    {
        // The row taken last is left in place until now: a lookup reads no row beyond its answer.
        if (m_advanceDirect) {
            m_advanceDirect = false;
            m_directValid = m_direct->Next();
        }
        while (m_directValid && DirectDay() > m_bound)
            m_directValid = m_direct->Next();
        if (m_directValid && DirectDay() == m_bound)
            return TakeDirect();
        const double lo = m_directValid ? DirectDay() : -Infinity;
        if (m_bound > lo) {
            if (!m_cross)
                m_cross = std::make_unique<TCrossRatesQuery>(m_storage, m_beginDate, m_endDate, m_m1, m_m2, m_first);
            if (m_cross->Peek(m_bound, lo)) {
                m_row = m_cross->Take();
                m_bound = DayOf(m_row.at(mtrcRateDate)) - 1;
                return true;
            }
        }
        if (m_directValid)
            return TakeDirect();
        return false;
    }

private:
    double DirectDay() const { return m_direct->Day(); }

    bool TakeDirect()
    {
        m_row = ReadRow(m_direct->Row());
        m_bound = DirectDay() - 1;
        m_advanceDirect = true;
        return true;
    }

    std::unique_ptr<TPagedPairRows> m_direct;
    bool m_directValid = false;
    bool m_advanceDirect = false;
    double m_bound = Infinity;
    std::unique_ptr<TCrossRatesQuery> m_cross;
};

QString MoneyTypeName(TId id)
{
    TVariant name;
    if (TRegistryItem *item = GetRegistry().FindItem(QStringLiteral("MoneyType")))
        if (const IRepositoryLookupPtr &lookup = item->RepositoryLookup())
            if (lookup->LookupValue(id, QStringLiteral("Name"), name) && !name.IsNullOrEmpty())
                return name.AsString();
    return IntToStr(id);
}
} // namespace

// ---------------------------------------------------------------------------

IQueryPtr OpenAllRatesQuery(const TVariant &beginDate, const TVariant &endDate, TId moneyType1, TId moneyType2,
                            const IStoragePtr &storage, int firstPageRows)
{
    return std::make_shared<TAllRatesQuery>(GetStorage(storage), beginDate, endDate, moneyType1, moneyType2,
                                            -Infinity, firstPageRows);
}

IQueryPtr OpenRatesForDaysQuery(TDateTime firstDay, TDateTime endDate, TId moneyType1, TId moneyType2,
                                const IStoragePtr &storage)
{
    return std::make_shared<TAllRatesQuery>(GetStorage(storage), TVariant::Null(), TVariant(endDate), moneyType1,
                                            moneyType2, std::floor(firstDay.Value));
}

IQueryPtr OpenCrossRatesQuery(const TVariant &beginDate, const TVariant &endDate, TId moneyType1, TId moneyType2,
                              const IStoragePtr &storage)
{
    return std::make_shared<TCrossRatesQuery>(GetStorage(storage), beginDate, endDate, moneyType1, moneyType2);
}

double RateOfRow(IReadDBObject &row, TId sourceMoneyType)
{
    const double rate = row.GetValue(mtrcRate).AsDouble();
    return row.GetValue(mtrcBuyMoneyType).AsInt64() == sourceMoneyType ? rate : SafeDivide(1, rate);
}

QString MakeMoneyTypePairKey(TId a, TId b)
{
    return IntToStr(qMin(a, b)) + QChar(0) + IntToStr(qMax(a, b));
}

EMoneyTypeRateNotFound::EMoneyTypeRateNotFound(TId moneyType1, TId moneyType2, TDateTime date)
    : EGUIException(Format(KTr("Не найден курс обмена валют \"%0:s\" и \"%1:s\" на %2:s"),
                           {MoneyTypeName(moneyType1), MoneyTypeName(moneyType2), DateToStr(date)}))
    , MoneyType1(moneyType1)
    , MoneyType2(moneyType2)
    , Date(date)
{
}

void EMoneyTypeRateNotFound::NameReport(const QString &report)
{
    SetMessage(Format(KTr("Для отчета \"%3:s\" не найден курс обмена валют \"%0:s\" и \"%1:s\" на %2:s"),
                      {MoneyTypeName(MoneyType1), MoneyTypeName(MoneyType2), DateToStr(Date), report}));
}

// ---------------------------------------------------------------------------
// TMoneyTypeRate

void TMoneyTypeRate::SetAttrValueByIndex(int index, const TVariant &value)
{
    // Checked before any 1 / x is taken of it; NaN is refused too.
    if (IsDirectEdit() && !value.IsNull() && AttrIndexIn(index, QStringLiteral("Rate;EffRate;EffInvRate")) &&
        !(value.AsDouble() > 0))
        RaiseGUIError(KTr("Курс валюты должен быть положительным"));
    TVersionedObject::SetAttrValueByIndex(index, value);
}

void TMoneyTypeRate::DoBeforeSave()
{
    if (BuyMoneyType == SellMoneyType)
        RaiseGUIError(KTr("Валюты курса должны быть различны"));
    if (BuyMoneyType != 0 && SellMoneyType != 0 && SellMoneyType < BuyMoneyType) {
        const TId buy = BuyMoneyType;
        const TVariant rate = GetAttrValue(QStringLiteral("Rate"));
        SetDerivedAttrValue(QStringLiteral("BuyMoneyType"), SellMoneyType);
        SetDerivedAttrValue(QStringLiteral("SellMoneyType"), buy);
        if (!rate.IsNull())
            SetDerivedAttrValue(QStringLiteral("Rate"), SafeDivide(1, rate.AsDouble()));
    }
    TVersionedObject::DoBeforeSave();
}

// ---------------------------------------------------------------------------
// TMoneyTypeCrossRate

void TMoneyTypeCrossRate::InitAttrInfo(TAttrInfo *info)
{
    TMoneyTypeRate::InitAttrInfo(info);
    if (AttrNameIn(info, QStringLiteral("EffBuyMoneyType;EffSellMoneyType")))
        info->NeverNull = true;
}

TMoneyTypeRates *TMoneyTypeCrossRate::Rates() const
{
    return dynamic_cast<TMoneyTypeRates *>(OwnerCollection());
}

TId TMoneyTypeCrossRate::EffBuyMoneyType() const
{
    const TMoneyTypeRates *r = Rates();
    return r ? r->OwnId() : BuyMoneyType;
}

TId TMoneyTypeCrossRate::EffSellMoneyType() const
{
    const TMoneyTypeRates *r = Rates();
    return r ? r->OtherId() : SellMoneyType;
}

double TMoneyTypeCrossRate::EffRate() const
{
    return BuyMoneyType == EffSellMoneyType() ? Rate : SafeDivide(1, Rate);
}

void TMoneyTypeCrossRate::SetEffRate(double value)
{
    if (Loading())
        return;
    if (IsSettingNull(QStringLiteral("EffRate")))
        SetDerivedAttrValue(QStringLiteral("Rate"), TVariant::Null());
    else
        SetDerivedAttrValue(QStringLiteral("Rate"), BuyMoneyType == EffSellMoneyType() ? value : SafeDivide(1, value));
    NotifyAttrsChanged(QStringLiteral("EffInvRate"));
}

double TMoneyTypeCrossRate::EffInvRate() const
{
    return SafeDivide(1, EffRate());
}

void TMoneyTypeCrossRate::SetEffInvRate(double value)
{
    if (Loading())
        return;
    SetDerivedAttrValue(QStringLiteral("EffRate"), IsSettingNull(QStringLiteral("EffInvRate"))
                                                        ? TVariant::Null()
                                                        : TVariant(SafeDivide(1, value)));
}

void TMoneyTypeCrossRate::GetAttrValueByIndex(int index, TVariant &value) const
{
    // The effective rates follow Rate, Null included.
    // Their own null marks are never cleared by a loaded or typed Rate, so only Rate's count.
    if (AttrIndexIn(index, QStringLiteral("EffRate;EffInvRate"))) {
        TVariant rate;
        TMoneyTypeRate::GetAttrValueByIndex(AttrIndex(QStringLiteral("Rate")), rate);
        if (rate.IsNull())
            value = TVariant::Null();
        else
            value = index == AttrIndex(QStringLiteral("EffRate")) ? EffRate() : EffInvRate();
        return;
    }
    TMoneyTypeRate::GetAttrValueByIndex(index, value);
}

void TMoneyTypeCrossRate::SetAttrValueByIndex(int index, const TVariant &value)
{
    if (IsCrossRate && IsDirectEdit())
        RaiseCrossRateChange();
    TMoneyTypeRate::SetAttrValueByIndex(index, value);
}

void TMoneyTypeCrossRate::InitNewItem()
{
    TMoneyTypeRate::InitNewItem();
    TMoneyTypeRates *r = Rates();
    if (!r || !r->TracksModified())
        return; // a row being read
    const TId own = r->OwnId();
    SetDerivedAttrValue(QStringLiteral("BuyMoneyType"), own ? TVariant(own) : TVariant::Null());
    SetDerivedAttrValue(QStringLiteral("SellMoneyType"), r->OtherId());
}

void TMoneyTypeCrossRate::BeforeRemove()
{
    const TMoneyTypeRates *r = Rates();
    if (IsCrossRate && r && !r->IsDestroying()) {
        if (!r->RemovingCrossRate())
            RaiseCrossRateChange();
        // Its id is that of another money type's rate: no row goes with it.
        TCoatedObject::BeforeRemove();
        return;
    }
    TMoneyTypeRate::BeforeRemove();
}

void TMoneyTypeCrossRate::AfterRemove()
{
    TMoneyTypeRate::AfterRemove();
    TMoneyTypeRates *r = Rates();
    if (!IsCrossRate && r && !r->IsDestroying())
        r->InsertCrossRate(Index(), RateDate);
}

// ---------------------------------------------------------------------------
// TMoneyTypeRates

void TMoneyTypeRates::Setup(TMoneyType *owner, TId ownId, TId otherId, const TVariant &beginDate,
                            const TVariant &endDate)
{
    m_owner = owner;
    m_ownId = ownId;
    m_otherId = otherId;
    m_beginDate = beginDate;
    m_endDate = endDate;
}

TId TMoneyTypeRates::OwnId() const
{
    return m_owner ? m_owner->Id() : m_ownId;
}

void TMoneyTypeRates::GetLoadQuery(IQueryPtr &query)
{
    if (OwnId() == 0 || m_otherId == 0)
        query.reset();
    else
        query = OpenAllRatesQuery(m_beginDate, m_endDate, OwnId(), m_otherId, Storage(), qMax(PageSize(), 1));
}

int TMoneyTypeRates::FindDateIndex(TDateTime date)
{
    const double day = std::floor(date.Value);
    const auto dayAt = [this](int i) { return std::floor(Rate(i)->RateDate.Value); };
    const int loaded = LoadedCount();
    if (loaded > 0 && dayAt(loaded - 1) <= day) {
        int lo = 0;
        int hi = loaded - 1; // dated on or before the day
        while (lo < hi) {
            const int mid = (lo + hi) / 2;
            if (dayAt(mid) <= day)
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }
    int i = loaded;
    for (; HasItem(i); ++i)
        if (dayAt(i) <= day)
            return i;
    return i;
}

void TMoneyTypeRates::AddRate(TDateTime rateDate, double effRate)
{
    if (!(effRate > 0))
        RaiseGUIError(KTr("Курс валюты должен быть положительным"));
    const TDateTime day = DateOf(rateDate);
    const int index = FindDateIndex(day);
    TMoneyTypeCrossRate *item = nullptr;
    if (HasItem(index) && std::floor(Rate(index)->RateDate.Value) == day.Value) {
        if (Rate(index)->IsCrossRate) {
            const TReentry removing(m_removingCross);
            Delete(index);
        } else {
            TVariant answer;
            TEventNotifier *asker = m_owner ? static_cast<TEventNotifier *>(m_owner) : this;
            asker->CallSpecialConsumer(mtrrReplaceRate,
                                       {Format(KTr("Заменить текущий курс на %s?"), {DateToStr(day)}), day}, answer);
            if (!answer.IsEmpty() && answer.AsInteger() == 0)
                Abort();
            item = Rate(index);
        }
    }
    if (!item) {
        item = static_cast<TMoneyTypeCrossRate *>(Insert(index));
        item->SetAttrValue(QStringLiteral("RateDate"), day);
    }
    item->SetAttrValue(QStringLiteral("EffRate"), effRate);
}

void TMoneyTypeRates::InsertCrossRate(int index, TDateTime date)
{
    if (OwnId() == 0 || m_otherId == 0)
        return;
    const IQueryPtr q = OpenCrossRatesQuery(date, date, OwnId(), m_otherId, Storage());
    q->Execute();
    if (!q->Next())
        return;
    auto *item = static_cast<TMoneyTypeCrossRate *>(Insert(index));
    TStoredRecordStateWriter writer;
    item->LoadFromRow(q->GetCurrentRow(), writer);
}

namespace {
const bool UVLMoneyTypeRateRegistered = [] {
    const TCoatedClassRegistrar<TMoneyTypeRate> rate;
    const TCoatedClassRegistrar<TMoneyTypeCrossRate> crossRate;
    return true;
}();
} // namespace
