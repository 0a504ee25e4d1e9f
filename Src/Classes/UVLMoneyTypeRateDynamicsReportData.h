#pragma once
// How the rates between one money type sold and a list of money types bought
// moved during a period: the stored rate histories one pair after another,
// each from its oldest rate to its newest.

#include "UKCoatedObjectQuery.h"
#include "UKDateRange.h"
#include "UVLMoneyTypeRate.h"
#include "UVLType.h"

#include <memory>

class TMoneyTypeRateDynamicsReportFilter : public TCoatedObject
{
    K_COATED(TMoneyTypeRateDynamicsReportFilter, TCoatedObject)
public:
    TMoneyTypeRateDynamicsReportFilter();
    ~TMoneyTypeRateDynamicsReportFilter() override;

    QString BuyMoneyType;
    std::unique_ptr<TDateRange> DateRange = std::make_unique<TDateRange>();
    TId SellMoneyType = 0;

    static void Published(TPublisher<TMoneyTypeRateDynamicsReportFilter> &p)
    {
        p.Field<pt::TMoneyTypeIdList>("BuyMoneyType", &TMoneyTypeRateDynamicsReportFilter::BuyMoneyType);
        p.Field("DateRange", &TMoneyTypeRateDynamicsReportFilter::DateRange);
        p.Field<pt::TMoneyTypeId>("SellMoneyType", &TMoneyTypeRateDynamicsReportFilter::SellMoneyType);
    }

    // The listed money types, or every money type when the list is empty.
    void GetBuyMoneyTypes(TIdArray &ids) const;

protected:
    bool HasOtherModifications() const override;
    void ModifiedChanged(bool value) override;

private:
    bool m_periodModified = false;
};

// One pair's history within the period, oldest first.
class TSingleMoneyTypeRateQuery : public TCoatedCollectionQuery
{
public:
    TSingleMoneyTypeRateQuery(TId sellMoneyType, TId buyMoneyType, const TVariant &beginDate,
                              const TVariant &endDate);
    ~TSingleMoneyTypeRateQuery() override;

protected:
    void DoExecute() override;

private:
    std::unique_ptr<TMoneyTypeRates> m_rates;
};

class TMoneyTypeRateDynamicsReportQuery : public TBasicQuery
{
public:
    // EFieldRequired without a money type sold or without any to buy.
    explicit TMoneyTypeRateDynamicsReportQuery(const TMoneyTypeRateDynamicsReportFilter *filter);
    ~TMoneyTypeRateDynamicsReportQuery() override;

    TVariant GetValue(int index) override;
    IMetaDataPtr GetMetaData() override { return m_metaData; }
    IStoragePtr GetStorage() override { return DefaultStorage(); }

protected:
    bool DoNext() override;
    void DoExecute() override;

private:
    std::unique_ptr<TSingleMoneyTypeRateQuery> CreateSingle(int index) const;

    TId m_sell = 0;
    TIdArray m_buy;
    TVariant m_begin;
    TVariant m_end;
    int m_index = 0;
    std::unique_ptr<TSingleMoneyTypeRateQuery> m_single;
    IMetaDataPtr m_metaData;
};

// The rates of the report, loaded through its query.
class TMoneyTypeRateDynamicsData : public TMoneyTypeRatesBasic
{
    K_COATED_COLLECTION(TMoneyTypeRateDynamicsData, TMoneyTypeRatesBasic, TMoneyTypeCrossRate)
public:
    // The filter is not owned; it must outlive the loads.
    void SetFilter(const TMoneyTypeRateDynamicsReportFilter *filter) { m_filter = filter; }
    void GetLoadQuery(IQueryPtr &query) override;

private:
    const TMoneyTypeRateDynamicsReportFilter *m_filter = nullptr;
};
