#include "UVLIncomeExpenseReportData.h"

#include "UKClassifier.h"
#include "UKCoatedObjectRegistry.h"
#include "UKUtil.h"
#include "UVLCommGroup.h"
#include "UVLCredit.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "UVLMoneyExchange.h"
#include "UVLMoneyTransfer.h"
#include "UVLReportUtil.h"

#include <QDate>
#include <algorithm>

// ---- filter

TIncomeExpenseReportFilter::TIncomeExpenseReportFilter()
{
    // Through the attribute: a member's initial value alone reads as Null, and
    // copies and stored forms of the filter would select no group at all.
    SetAttrValue(QStringLiteral("CommGroups"), QStringLiteral("-12345"));
    ClearModified(false);
    // A change of the period is a change of the whole filter; a mark on no
    // attribute sets no attribute's bit, so the period's change is kept here.
    DateRange->OnChange = [this](TDateRange *) {
        m_periodModified = true;
        MarkModified(-1);
        NotifyAttrsChanged(QString());
    };
}

void TIncomeExpenseReportFilter::ModifiedChanged(bool value)
{
    if (!value)
        m_periodModified = false;
}

TIncomeExpenseReportFilter::~TIncomeExpenseReportFilter()
{
    DateRange->OnChange = nullptr;
}

TClassifier *TIncomeExpenseReportFilter::GetCommGroupClassifier()
{
    if (!m_classifier)
        m_classifier = TClassifier::Create(TCommGroup::StaticClass(), nullptr);
    return m_classifier.get();
}

void TIncomeExpenseReportFilter::GetLeafCommGroups(QString &text)
{
    // Ids and parents are all the walk needs: one query, rather than the
    // classifier's tree of objects loaded node by node for every report.
    QHash<TId, TIdArray> children; // by parent, 0 for the top groups
    const IQueryPtr q = ::GetStorage()->CreateQuery(
        QStringLiteral("SELECT Id, Parent FROM %1 ORDER BY Name, Id").arg(TCommGroup::GetTableName()));
    q->Execute();
    while (q->Next())
        children[q->GetValue(1).AsInt64()] << q->GetValue(0).AsInt64();
    const QSet<TId> selected = ReportIdSet(CommGroups);
    TIdArray leaves;
    // The classifier's tree: its root (0) holds the folders "Неклассифицированные"
    // (0, never a group) and "Все", which holds the top groups.
    const auto walk = [&](const auto &self, TId id, const TIdArray &below, bool parentSelected) -> void {
        const bool chosen = parentSelected || selected.contains(id);
        if (below.isEmpty() && chosen && id != 0)
            leaves << id;
        for (TId child : below)
            self(self, child, children.value(child), chosen);
    };
    const bool rootSelected = selected.contains(0);
    walk(walk, TClassifierFolder::UnclassifiedFolderId, TIdArray(), rootSelected);
    walk(walk, TClassifierFolder::AllFolderId, children.value(0), rootSelected);
    text = IdsToText(leaves);
}

QList<const TClass *> TIncomeExpenseReportFilter::GetSourceClasses() const
{
    QList<const TClass *> result;
    if (IncludeIncome)
        result << TIncome::StaticClass();
    if (IncludeExpenses)
        result << TExpense::StaticClass();
    if (IncludeTransferFee || IncludeTransfers)
        result << TMoneyTransfer::StaticClass();
    if (IncludeExchangeFee || IncludeExchanges)
        result << TMoneyExchange::StaticClass();
    if (IncludeCreditPrincipal || IncludeCreditInterest)
        result << TBorrowing::StaticClass() << TLending::StaticClass();
    return result;
}

QList<const TClass *> GetIncomeExpenseSourceClasses()
{
    return {TIncome::StaticClass(),        TExpense::StaticClass(),   TMoneyTransfer::StaticClass(),
            TMoneyExchange::StaticClass(), TBorrowing::StaticClass(), TLending::StaticClass()};
}

namespace {
const TCoatedClassRegistrar<TIncomeExpenseReportFilter> UVLIncomeExpenseReportDataFilterRegistrar;

} // namespace

// ---- conversions and aggregates

