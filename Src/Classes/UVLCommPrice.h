#pragma once
// The last price of each commodity at each trade place in each money type,
// kept in the cache table CommPrice. Every class of price-bearing lines
// registers a source that tells how to read its rows; a handler on that class
// keeps the cache row in step after every save and delete of a line, and a
// search over all sources answers dated questions and repairs the cache when
// the line a row points to goes away.

#include "UKStoredRecord.h"
#include "UKSysTypes.h"
#include "UVLType.h"

#include <memory>
#include <vector>

class TCommPrice : public TStoredRecord
{
    K_STORED_RECORD(TCommPrice, TStoredRecord)
public:
    TId Comm = 0;
    TId MoneyType = 0;
    double Price = 0;
    TDateTime PriceDate;
    TId Ref = 0;
    TId TradePlace = 0;
    static void Published(TPublisher<TCommPrice> &p)
    {
        p.Field<pt::TCommodityId>("Comm", &TCommPrice::Comm);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TCommPrice::MoneyType);
        p.Field<pt::TPrice>("Price", &TCommPrice::Price);
        p.Field<pt::TDate>("PriceDate", &TCommPrice::PriceDate);
        p.Field("Ref", &TCommPrice::Ref); // any source table: no reference
        p.Field<pt::TOrganizationId>("TradePlace", &TCommPrice::TradePlace);
    }
    static QString GetTableName() { return QStringLiteral("CommPrice"); }
    static QStringList GetKeyFields()
    {
        return {QStringLiteral("Comm"), QStringLiteral("TradePlace"), QStringLiteral("MoneyType")};
    }
};

class TCommPrices : public TStoredRecordCollection
{
    K_COATED_COLLECTION(TCommPrices, TStoredRecordCollection, TCommPrice)
};

// How the rows of one price-bearing class are read.
class ICommPriceSource : public IInterface
{
public:
    virtual const TStoredRecordClass *GetItemClass() = 0;
    // Attribute paths of the five values ("Parent-*Attr" reads Attr of the row
    // the parent column refers to) and extra fields the price correction reads.
    virtual void GetQueryAttrs(QString &commAttr, QString &tradePlaceAttr, QString &moneyTypeAttr, QString &dateAttr,
                               QString &priceAttr, QStringList &extraFields) = 0;
    virtual void GetItemValues(TStoredRecord *item, TId &comm, double &price, TVariant &date, TId &moneyType,
                               TId &tradePlace) = 0;
    // Row: a query row holding the extra fields under their last path part.
    virtual void AdjustRowPrice(const IReadDBObjectPtr &row, double &price) = 0;
    virtual void AdjustItemPrice(TStoredRecord *item, double &price) = 0;
};
using ICommPriceSourcePtr = std::shared_ptr<ICommPriceSource>;

class TCommPriceSourceState : public TStoredRecordState
{
    K_CLASS(TCommPriceSourceState, TStoredRecordState)
public:
    TId Comm = 0;
    double Price = 0;
    TVariant Date;
    TId MoneyType = 0;
    TId TradePlace = 0;
};

class TCommPriceSourceHandler : public TBasicStoredRecordOperationHandler
{
public:
    explicit TCommPriceSourceHandler(const ICommPriceSourcePtr &source)
        : m_source(source)
    {
    }
    std::unique_ptr<TStoredRecordState> CreateState(TStoredRecord *record) override;
    void AfterSave(TStoredRecord *record, bool wasNew, TStoredRecordState *state) override;
    void AfterDelete(const TStoredRecordClass *recordClass, const IStoragePtr &storage, TStoredRecordState *state,
                     const TVariantDynArray &keyValues) override;

private:
    ICommPriceSourcePtr m_source;
};

class TCommPriceSourceRegistry : public TObject
{
    K_CLASS(TCommPriceSourceRegistry, TObject)
public:
    // Appends the source and hooks a cache handler into its item class.
    void Register(const ICommPriceSourcePtr &source);
    int Count() const { return int(m_sources.size()); }
    const ICommPriceSourcePtr &Source(int index) const { return m_sources.at(size_t(index)); }

private:
    std::vector<ICommPriceSourcePtr> m_sources;
};

TCommPriceSourceRegistry &GetCommPriceSourceRegistry();

// The latest price of the triple over all sources, on or before OnOrBefore
// (a zero date: no limit). False when any id is 0 or no line has a price.
bool FindLastCommPrice(const IStoragePtr &storage, TId comm, TId tradePlace, TId moneyType, TDateTime onOrBefore,
                       double &price, TDateTime &date, TId &ref);
// Offers a candidate latest price to the cache.
void UpdateCommPrice(const IStoragePtr &storage, TId comm, TId tradePlace, TId moneyType, TDateTime date, TId ref,
                     double price);
// Repairs the cache row of the triple after the line Ref left it.
void RecomputeCommPrice(const IStoragePtr &storage, TId comm, TId tradePlace, TId moneyType, TId ref);
