#pragma once
// The price of one commodity over a period, from the expense lines that
// bought it: every purchase with its change against the first and the
// previous price, and the same again per trade place for the report and chart.

#include "UKDateRange.h"
#include "UKReportData.h"
#include "UVLType.h"

#include <QSet>
#include <memory>

class TPriceDynamicsReportFilter : public TCoatedObject
{
    K_COATED(TPriceDynamicsReportFilter, TCoatedObject)
public:
    QString Accounts;
    TId Comm = 0;
    std::unique_ptr<TDateRange> DateRange = std::make_unique<TDateRange>();
    TId MoneyType = 0;
    QString TradePlaces;
    QString UsersVL;

    static void Published(TPublisher<TPriceDynamicsReportFilter> &p)
    {
        p.Field<pt::TAccountIdList>("Accounts", &TPriceDynamicsReportFilter::Accounts);
        p.Field<pt::TCommodityId>("Comm", &TPriceDynamicsReportFilter::Comm);
        p.Field("DateRange", &TPriceDynamicsReportFilter::DateRange);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TPriceDynamicsReportFilter::MoneyType);
        p.Field<pt::TOrganizationIdList>("TradePlaces", &TPriceDynamicsReportFilter::TradePlaces);
        p.Field<pt::TUserVLIdList>("UsersVL", &TPriceDynamicsReportFilter::UsersVL);
    }
};

class TPriceDynamicsReportData : public TReportData
{
    K_CLASS(TPriceDynamicsReportData, TReportData)
public:
    TPriceDynamicsReportData();
    ~TPriceDynamicsReportData() override;

    TPriceDynamicsReportFilter *Filter() const { return m_filter.get(); }
    // The rows again per trade place (the report and the chart), or once only (the export).
    bool ByTradePlace = false;

    double TotalSum() const { return m_totalSum; }
    double TotalQty() const { return m_totalQty; }
    double MinPrice() const { return m_minPrice; }
    double MaxPrice() const { return m_maxPrice; }
    double AvgPrice() const;

    // VarToFirst and VarToPrior over the rows First..Last.
    void CalcVariations(int first, int last);

protected:
    void DefineParts(TQueryParts &parts) override;
    void AfterPrepare() override;
    void DoPrepareSelect(ISelectQueryText &select, const TQueryColumnMap &columnMap) override;
    void DoBeforeFilter() override;
    void FilterRow(TAttrList &row, bool &keep) override;
    void DoAfterLoad() override;
    void DoAfterExecute() override;

private:
    std::unique_ptr<TPriceDynamicsReportFilter> m_filter = std::make_unique<TPriceDynamicsReportFilter>();
    QSet<TId> m_accounts;
    QSet<TId> m_tradePlaces;
    QSet<TId> m_users;
    int m_accountColumn = -1;
    int m_tradePlaceColumn = -1;
    int m_userColumn = -1;
    double m_totalSum = 0;
    double m_totalQty = 0;
    double m_minPrice = 0;
    double m_maxPrice = 0;
};