void TTotalBasedConversion::Prepare(TQueryBuilder *builder)
{
    m_isIncome = builder->FieldIndex(QStringLiteral("IsIncome"));
    m_total = builder->FieldIndex(QStringLiteral("Total"));
}

void TTotalBasedConversion::Convert(const TVariant &, const TAttrList &row, TVariant &result)
{
    if (row.IsNull(m_total))
        result = TVariant::Null();
    else
        result = Convert(row.GetValue(m_isIncome).AsInteger(), row.GetDouble(m_total));
}

void TRoundedSumAggregate::Add(const TAttrList &, double value)
{
    m_sum = RoundToDigits(m_sum + value, m_digits);
}

// ---- data

namespace {

// Transfers and exchanges by side (0 expense, 1 income).
const char *const UVLIncomeExpenseTransferAccount[2] = {"Source", "Dest"};
const char *const UVLIncomeExpenseExchangeAccount[2] = {"Source", "Dest"};
const char *const UVLIncomeExpenseExchangeMoneyType[2] = {"SourceMoneyType", "DestMoneyType"};
// Credit payment components: 0 principal, 1 interest, 2 increase.
const char *const UVLIncomeExpensePaymentComm[3] = {"PrincipalComm", "InterestComm", "IncreaseComm"};
const char *const UVLIncomeExpensePaymentAmount[3] = {"Principal", "Interest", "Increase"};

TQueryPart *UVLIncomeExpenseAddPart(TQueryParts &parts, const QString &from, const QString &fields,
                                     const QString &where = QString())
{
    TQueryPart *part = parts.AddPart();
    part->Rec.From = from;
    part->Rec.Fields = fields;
    part->Rec.Where = where;
    return part;
}

void UVLIncomeExpenseAddIncomePart(TQueryParts &parts, const QString &where)
{
    TQueryPart *part =
        UVLIncomeExpenseAddPart(parts, TIncomeItem::GetTableName(), QStringLiteral("1 IsIncome, Total"), where);
    part->MapField(QStringLiteral("Account"), QStringLiteral("Income.Account"));
    part->MapField(QStringLiteral("MoneyType"), QStringLiteral("Income.MoneyType"));
    part->MapField(QStringLiteral("UserVL"), QStringLiteral("Income.UserVL"));
}

void UVLIncomeExpenseAddPaymentPart(TQueryParts &parts, const QString &table, int side, int component)
{
    const QString amount = QLatin1String(UVLIncomeExpensePaymentAmount[component]);
    TQueryPart *part = UVLIncomeExpenseAddPart(
        parts, table, QStringLiteral("%1 IsIncome, %2 Total").arg(side).arg(amount),
        QStringLiteral("%1 > 0 AND Status = %2").arg(amount).arg(int(cpsExecuted)));
    part->MapField(QStringLiteral("Comm"), QLatin1String(UVLIncomeExpensePaymentComm[component]));
    part->MapField(QStringLiteral("TradePlace"), QStringLiteral("Credit.Organization"));
    part->MapField(QStringLiteral("MoneyType"), QStringLiteral("Credit.MoneyType"));
    part->MapField(QStringLiteral("TransferDate"), QStringLiteral("PaymentDate"));
}

void UVLIncomeExpenseAddTransferPart(TQueryParts &parts, int side, const QString &fields, const QString &where,
                                     const QString &comm)
{
    TQueryPart *part = UVLIncomeExpenseAddPart(parts, TMoneyTransfer::GetTableName(), fields, where);
    if (!comm.isEmpty())
        part->MapField(QStringLiteral("Comm"), comm);
    part->MapField(QStringLiteral("Account"), QLatin1String(UVLIncomeExpenseTransferAccount[side]));
    part->MapField(QStringLiteral("TradePlace"), QStringLiteral("Organization"));
}

void UVLIncomeExpenseAddExchangePart(TQueryParts &parts, int side, const QString &fields, const QString &where,
                                     const QString &comm)
{
    TQueryPart *part = UVLIncomeExpenseAddPart(parts, TMoneyExchange::GetTableName(), fields, where);
    if (!comm.isEmpty())
        part->MapField(QStringLiteral("Comm"), comm);
    part->MapField(QStringLiteral("Account"), QLatin1String(UVLIncomeExpenseExchangeAccount[side]));
    part->MapField(QStringLiteral("MoneyType"), QLatin1String(UVLIncomeExpenseExchangeMoneyType[side]));
    part->MapField(QStringLiteral("TransferDate"), QStringLiteral("ExchangeDate"));
}

// The longest period whose lines are read through their documents' dates.
constexpr double UVLIncomeExpenseDocumentPeriodDays = 366;

// The document table of a part reading document lines (the lines' column naming it too), else empty.
QString UVLIncomeExpenseLineDocument(const QString &from)
{
    if (from.compare(TIncomeItem::GetTableName(), Qt::CaseInsensitive) == 0)
        return TIncome::GetTableName();
    if (from.compare(TExpenseItem::GetTableName(), Qt::CaseInsensitive) == 0)
        return TExpense::GetTableName();
    return {};
}

void UVLIncomeExpenseAddCreditPart(TQueryParts &parts, const QString &table, int side)
{
    TQueryPart *part =
        UVLIncomeExpenseAddPart(parts, table, QStringLiteral("%1 IsIncome, CreditSum Total").arg(side));
    part->MapField(QStringLiteral("TransferDate"), QStringLiteral("CreditDate"));
    part->MapField(QStringLiteral("TradePlace"), QStringLiteral("Organization"));
}

// The select with the date column limited to the first calendar quarter of [first, last],
// and a copy of it for each later quarter; none when they are one.
QList<ISelectQueryTextPtr> SplitByQuarter(ISelectQueryText &select, const QString &date, QDate first, QDate last)
{
    const QString where = select.Where();
    const auto within = [&](QDate from, QDate to) {
        const auto literal = [](QDate d) { return QLatin1Char('\'') + d.toString(Qt::ISODate) + QLatin1Char('\''); };
        return AndConditions(where, AndConditions(date + QStringLiteral(" >= ") + literal(from),
                                                  date + QStringLiteral(" <= ") + literal(to)));
    };
    QList<ISelectQueryTextPtr> later;
    for (QDate from = first; from.isValid() && from <= last;) {
        const QDate quarterEnd = QDate(from.year(), (from.month() - 1) / 3 * 3 + 3, 1);
        const QDate to = std::min(last, QDate(quarterEnd.year(), quarterEnd.month(), quarterEnd.daysInMonth()));
        if (from == first)
            select.SetWhere(within(from, to));
        else {
            auto copy = std::make_shared<TSelectQueryText>(select.From());
            copy->SetFields(select.Fields());
            copy->SetWhere(within(from, to));
            copy->SetGroupBy(select.GroupBy());
            copy->SetOrderBy(select.OrderBy());
            copy->SetDistinct(select.Distinct());
            copy->SetFirst(select.First());
            later << copy;
        }
        from = to.addDays(1);
    }
    return later;
}

} // namespace

