#pragma once
// The engine of the income and expense reports, budget facts and dashboard
// modules: which money movements count as incomes and expenses (item lines,
// transfer and exchange sides and fees, credit principal and interest), for
// which accounts, commodities, organizations, users and period, optionally
// converted into one money type by each day's rate.

#include "UKDateRange.h"
#include "UKReportData.h"
#include "UKTree.h"
#include "UVLType.h"

#include <QSet>
#include <memory>

class TClassifier;
class TCommGroup;
class TRegistryReferenceType;

// The sides a filter reads; not streamed (budget lines and top lists narrow it).
enum TIncomeExpenseSide : quint8 { iesIncome = 1, iesExpense = 2 };
using TIncomeExpenseSides = quint8;

class TIncomeExpenseReportFilter : public TCoatedObject
{
    K_COATED(TIncomeExpenseReportFilter, TCoatedObject)
public:
    TIncomeExpenseReportFilter();
    ~TIncomeExpenseReportFilter() override;

    QString Accounts;
    QString CommGroups; // "-12345" (every group) in a new filter
    QString Comms;
    std::unique_ptr<TDateRange> DateRange = std::make_unique<TDateRange>();
    bool IncludeCreditInterest = true;
    bool IncludeCreditPrincipal = true;
    bool IncludeExchangeFee = true;
    bool IncludeExchanges = false;
    bool IncludeExpenses = true;
    bool IncludeIncome = true;
    bool IncludeTransferFee = true;
    bool IncludeTransfers = false;
    TId MoneyType = 0; // 0 (Null): every row keeps its own money type
    QString Organizations;
    bool ShowUnclassifiedComms = true;
    QString UsersVL;

    static void Published(TPublisher<TIncomeExpenseReportFilter> &p)
    {
        p.Field<pt::TAccountIdList>("Accounts", &TIncomeExpenseReportFilter::Accounts);
        p.Field<pt::TCommGroupIdList>("CommGroups", &TIncomeExpenseReportFilter::CommGroups);
        p.Field<pt::TCommodityIdList>("Comms", &TIncomeExpenseReportFilter::Comms);
        p.Field("DateRange", &TIncomeExpenseReportFilter::DateRange);
        p.Field("IncludeCreditInterest", &TIncomeExpenseReportFilter::IncludeCreditInterest);
        p.Field("IncludeCreditPrincipal", &TIncomeExpenseReportFilter::IncludeCreditPrincipal);
        p.Field("IncludeExchangeFee", &TIncomeExpenseReportFilter::IncludeExchangeFee);
        p.Field("IncludeExchanges", &TIncomeExpenseReportFilter::IncludeExchanges);
        p.Field("IncludeExpenses", &TIncomeExpenseReportFilter::IncludeExpenses);
        p.Field("IncludeIncome", &TIncomeExpenseReportFilter::IncludeIncome);
        p.Field("IncludeTransferFee", &TIncomeExpenseReportFilter::IncludeTransferFee);
        p.Field("IncludeTransfers", &TIncomeExpenseReportFilter::IncludeTransfers);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TIncomeExpenseReportFilter::MoneyType);
        p.Field<pt::TOrganizationIdList>("Organizations", &TIncomeExpenseReportFilter::Organizations);
        p.Field("ShowUnclassifiedComms", &TIncomeExpenseReportFilter::ShowUnclassifiedComms);
        p.Field<pt::TUserVLIdList>("UsersVL", &TIncomeExpenseReportFilter::UsersVL);
    }

    TIncomeExpenseSides Sides = iesIncome | iesExpense;

    // Created and loaded on first use.
    TClassifier *GetCommGroupClassifier();
    // The ";"-separated ids of the leaf groups selected directly or through an ancestor,
    // as the classifier's tree has them (its folder "Все" stands for every group).
    void GetLeafCommGroups(QString &text);
    // The stored classes whose changes can change this filter's result.
    QList<const TClass *> GetSourceClasses() const;

protected:
    bool HasOtherModifications() const override { return m_periodModified; }
    void ModifiedChanged(bool value) override;

private:
    std::unique_ptr<TClassifier> m_classifier;
    bool m_periodModified = false;
};

// Income, expense, money transfer, money exchange, borrowing, lending: always all six.
QList<const TClass *> GetIncomeExpenseSourceClasses();

