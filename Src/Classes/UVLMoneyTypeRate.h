#pragma once
// Exchange rates per pair of money types and day, stored once with the
// smaller money-type id as buyer; the merged history of a pair, newest first
// and one rate a day, in which days without a rate of the pair itself are
// filled with cross rates through a third money type.

#include "UKReportNamedError.h"
#include "UKStorageUtil.h"
#include "UKStoredObject.h"
#include "UKSysTypes.h"
#include "UKVersionedObject.h"
#include "UVLType.h"

#include <map>
#include <memory>

class TMoneyType;
class TMoneyTypeRates;

class TMoneyTypeRate : public TVersionedObject
{
    K_STORED_RECORD(TMoneyTypeRate, TVersionedObject)
public:
    TId BuyMoneyType = 0;
    // Units of SellMoneyType paid for one unit of BuyMoneyType.
    double Rate = 0;
    TDateTime RateDate;
    TId SellMoneyType = 0;

    void SetAttrValueByIndex(int index, const TVariant &value) override;
    // Puts the smaller money-type id on the buying side.
    void DoBeforeSave() override;

    static void Published(TPublisher<TMoneyTypeRate> &p)
    {
        p.Field<pt::TMoneyTypeId>("BuyMoneyType", &TMoneyTypeRate::BuyMoneyType);
        p.Field("Rate", &TMoneyTypeRate::Rate);
        p.Field<pt::TDate>("RateDate", &TMoneyTypeRate::RateDate);
        p.Field<pt::TMoneyTypeId>("SellMoneyType", &TMoneyTypeRate::SellMoneyType);
    }
    static QString GetTableName() { return QStringLiteral("MoneyTypeRate"); }
};

// A rate of a history as seen from the history's own money type; cross rates
// come from the merged query and cannot be changed.
class TMoneyTypeCrossRate : public TMoneyTypeRate
{
    K_STORED_RECORD(TMoneyTypeCrossRate, TMoneyTypeRate)
public:
    bool IsCrossRate = false;

    // The history's own and other money type (outside a history: buyer and seller).
    TId EffBuyMoneyType() const;
    TId EffSellMoneyType() const;
    // Units of the own money type for one unit of the other.
    double EffRate() const;
    void SetEffRate(double value);
    double EffInvRate() const;
    void SetEffInvRate(double value);

    TMoneyTypeRates *Rates() const;

    void GetAttrValueByIndex(int index, TVariant &value) const override;
    void SetAttrValueByIndex(int index, const TVariant &value) override;
    void InitNewItem() override;
    void BeforeRemove() override;
    void AfterRemove() override;

    static void Published(TPublisher<TMoneyTypeCrossRate> &p)
    {
        p.Property<pt::TId>("EffBuyMoneyType", &TMoneyTypeCrossRate::EffBuyMoneyType);
        p.Property("EffInvRate", &TMoneyTypeCrossRate::EffInvRate, &TMoneyTypeCrossRate::SetEffInvRate);
        p.Property("EffRate", &TMoneyTypeCrossRate::EffRate, &TMoneyTypeCrossRate::SetEffRate);
        p.Property<pt::TId>("EffSellMoneyType", &TMoneyTypeCrossRate::EffSellMoneyType);
        p.Field("IsCrossRate", &TMoneyTypeCrossRate::IsCrossRate);
    }
    static void InitAttrInfo(TAttrInfo *info);
};

class TMoneyTypeRatesBasic : public TStoredCollection
{
    K_COATED_COLLECTION(TMoneyTypeRatesBasic, TStoredCollection, TMoneyTypeCrossRate)
public:
    TMoneyTypeCrossRate *Rate(int index) const { return static_cast<TMoneyTypeCrossRate *>(GetItem(index)); }
};

// The special-consumer request of AddRate: params (question, date); an answer of 0 is No.
enum : int { mtrrReplaceRate = 1 };

// The merged history of one money type (the own one) against another, newest first.
class TMoneyTypeRates : public TMoneyTypeRatesBasic
{
    K_COATED_COLLECTION(TMoneyTypeRates, TMoneyTypeRatesBasic, TMoneyTypeCrossRate)
public:
    // Owner: the money type whose history this is, asked before a rate is
    // replaced; without one the own id is fixed. The dates (Null: open) limit the history.
    void Setup(TMoneyType *owner, TId ownId, TId otherId, const TVariant &beginDate = TVariant::Null(),
               const TVariant &endDate = TVariant::Null());
    TMoneyType *OwnerMoneyType() const { return m_owner; }
    TId OwnId() const;
    TId OtherId() const { return m_otherId; }

    // Index of the first rate dated on or before the day; the count when none is.
    int FindDateIndex(TDateTime date);
    // Puts a typed rate (units of the own money type per unit of the other) into the history.
    void AddRate(TDateTime rateDate, double effRate);

    void GetLoadQuery(IQueryPtr &query) override;

    // For the rates of this unit.
    bool RemovingCrossRate() const { return m_removingCross > 0; }
    // The cross rate of the day, put at the index when one can be computed.
    void InsertCrossRate(int index, TDateTime date);

private:
    TMoneyType *m_owner = nullptr;
    TId m_ownId = 0;
    TId m_otherId = 0;
    TVariant m_beginDate;
    TVariant m_endDate;
    int m_removingCross = 0;
};

// The key of a pair in either order.
QString MakeMoneyTypePairKey(TId a, TId b);

// The columns of the rate queries, in this order.
enum TMoneyTypeRateColumn { mtrcId, mtrcBuyMoneyType, mtrcRate, mtrcRateDate, mtrcSellMoneyType, mtrcObjVersion, mtrcIsCrossRate };

// The merged history of MoneyType1 against MoneyType2: newest first, one row
// a day, a direct rate of the pair winning over a cross rate. Dates may be Null.
// FirstPageRows: how many direct rates the first read takes, the rows likely to be asked for.
IQueryPtr OpenAllRatesQuery(const TVariant &beginDate, const TVariant &endDate, TId moneyType1, TId moneyType2,
                            const IStoragePtr &storage = nullptr, int firstPageRows = 1);
// The same history up to the end date, for lookups of the days from the first
// day on: its first reads take every rate back to the newest one on or before
// that day at once instead of a growing page at a time.
IQueryPtr OpenRatesForDaysQuery(TDateTime firstDay, TDateTime endDate, TId moneyType1, TId moneyType2,
                                const IStoragePtr &storage = nullptr);
// The cross rates of the pair alone, newest first (BuyMoneyType = MoneyType2).
IQueryPtr OpenCrossRatesQuery(const TVariant &beginDate, const TVariant &endDate, TId moneyType1, TId moneyType2,
                              const IStoragePtr &storage = nullptr);

// No rate between two money types on a day; a report that needed it is named.
class EMoneyTypeRateNotFound : public EGUIException, public IReportNamedError
{
public:
    EMoneyTypeRateNotFound(TId moneyType1, TId moneyType2, TDateTime date);
    void NameReport(const QString &report) override;
    TId MoneyType1;
    TId MoneyType2;
    TDateTime Date;
};

// Units of the target for one unit of the source by a row of the rate queries (0 for a zero rate).
double RateOfRow(IReadDBObject &row, TId sourceMoneyType);