TIncomeExpenseReportData::TIncomeExpenseReportData() = default;
TIncomeExpenseReportData::~TIncomeExpenseReportData() = default;

TIncomeExpenseReportFilter *TIncomeExpenseReportData::Filter()
{
    if (!m_filter)
        m_filter = CreateFilter();
    return m_filter.get();
}

std::unique_ptr<TIncomeExpenseReportFilter> TIncomeExpenseReportData::CreateFilter() const
{
    return std::make_unique<TIncomeExpenseReportFilter>();
}

void TIncomeExpenseReportData::DefineParts(TQueryParts &parts)
{
    TIncomeExpenseReportFilter *f = Filter();
    const QString borrowingPayments = TBorrowingPayment::GetTableName();
    const QString lendingPayments = TLendingPayment::GetTableName();
    if (f->Sides & iesIncome) {
        if (f->IncludeIncome)
            UVLIncomeExpenseAddIncomePart(parts, QString());
        if (f->IncludeTransfers)
            UVLIncomeExpenseAddTransferPart(parts, 1, QStringLiteral("1 IsIncome, DestAmount Total"), QString(),
                                            QString());
        if (f->IncludeExchanges)
            UVLIncomeExpenseAddExchangePart(parts, 1, QStringLiteral("1 IsIncome, DestAmount Total"), QString(),
                                            QString());
        if (f->IncludeTransferFee)
            UVLIncomeExpenseAddTransferPart(parts, 1, QStringLiteral("1 IsIncome, -Fee Total"),
                                            QStringLiteral("Fee < 0"), QStringLiteral("FeeComm"));
        if (f->IncludeExchangeFee)
            UVLIncomeExpenseAddExchangePart(parts, 1, QStringLiteral("1 IsIncome, -Fee Total"),
                                            QStringLiteral("Fee < 0"), QStringLiteral("FeeComm"));
        if (f->IncludeCreditPrincipal) {
            UVLIncomeExpenseAddCreditPart(parts, TBorrowing::GetTableName(), 1);
            UVLIncomeExpenseAddPaymentPart(parts, lendingPayments, 1, 0);
            UVLIncomeExpenseAddPaymentPart(parts, borrowingPayments, 1, 2);
        }
        if (f->IncludeCreditInterest)
            UVLIncomeExpenseAddPaymentPart(parts, lendingPayments, 1, 1);
    }
    if (f->Sides & iesExpense) {
        if (f->IncludeExpenses) {
            TQueryPart *part = UVLIncomeExpenseAddPart(parts, TExpenseItem::GetTableName(),
                                                       QStringLiteral("0 IsIncome, Total - Disc Total"));
            part->MapField(QStringLiteral("Account"), QStringLiteral("Expense.Account"));
            part->MapField(QStringLiteral("MoneyType"), QStringLiteral("Expense.MoneyType"));
            part->MapField(QStringLiteral("UserVL"), QStringLiteral("Expense.UserVL"));
        }
        if (f->IncludeTransfers)
            UVLIncomeExpenseAddTransferPart(parts, 0, QStringLiteral("0 IsIncome, Amount - Fee Total"), QString(),
                                            QString());
        if (f->IncludeExchanges)
            UVLIncomeExpenseAddExchangePart(parts, 0, QStringLiteral("0 IsIncome, SourceAmount - Fee Total"),
                                            QString(), QString());
        if (f->IncludeTransferFee)
            UVLIncomeExpenseAddTransferPart(parts, 0, QStringLiteral("0 IsIncome, Fee Total"),
                                            QStringLiteral("Fee > 0"), QStringLiteral("FeeComm"));
        if (f->IncludeExchangeFee)
            UVLIncomeExpenseAddExchangePart(parts, 0, QStringLiteral("0 IsIncome, Fee Total"),
                                            QStringLiteral("Fee > 0"), QStringLiteral("FeeComm"));
        if (f->IncludeCreditPrincipal) {
            UVLIncomeExpenseAddCreditPart(parts, TLending::GetTableName(), 0);
            UVLIncomeExpenseAddPaymentPart(parts, borrowingPayments, 0, 0);
            UVLIncomeExpenseAddPaymentPart(parts, lendingPayments, 0, 2);
        }
        if (f->IncludeCreditInterest)
            UVLIncomeExpenseAddPaymentPart(parts, borrowingPayments, 0, 1);
    }
    if (parts.Count() == 0)
        // The columns without rows.
        UVLIncomeExpenseAddIncomePart(parts, QStringLiteral("Id IS NULL"));
}

