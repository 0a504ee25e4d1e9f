#pragma once
// The rows of the credit report: every borrowing and lending with its sum,
// what was paid on it (executed and written-off payments) and what remains,
// optionally converted into one money type at today's rate.

#include "UKCoatedObject.h"
#include "UKReportData.h"
#include "UVLType.h"

#include <QSet>
#include <memory>

class TCreditReportFilter : public TCoatedObject
{
    K_COATED(TCreditReportFilter, TCoatedObject)
public:
    QString Accounts;
    bool ActiveOnly = false;
    QString Borrowings;
    QString Lendings;
    TId MoneyType = 0; // 0 (Null): every row keeps its own money type
    QString Organizations;
    QString UsersVL;

    static void Published(TPublisher<TCreditReportFilter> &p)
    {
        p.Field<pt::TAccountIdList>("Accounts", &TCreditReportFilter::Accounts);
        p.Field("ActiveOnly", &TCreditReportFilter::ActiveOnly);
        p.Field<pt::TBorrowingIdList>("Borrowings", &TCreditReportFilter::Borrowings);
        p.Field<pt::TLendingIdList>("Lendings", &TCreditReportFilter::Lendings);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TCreditReportFilter::MoneyType);
        p.Field<pt::TOrganizationIdList>("Organizations", &TCreditReportFilter::Organizations);
        p.Field<pt::TUserVLIdList>("UsersVL", &TCreditReportFilter::UsersVL);
    }
};

// The kinds of credit as the column "ObjType" tells them.
enum TCreditReportObjType : qint32 { crotBorrowing = 0, crotLending = 1 };

class TCreditReportData : public TReportData
{
    K_CLASS(TCreditReportData, TReportData)
public:
    TCreditReportData();
    ~TCreditReportData() override;

    TCreditReportFilter *Filter() const { return m_filter.get(); }
    static QString Title();
    // The money columns a conversion scales.
    static const QStringList &MoneyColumns();

protected:
    void DefineParts(TQueryParts &parts) override;
    void AfterPrepare() override;
    void DoBeforeFilter() override;
    void FilterRow(TAttrList &row, bool &keep) override;
    void DoAfterLoad() override;

private:
    std::unique_ptr<TCreditReportFilter> m_filter;
    QSet<TId> m_accounts;
    QSet<TId> m_borrowings;
    QSet<TId> m_lendings;
    QSet<TId> m_organizations;
    QSet<TId> m_users;
    int m_accountColumn = -1;
    int m_idColumn = -1;
    int m_objTypeColumn = -1;
    int m_organizationColumn = -1;
    int m_userColumn = -1;
};
