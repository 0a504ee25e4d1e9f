#pragma once
// The current balances of a set of accounts, one line per account or per
// account group at a level of the group tree, each in its own money type or
// all converted into one at today's rates.

#include "UKReportData.h"
#include "UVLType.h"

#include <QSet>
#include <memory>

class TClassifier;

enum TAccountBalanceReportGroupping : qint32 { abrgAccount = 0, abrgAccountGroup };
enum TAccountBalanceReportSorting : qint32 { abrsName = 0, abrsBalance };

class TAccountBalanceReportFilter : public TCoatedObject
{
    K_COATED(TAccountBalanceReportFilter, TCoatedObject)
public:
    QString Accounts;
    qint32 GroupLevel = 1;
    qint32 Groupping = abrgAccount;
    TId MoneyType = 0;
    qint32 Sorting = abrsName;

    static void Published(TPublisher<TAccountBalanceReportFilter> &p)
    {
        p.Field<pt::TAccountIdList>("Accounts", &TAccountBalanceReportFilter::Accounts);
        p.Field("GroupLevel", &TAccountBalanceReportFilter::GroupLevel);
        p.Field("Groupping", &TAccountBalanceReportFilter::Groupping);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TAccountBalanceReportFilter::MoneyType);
        p.Field("Sorting", &TAccountBalanceReportFilter::Sorting);
    }
    // The level starts at 1 and reads so, in the dialog's editor and in a stored report.
    static void InitAttrInfo(TAttrInfo *info)
    {
        if (info->Name.compare(QLatin1String("GroupLevel"), Qt::CaseInsensitive) == 0)
            info->NeverNull = true;
    }
};

class TAccountBalanceReportData : public TReportData
{
    K_CLASS(TAccountBalanceReportData, TReportData)
public:
    TAccountBalanceReportData();
    ~TAccountBalanceReportData() override;

    static QString Title();
    TAccountBalanceReportFilter *Filter() const { return m_filter.get(); }
    TClassifier *Classifier() const { return m_classifier.get(); }
    // Set for the printed report and the export: accounts under their groups.
    bool ForReport = false;

protected:
    void DefineParts(TQueryParts &parts) override;
    void AfterPrepare() override;
    void DoPrepareSelect(ISelectQueryText &select, const TQueryColumnMap &columnMap) override;
    void DoBeforeFilter() override;
    void FilterRow(TAttrList &row, bool &keep) override;
    void DoAfterLoad() override;

private:
    std::unique_ptr<TAccountBalanceReportFilter> m_filter = std::make_unique<TAccountBalanceReportFilter>();
    std::unique_ptr<TClassifier> m_classifier;
    QSet<TId> m_accounts;
    int m_idColumn = -1;
};