void TIncomeExpenseReportData::AfterPrepare()
{
    TReportData::AfterPrepare();
    AddFields({QStringLiteral("MoneyType"), QStringLiteral("MoneyType.Sign"), QStringLiteral("TransferDate"),
               QStringLiteral("Account"), QStringLiteral("Comm"), QStringLiteral("Comm.Parent"),
               QStringLiteral("TradePlace"), QStringLiteral("UserVL")});
    AddCalcField(QStringLiteral("Income"), atFloat);
    AddCalcField(QStringLiteral("Expense"), atFloat);
    AddCalcField(QStringLiteral("Balance"), atFloat);
    SetConversion(QStringLiteral("Income"), std::make_shared<TIncomeExpenseConversion>(1));
    SetConversion(QStringLiteral("Expense"), std::make_shared<TIncomeExpenseConversion>(0));
    SetConversion(QStringLiteral("Balance"), std::make_shared<TBalanceConversion>());
    for (const char *name : {"Total", "Income", "Expense", "Balance"})
        AddAggregate(QLatin1String(name), std::make_shared<TRoundedSumAggregate>(-2));
    AddAggregate(QStringLiteral("Qty"), std::make_shared<TRoundedSumAggregate>(-4));
}

void TIncomeExpenseReportData::GroupByMoneyTypeWhenMixed()
{
    if (Filter()->MoneyType != 0)
        return;
    AddGroupField(QStringLiteral("MoneyType"));
    AddSortField(QStringLiteral("MoneyType.Sign"));
    AddSortField(QStringLiteral("MoneyType"));
}