// Null Total gives Null; else Convert (IsIncome, Total).
class TTotalBasedConversion : public IQueryFieldConversion
{
public:
    void Prepare(TQueryBuilder *builder) override;
    void Convert(const TVariant &value, const TAttrList &row, TVariant &result) override;

protected:
    virtual double Convert(int isIncome, double total) = 0;

private:
    int m_isIncome = -1;
    int m_total = -1;
};

// The amount on the kept side (1 income, 0 expense), 0 on the other.
class TIncomeExpenseConversion : public TTotalBasedConversion
{
public:
    explicit TIncomeExpenseConversion(int side)
        : m_side(side)
    {
    }

protected:
    double Convert(int isIncome, double total) override { return isIncome == m_side ? total : 0; }

private:
    int m_side;
};

// Incomes plus, expenses minus.
class TBalanceConversion : public TTotalBasedConversion
{
protected:
    double Convert(int isIncome, double total) override { return isIncome == 1 ? total : -total; }
};

// A sum rounded after every addition (amounts to 0.01, quantities to 0.0001).
class TRoundedSumAggregate : public IQueryFieldAggregate
{
public:
    explicit TRoundedSumAggregate(int digits)
        : m_digits(digits)
    {
    }
    void Reset(TQueryBuilder *) override { m_sum = 0; }
    void Finish() override {}
    void Add(const TAttrList &, double value) override;
    double Result() override { return m_sum; }

private:
    int m_digits;
    double m_sum = 0;
};

class TIncomeExpenseReportData : public TReportData
{
    K_CLASS(TIncomeExpenseReportData, TReportData)
public:
    TIncomeExpenseReportData();
    ~TIncomeExpenseReportData() override;

    // Made by CreateFilter on first use and owned by the data.
    TIncomeExpenseReportFilter *Filter();

    virtual QString GetTitle() const = 0;
    virtual std::unique_ptr<TIncomeExpenseReportFilter> CreateFilter() const;
    // For the by-reference and by-account reports.
    virtual TClassifier *GetClassifier() { return nullptr; }
    virtual QString GetReferenceField() const { return QString(); }
    virtual TRegistryReferenceType *GetReferenceType() const { return nullptr; }
    virtual bool IsSplitByIncome() const { return false; }

    // How far apart in time rows may lie and still be summed into one by the SQL.
    enum TSummedDates : quint8 { sdDay, sdMonth, sdYear };
    // Whether the last run read sums of lines rather than the lines themselves.
    bool ReadLineSums() const { return m_lineSums; }
    // Off: every run reads the lines one by one (the checks of the summed reading).
    bool AllowLineSums = true;

protected:
    void DefineParts(TQueryParts &parts) override;
    void AfterPrepare() override;
    // Without a target money type rows stay apart per money type, ordered by its sign.
    void GroupByMoneyTypeWhenMixed();
    void DoBeforeExecute() override;
    void DoPrepareSelect(ISelectQueryText &select, const TQueryColumnMap &columnMap) override;
    void DoPrepareUnion(TUnionSelectQueryText &unionText) override;
    void DoBeforeFilter() override;
    void FilterRow(TAttrList &row, bool &keep) override;
    void DoAfterLoad() override;
    // A report whose date key is coarser than a day (the date converted, or a calculated
    // key, which may read nothing of a row but the date) tells its span here.
    virtual TSummedDates SummedDates() { return sdDay; }

private:
    void PlanLineSums();
    void SumLinesInSelect(ISelectQueryText &select, const TQueryColumnMap &columnMap);

    std::unique_ptr<TIncomeExpenseReportFilter> m_filter;
    QString m_leafText; // of the run, for every part's select and the rows' filter
    QSet<TId> m_accounts;
    QSet<TId> m_leafGroups;
    QSet<TId> m_comms;
    QSet<TId> m_organizations;
    QSet<TId> m_users;
    int m_accountColumn = -1;
    int m_commParentColumn = -1;
    int m_commColumn = -1;
    int m_tradePlaceColumn = -1;
    int m_userColumn = -1;
    // Summed reading of the run: the result columns the rows keep apart (upper-cased
    // aliases) and whether and how finely the date is one of them.
    bool m_lineSums = false;
    QSet<QString> m_sumKeys;
    QString m_qtyAlias; // summed like Total
    bool m_dateKey = false;
    // Per part of the run, in order: the selects of its later quarters, read after it.
    QList<QList<ISelectQueryTextPtr>> m_quarterParts;
};
