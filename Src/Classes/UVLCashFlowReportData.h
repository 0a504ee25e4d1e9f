#pragma once
// Every money movement of a set of accounts in a period, from the balance
// adjusters, in date order or grouped by period and kind, with the remains of
// the accounts after every line; converted into one money type, the drift the
// rates cause shows as lines of the kind "Курсовая разница".

#include "UKDateRange.h"
#include "UKReportData.h"
#include "UVLType.h"

#include <QSet>
#include <map>
#include <memory>
#include <vector>

enum TCashFlowGroupType : qint32 { cfgtNone = 0, cfgtDay, cfgtWeek, cfgtMonth, cfgtYear };

class TCashFlowReportFilter : public TCoatedObject
{
    K_COATED(TCashFlowReportFilter, TCoatedObject)
public:
    TCashFlowReportFilter();
    ~TCashFlowReportFilter() override;

    QString Accounts;
    std::unique_ptr<TDateRange> DateRange = std::make_unique<TDateRange>();
    qint32 GroupType = cfgtNone;
    TId MoneyType = 0;

    static void Published(TPublisher<TCashFlowReportFilter> &p)
    {
        p.Field<pt::TAccountIdList>("Accounts", &TCashFlowReportFilter::Accounts);
        p.Field("DateRange", &TCashFlowReportFilter::DateRange);
        p.Field("GroupType", &TCashFlowReportFilter::GroupType);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TCashFlowReportFilter::MoneyType);
    }
};

// The kind's text: the adjuster's class name, or "Курсовая разница" for the adjuster count.
class TObjectTypeDisplayConversion : public IQueryFieldConversion
{
public:
    void Prepare(TQueryBuilder *builder) override;
    void Convert(const TVariant &value, const TAttrList &row, TVariant &result) override;

private:
    int m_column = -1;
    QStringList m_names;
};

class TCashFlowReportData : public TReportData
{
    K_CLASS(TCashFlowReportData, TReportData)
public:
    TCashFlowReportData();
    ~TCashFlowReportData() override;

    static QString Title();
    TCashFlowReportFilter *Filter() const { return m_filter.get(); }
    // Rows by kind only, over the whole period (the chart).
    bool KindTotalsOnly = false;
    // Grouped by period without a money type to convert into, the database
    // sums each period's movements of a kind and account; off, or converted
    // (every movement needs its day's rate), they are read one by one and
    // summed in memory.
    bool GroupsInSQL = true;

    void GetRemains(int row, QList<double> &values) const;
    void GetEndRemains(QList<double> &values) const;
    const QList<double> &InitRemains() const { return m_initRemains; }
    const TIdArray &MoneyTypes() const { return m_moneyTypes; }

protected:
    void DefineParts(TQueryParts &parts) override;
    void AfterPrepare() override;
    void DoSetParams(IQuery &query) override;
    void DoPrepareSelect(ISelectQueryText &select, const TQueryColumnMap &columnMap) override;
    void DoPrepareUnion(TUnionSelectQueryText &unionText) override;
    void DoBeforeFilter() override;
    void FilterRow(TAttrList &row, bool &keep) override;
    void DoAfterLoad() override;
    void DoAfterExecute() override;

private:
    // Per money type (in id order) the accounts' summed checkpoint totals on
    // or before the date (Null: none, so 0).
    std::map<TId, double> LoadBalances(const TVariant &date);
    // From the opening, one vector per row in the current order.
    std::vector<QList<double>> RunningRemains() const;

    std::unique_ptr<TCashFlowReportFilter> m_filter = std::make_unique<TCashFlowReportFilter>();
    bool m_sqlGrouped = false; // as DefineParts made the parts
    QSet<TId> m_accounts;
    int m_accountColumn = -1;
    TIdArray m_moneyTypes;
    QList<double> m_initRemains;
    std::vector<QList<double>> m_remains;
    std::vector<std::pair<QString, IQueryFieldConversionPtr>> m_displayConversions;
};