void TIncomeExpenseReportData::DoBeforeExecute()
{
    TReportData::DoBeforeExecute();
    m_quarterParts.clear();
    Filter()->GetLeafCommGroups(m_leafText);
    PlanLineSums();
}

void TIncomeExpenseReportData::PlanLineSums()
{
    // Rows that are grouped in memory anyway may come from the SQL already summed,
    // kept apart by every column that the grouping, the sorting, the rows' filter
    // and the conversion read. Prices do not add up, and without grouping each line
    // is a row of the report.
    m_sumKeys = {QStringLiteral("ISINCOME")};
    m_qtyAlias = FieldAlias(QStringLiteral("Qty")).toUpper();
    m_dateKey = false;
    m_lineSums = AllowLineSums && !GroupFieldNames().isEmpty() && FieldAlias(QStringLiteral("Price")).isEmpty();
    if (!m_lineSums)
        return;
    const TIncomeExpenseReportFilter *f = Filter();
    QStringList keys = GroupFieldNames() + SortFieldNames();
    keys << QStringLiteral("MoneyType") << QStringLiteral("Comm") << QStringLiteral("Comm.Parent");
    if (!f->Accounts.isEmpty())
        keys << QStringLiteral("Account");
    if (!f->Organizations.isEmpty())
        keys << QStringLiteral("TradePlace");
    if (!f->UsersVL.isEmpty())
        keys << QStringLiteral("UserVL");
    static const QStringList own = {QStringLiteral("IsIncome"), QStringLiteral("Total"),   QStringLiteral("Qty"),
                                    QStringLiteral("Income"),   QStringLiteral("Expense"), QStringLiteral("Balance")};
    for (const QString &name : std::as_const(keys)) {
        const QString alias = FieldAlias(name).toUpper();
        if (!alias.isEmpty())
            m_sumKeys.insert(alias);
        else if (!own.contains(name, Qt::CaseInsensitive))
            m_dateKey = true; // a calculated key, which in this family reads the date
    }
    const QString date = FieldAlias(QStringLiteral("TransferDate")).toUpper();
    m_dateKey = m_dateKey || m_sumKeys.contains(date);
    if (m_dateKey && SummedDates() != sdDay)
        m_sumKeys.remove(date); // kept apart by its month or year instead
}

void TIncomeExpenseReportData::SumLinesInSelect(ISelectQueryText &select, const TQueryColumnMap &columnMap)
{
    const QString datePath = ReportColumnPath(columnMap, QStringLiteral("TransferDate"));
    const QStringList items = ReportSelectItems(select.Fields());
    QStringList fields, groupBy;
    for (int i = 0; i < items.size(); ++i) {
        const QString item = items.at(i).trimmed();
        const qsizetype blank = item.lastIndexOf(QLatin1Char(' '));
        const QString alias = item.mid(blank + 1);
        const QString expression = item.left(blank).trimmed();
        const QString key = alias.toUpper();
        if (key == QLatin1String("TOTAL") || key == m_qtyAlias)
            fields << QStringLiteral("SUM(%1) %2").arg(expression, alias);
        else if (m_sumKeys.contains(key)) {
            fields << item;
            groupBy << QString::number(i + 1);
        } else
            // The same within the group where a key decides it, else any line's.
            fields << QStringLiteral("MIN(%1) %2").arg(expression, alias);
    }
    if (m_dateKey && SummedDates() != sdDay) {
        groupBy << QStringLiteral("EXTRACT(YEAR FROM %1)").arg(datePath);
        if (SummedDates() == sdMonth)
            groupBy << QStringLiteral("EXTRACT(MONTH FROM %1)").arg(datePath);
    }
    // A line in another money type than the target is converted by its own day's rate
    // and rounded on its own: it stays a row of its own.
    if (const TId target = Filter()->MoneyType; target != 0)
        groupBy << QStringLiteral("IIF(%1 = %2, 0, Id)")
                       .arg(ReportColumnPath(columnMap, QStringLiteral("MoneyType")))
                       .arg(target);
    select.SetFields(fields.join(QStringLiteral(", ")));
    select.SetGroupBy(groupBy.join(QStringLiteral(", ")));
}

void TIncomeExpenseReportData::DoPrepareSelect(ISelectQueryText &select, const TQueryColumnMap &columnMap)
{
    TReportData::DoPrepareSelect(select, columnMap);
    TIncomeExpenseReportFilter *f = Filter();
    const auto path = [&columnMap](const char *column) {
        return ReportColumnPath(columnMap, QLatin1String(column));
    };
    QString condition = ReportShortListCondition(path("Account"), f->Accounts);

    const QString &leafText = m_leafText;
    const TIdArray comms = TextToIds(f->Comms);
    if (!f->Comms.isEmpty() || !leafText.isEmpty() || f->ShowUnclassifiedComms) {
        const TIdArray leaves = TextToIds(leafText);
        if (leaves.size() <= 5 && comms.size() <= 20) {
            const QString comm = path("Comm");
            QStringList any;
            // An outer join: a line without an article is unclassified as well, as the rows' filter
            // reads it, and stays in the report's totals.
            if (f->ShowUnclassifiedComms)
                any << comm + QStringLiteral("->Parent IS NULL");
            if (!leaves.isEmpty())
                any << QStringLiteral("%1->Parent IN (%2)").arg(comm, ReportIdsSQL(leaves));
            if (!comms.isEmpty())
                any << QStringLiteral("%1 IN (%2)").arg(comm, ReportIdsSQL(comms));
            condition = AndConditions(condition, QStringLiteral("(") + any.join(QStringLiteral(" OR ")) +
                                                     QStringLiteral(")"));
        }
    } else
        condition = AndConditions(condition, QStringLiteral("1 = 0"));

    condition = AndConditions(condition, ReportShortListCondition(path("TradePlace"), f->Organizations));
    condition = AndConditions(condition, ReportShortListCondition(path("UserVL"), f->UsersVL));
    QString period;
    f->DateRange->GetSQLCondition(path("TransferDate"), period);
    condition = AndConditions(condition, period);
    // A line's date is its document's, and only the documents' dates are indexed: the
    // documents of a period of up to a year, found through that index, bring their lines,
    // where the line date alone has every line of all years read. "+ 0" keeps the engine
    // from starting at the lines all the same (without index statistics it would). Over
    // longer periods reading every line in turn costs less than finding each document's.
    const QString lines = select.From();
    const QString document = UVLIncomeExpenseLineDocument(lines);
    TVariant begin, end;
    f->DateRange->GetBounds(begin, end);
    const bool shortPeriod = !begin.IsNullOrEmpty() && !end.IsNullOrEmpty()
                             && end.AsDateTime().Value - begin.AsDateTime().Value <= UVLIncomeExpenseDocumentPeriodDays;
    const QString alias = QStringLiteral("PeriodDocument");
    const bool byDocuments =
        shortPeriod && !document.isEmpty() && path("TransferDate") == QLatin1String("TransferDate");
    QString documentPeriod;
    if (byDocuments) {
        select.SetFrom(lines + QStringLiteral(", ") + document + QLatin1Char(' ') + alias);
        f->DateRange->GetSQLCondition(alias + QStringLiteral(".TransferDate"), documentPeriod);
        condition = AndConditions(condition, QStringLiteral("%1.%2 = %3.Id + 0").arg(lines, document, alias));
        // A line always has its document: joined inner (a path's "-*"), the engine reaches a
        // period's lines through their documents' date index instead of reading every line
        // and matching them to the documents in memory.
        condition = AndConditions(condition, QStringLiteral("%1-*Id IS NOT NULL").arg(document));
    }
    select.SetWhere(AndConditions(select.Where(), condition));
    if (m_lineSums)
        SumLinesInSelect(select, columnMap);
    QList<ISelectQueryTextPtr> quarters;
    // The engine sorts the lines for their groups, each with every column it reads of the
    // line and its document: a year's lines of a large household (65,000 at 300,000
    // documents) outgrow its sort memory and go on in a temporary file, a quarter's do not.
    // Each select reads its quarter's documents by their date's index; a line has its
    // document's date, so rows kept apart by day or month never span two selects. Each
    // select more costs its preparing, so months would cost more than they save.
    if (byDocuments && m_lineSums && m_dateKey && SummedDates() != sdYear)
        quarters = SplitByQuarter(select, alias + QStringLiteral(".TransferDate"),
                                  DateTimeToQDate(begin.AsDateTime()), DateTimeToQDate(end.AsDateTime()));
    else
        select.SetWhere(AndConditions(select.Where(), documentPeriod));
    m_quarterParts << quarters;
}

void TIncomeExpenseReportData::DoPrepareUnion(TUnionSelectQueryText &unionText)
{
    TReportData::DoPrepareUnion(unionText);
    const bool split = std::any_of(m_quarterParts.cbegin(), m_quarterParts.cend(),
                                   [](const QList<ISelectQueryTextPtr> &quarters) { return !quarters.isEmpty(); });
    if (split) {
        // Each part's later quarters right after it: the rows come in the order they did.
        TUnionSelectQueryText parts;
        for (int i = 0; i < unionText.PartCount(); ++i) {
            parts.AddPart(unionText.GetPart(i), unionText.GetUnionKind(i));
            for (const ISelectQueryTextPtr &quarter : m_quarterParts.value(i))
                parts.AddPart(quarter, unionText.GetUnionKind(i));
        }
        parts.SetOrderBy(unionText.OrderBy());
        unionText = parts;
    }
    m_quarterParts.clear();
}

void TIncomeExpenseReportData::DoBeforeFilter()
{
    TReportData::DoBeforeFilter();
    TIncomeExpenseReportFilter *f = Filter();
    m_accounts = ReportIdSet(f->Accounts);
    m_leafGroups = ReportIdSet(m_leafText);
    if (f->ShowUnclassifiedComms)
        m_leafGroups.insert(0);
    m_comms = ReportIdSet(f->Comms);
    m_organizations = ReportIdSet(f->Organizations);
    m_users = ReportIdSet(f->UsersVL);
    m_accountColumn = FieldIndex(QStringLiteral("Account"));
    m_commParentColumn = FieldIndex(QStringLiteral("Comm.Parent"));
    m_commColumn = FieldIndex(QStringLiteral("Comm"));
    m_tradePlaceColumn = FieldIndex(QStringLiteral("TradePlace"));
    m_userColumn = FieldIndex(QStringLiteral("UserVL"));
}

void TIncomeExpenseReportData::FilterRow(TAttrList &row, bool &keep)
{
    TReportData::FilterRow(row, keep);
    if (!keep)
        return;
    const auto in = [&row](const QSet<TId> &set, int column) { return set.contains(row.GetValue(column).AsInt64()); };
    keep = (m_accounts.isEmpty() || in(m_accounts, m_accountColumn))
        && (in(m_leafGroups, m_commParentColumn) || in(m_comms, m_commColumn))
        && (m_organizations.isEmpty() || in(m_organizations, m_tradePlaceColumn))
        && (m_users.isEmpty() || in(m_users, m_userColumn));
}

void TIncomeExpenseReportData::DoAfterLoad()
{
    TReportData::DoAfterLoad();
    const TId target = Filter()->MoneyType;
    if (target == 0)
        return;
    QStringList prices;
    if (FindFieldIndex(QStringLiteral("Price")) >= 0)
        prices << QStringLiteral("Price");
    ConvertValuesToMoneyType(this, QStringLiteral("MoneyType"), QStringLiteral("MoneyType.Sign"), target, prices,
                             QStringLiteral("TransferDate"), {QStringLiteral("Total")});
}
