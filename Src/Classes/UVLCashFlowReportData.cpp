/*
 * Builds the rows of a cash flow report from the movements the balance adjusters describe, and the
 * balance per money type after each row. DefineParts makes one query part per adjuster and decides
 * whether the database does the summing; the select and union steps follow that decision through
 * m_sqlGrouped. DoAfterLoad takes the opening balances from the stored account totals and, when a
 * target money type is set, converts the amounts and inserts rows for the exchange differences.
 * DoAfterExecute then fills the display texts and computes the remains that the getters return, so
 * they are valid only after it has run.
 */
#include "UVLCashFlowReportData.h"

#include "UKCoatedObjectRegistry.h"
#include "UKQueryFieldDateConversions.h"
#include "UKRegistry.h"
#include "UKRegistryItemDM.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLAccountAdjust.h"
#include "UVLAccountTotalByDate.h"
#include "UVLIncomeExpenseReportData.h"
#include "UVLMoneyTypeRateGetter.h"
#include "UVLRefBookRegistry.h"
#include "UVLReportUtil.h"

#include <cmath>

namespace {
const TCoatedClassRegistrar<TCashFlowReportFilter> UVLCashFlowReportFilterRegistrar;

// Balances are rounded after each addition, so that binary remainders do not pile up and pass the
// 0.00001 tests in DoAfterLoad as real differences.
double UVLCashFlowRound(double x)
{
    return RoundToDigits(x, -2);
}

// Drops the time of day, so that two movements of one day compare as equal.
double UVLCashFlowDay(const TVariant &date)
{
    return std::floor(date.AsDateTime().Value);
}

// The parameter of the adjuster's filter attribute in its part.
QString UVLCashFlowParamName(const QString &attr, int part)
{
    // Two adjusters may filter by the same attribute; the part number keeps their parameters
    // apart, as in State_0 and State_1.
    return QStringLiteral("%1_%2").arg(attr).arg(part);
}

// The first day of the date column's period in the database's SQL, as the
// builder's date conversions put it (weeks from Monday; WEEKDAY counts from
// Sunday = 0, YEARDAY from January 1 = 0).
QString UVLCashFlowPeriodStart(const QString &date, qint32 groupType)
{
    switch (groupType) {
    // Wednesday is 3, and (3 + 6) mod 7 = 2 days back gives Monday; Sunday is 0 and goes back 6
    // days.
    case cfgtWeek: return QStringLiteral("%1 - MOD(EXTRACT(WEEKDAY FROM %1) + 6, 7)").arg(date);
    // On the 17th this is minus 17 plus 1, the 1st. The year needs no plus 1 because its day count
    // starts at 0.
    case cfgtMonth: return QStringLiteral("%1 - EXTRACT(DAY FROM %1) + 1").arg(date);
    case cfgtYear: return QStringLiteral("%1 - EXTRACT(YEARDAY FROM %1)").arg(date);
    default: return date;
    }
}

} // namespace

TCashFlowReportFilter::TCashFlowReportFilter()
{
    // A change of the period is a change of the whole filter.
    DateRange->OnChange = [this](TDateRange *) { NotifyAttrsChanged(QString()); };
}

TCashFlowReportFilter::~TCashFlowReportFilter()
{
    // The handler captures this filter, so it is removed before the members are destroyed.
    DateRange->OnChange = nullptr;
}

void TObjectTypeDisplayConversion::Prepare(TQueryBuilder *builder)
{
    m_column = builder->FieldIndex(QStringLiteral("ObjectType"));
    m_names.clear();
    TAccountAdjust &adjust = GetAccountAdjust();
    // The position in m_names is the number DefineParts writes as ObjectType, so the names have to
    // follow the order of the adjusters.
    for (int i = 0; i < adjust.GetCount(); ++i) {
        const TRegistryItem *item = GetRegistry().FindItem(adjust.GetItem(i)->RecordClass->GetTableName());
        m_names << (item ? item->ObjectName : adjust.GetItem(i)->RecordClass->GetTableName());
    }
}

void TObjectTypeDisplayConversion::Convert(const TVariant &, const TAttrList &row, TVariant &result)
{
    const int kind = row.GetValue(m_column).AsInteger();
    // With six adjusters, kinds 0 to 5 have a name, and 6, which DoAfterLoad gives to its inserted
    // rows, takes the other branch.
    if (kind >= 0 && kind < m_names.size())
        result = m_names.at(kind);
    else
        result = KTr("Курсовая разница");
}

TCashFlowReportData::TCashFlowReportData() = default;
TCashFlowReportData::~TCashFlowReportData() = default;

QString TCashFlowReportData::Title()
{
    return KTr("Денежный поток");
}

void TCashFlowReportData::DefineParts(TQueryParts &parts)
{
    // Each movement is read only where it needs its own day's rate, or where asked to.
    m_sqlGrouped = GroupsInSQL && !KindTotalsOnly && Filter()->GroupType != cfgtNone && Filter()->MoneyType == 0;
    TAccountAdjust &adjust = GetAccountAdjust();
    for (int i = 0; i < adjust.GetCount(); ++i) {
        const TAccountAdjuster *adj = adjust.GetItem(i);
        TQueryPart *part = parts.AddPart();
        part->Rec.From = adj->RecordClass->GetTableName();
        const QString date = m_sqlGrouped ? UVLCashFlowPeriodStart(adj->DateAttr, Filter()->GroupType) : adj->DateAttr,
                      amount = m_sqlGrouped ? QStringLiteral("SUM(%1)").arg(adj->AmountAttr) : adj->AmountAttr;
        // A subtracting adjuster 2 yields "2 ObjectType, date TransactionDate, -amount Amount", so
        // money leaving the account is negative. DoPrepareSelect relies on the amount being the
        // third column.
        part->Rec.Fields = QStringLiteral("%1 ObjectType, %2 TransactionDate, %3%4 Amount")
                               .arg(i)
                               .arg(date, adj->Subtract ? QStringLiteral("-") : QString(), amount);
        QString where;
        // The condition tests the movement's own date, not the start of its period. A range from
        // the 10th therefore puts only the movements from the 10th on into that month's row.
        Filter()->DateRange->GetSQLCondition(adj->DateAttr, where);
        for (const QString &name : adj->FilterNames)
            where = AndConditions(where, QStringLiteral("%1 = :%2").arg(name, UVLCashFlowParamName(name, i)));
        where = AndConditions(where, ReportShortListCondition(adj->AccountAttr, Filter()->Accounts));
        // A record whose sum for this account is none (a paid payment's increase, an increase's
        // payment) moves no money: it would be a row of nothing.
        where = AndConditions(where, QStringLiteral("%1 <> 0").arg(adj->AmountAttr));
        part->Rec.Where = where;
        // Account and money type are reached through the adjuster's own account attribute, which
        // lets parts over different tables share these column names.
        part->MapField(QStringLiteral("Account"), adj->AccountAttr);
        part->MapField(QStringLiteral("MoneyType"), adj->AccountAttr + QStringLiteral(".MoneyType"));
    }
}

void TCashFlowReportData::DoSetParams(IQuery &query)
{
    TReportData::DoSetParams(query);
    TAccountAdjust &adjust = GetAccountAdjust();
    // Walks the adjusters in the same order as DefineParts, because the index is part of the
    // parameter name.
    for (int i = 0; i < adjust.GetCount(); ++i) {
        const TAccountAdjuster *adj = adjust.GetItem(i);
        for (int j = 0; j < adj->FilterNames.size(); ++j)
            query.SetParamValueByName(UVLCashFlowParamName(adj->FilterNames.at(j), i), adj->FilterValues.at(j));
    }
}

void TCashFlowReportData::DoPrepareSelect(ISelectQueryText &select, const TQueryColumnMap &columnMap)
{
    TReportData::DoPrepareSelect(select, columnMap);
    if (!m_sqlGrouped)
        return;
    // Every column but the amount (the third) is a key: the period, the kind and
    // what the report reads through the account. The accounts stay apart only
    // for the filter of an account list; else one of them stands for its group.
    const QString account =
        ReportIdSet(Filter()->Accounts).isEmpty() ? QLatin1Char(' ') + FieldAlias(QStringLiteral("Account")) : QString();
    QStringList items = ReportSelectItems(select.Fields()), keys;
    // The keys are column positions. If the columns are kind, date, amount, account and money
    // type, they are 1, 2, 5 without an account list and 1, 2, 4, 5 with one.
    for (qsizetype c = 0; c < items.size(); ++c) {
        const QString item = items.at(c).trimmed();
        if (c == 2)
            continue;
        // The alias is cut off and put back behind the aggregate: with the alias A, "x A" becomes
        // "MIN(x) A". When accounts are listed, the alias text is empty, so the account falls
        // through to the keys.
        if (account.size() > 1 && item.endsWith(account, Qt::CaseInsensitive))
            items[c] = QStringLiteral("MIN(%1)%2").arg(item.chopped(account.size()), account);
        else
            keys << QString::number(c + 1);
    }
    select.SetFields(items.join(QLatin1Char(',')));
    select.SetGroupBy(keys.join(QStringLiteral(", ")));
}

void TCashFlowReportData::DoPrepareUnion(TUnionSelectQueryText &unionText)
{
    TReportData::DoPrepareUnion(unionText);
    // The kind and amount only make the order of one day's rows repeatable;
    // rows the database grouped are sorted when grouped again in memory.
    if (!m_sqlGrouped)
        unionText.SetOrderBy(QStringLiteral("TransactionDate, ObjectType, Amount"));
}

void TCashFlowReportData::AfterPrepare()
{
    TReportData::AfterPrepare();
    const QString date = QStringLiteral("TransactionDate"), kind = QStringLiteral("ObjectType"),
                  display = QStringLiteral("TransactionDateDisplay");
    // FilterRow and DoAfterLoad look these columns up by name, so they have to be part of the
    // query.
    AddFields({QStringLiteral("Account"), QStringLiteral("MoneyType"), QStringLiteral("MoneyType.Sign")});
    AddCalcField(display, atString);
    AddCalcField(QStringLiteral("ObjectTypeDisplay"), atString);
    // The texts follow the date and kind, which the grouping keeps: made after it,
    // once per line shown rather than once per movement read.
    IQueryFieldConversionPtr dateDisplay;
    // The date conversions are set for database-grouped rows too; a date that is already the first
    // day of its period stays the same.
    switch (Filter()->GroupType) {
    case cfgtWeek:
        SetConversion(date, std::make_shared<TQueryFieldWeekConversion>());
        dateDisplay = std::make_shared<TQueryFieldWeekDisplayConversion>(date);
        break;
    case cfgtMonth:
        SetConversion(date, std::make_shared<TQueryFieldMonthConversion>());
        dateDisplay = std::make_shared<TQueryFieldMonthDisplayConversion>(date);
        break;
    case cfgtYear:
        SetConversion(date, std::make_shared<TQueryFieldYearConversion>());
        dateDisplay = std::make_shared<TQueryFieldYearDisplayConversion>(date);
        break;
    default:
        dateDisplay = std::make_shared<TQueryFieldDayDisplayConversion>(date);
        break;
    }
    m_displayConversions = {{display, dateDisplay},
                            {QStringLiteral("ObjectTypeDisplay"), std::make_shared<TObjectTypeDisplayConversion>()}};
    if (Filter()->GroupType != cfgtNone || KindTotalsOnly) {
        // With kind totals the date is no key, so one row spans the whole period.
        if (!KindTotalsOnly) {
            AddGroupField(date);
            AddSortField(date);
        }
        AddGroupField(kind);
        AddSortField(kind);
        // Amounts of different money types must not be added together. With a target, DoAfterLoad
        // brings the rows to one money type, and the key is not needed.
        if (Filter()->MoneyType == 0)
            AddGroupField(QStringLiteral("MoneyType"));
        AddAggregate(QStringLiteral("Amount"), std::make_shared<TRoundedSumAggregate>(-2));
    }
}

void TCashFlowReportData::DoBeforeFilter()
{
    TReportData::DoBeforeFilter();
    // The list is parsed and the column looked up once here, so that FilterRow does just a set
    // lookup per row.
    m_accounts = ReportIdSet(Filter()->Accounts);
    m_accountColumn = FieldIndex(QStringLiteral("Account"));
}

void TCashFlowReportData::FilterRow(TAttrList &row, bool &keep)
{
    TReportData::FilterRow(row, keep);
    // Tests the account in memory as well, so the result does not depend on how much of a long
    // list the SQL condition covers. An empty set lets all accounts through.
    keep = keep && (m_accounts.isEmpty() || m_accounts.contains(row.GetValue(m_accountColumn).AsInt64()));
}

std::map<TId, double> TCashFlowReportData::LoadBalances(const TVariant &date)
{
    const IStoragePtr storage = GetStorage();
    // Without a date the query still runs, with no totals, because its rows also tell which money
    // types the accounts have.
    QString total = QStringLiteral("NULL");
    if (!date.IsNullOrEmpty()) {
        auto last = std::make_shared<TSelectQueryText>(TAccountTotalByDate::GetTableName());
        last->SetFields(QStringLiteral("Total"));
        // Takes the newest total not after the date: with totals on the 3rd and the 10th, the 9th
        // gets that of the 3rd.
        last->SetWhere(QStringLiteral("Account = a.Id AND TotalDate <= '%1'").arg(storage->FormatDate(date.AsDateTime())));
        last->SetOrderBy(QStringLiteral("TotalDate DESC"));
        last->SetFirst(1);
        total = QLatin1Char('(') + storage->GetSQLText(last) + QLatin1Char(')');
    }
    auto select = std::make_shared<TSelectQueryText>(QStringLiteral("Account a"));
    select->SetFields(QStringLiteral("a.Id, a.MoneyType, %1 Total").arg(total));
    select->SetWhere(ReportShortListCondition(QStringLiteral("a.Id"), Filter()->Accounts));
    const QSet<TId> accounts = ReportIdSet(Filter()->Accounts);
    std::map<TId, double> result;
    IQueryPtr query = storage->CreateQuery(select);
    query->Execute();
    while (query->Next()) {
        if (!accounts.isEmpty() && !accounts.contains(query->GetValue(0).AsInt64()))
            continue;
        // The lookup creates a missing entry as 0, so a money type whose accounts have no total
        // yet still gets its place in the remains.
        double &sum = result[query->GetValue(1).AsInt64()];
        sum = UVLCashFlowRound(sum + query->GetValue(2).AsDouble());
    }
    return result;
}

std::vector<QList<double>> TCashFlowReportData::RunningRemains() const
{
    const int moneyType = FieldIndex(QStringLiteral("MoneyType")), amount = FieldIndex(QStringLiteral("Amount"));
    std::vector<QList<double>> result;
    result.reserve(size_t(RowCount()));
    QList<double> values = m_initRemains;
    for (int i = 0; i < RowCount(); ++i) {
        const TAttrList *row = GetRow(i);
        // A row changes the balance of its own money type and the others carry over: from 100 and
        // 50, a row of -30 in the second gives 100 and 20. A money type that is not in the list
        // leaves the balances as they were.
        const qsizetype k = m_moneyTypes.indexOf(row->GetValue(moneyType).AsInt64());
        if (k >= 0)
            values[k] = UVLCashFlowRound(values[k] + row->GetValue(amount).AsDouble());
        result.push_back(values);
    }
    return result;
}

void TCashFlowReportData::DoAfterLoad()
{
    TReportData::DoAfterLoad();
    TVariant begin, end;
    Filter()->DateRange->GetBounds(begin, end);
    // Has to come before LoadBalances, which reads the stored totals.
    RebuildAccountTotals(TextToIds(Filter()->Accounts), GetStorage(), end);
    // LoadBalances includes the day it is given, so a period from the 10th opens with the balance
    // of the 9th. A period without a beginning opens with 0.
    const TVariant opening =
        begin.IsNullOrEmpty() ? TVariant::Null() : TVariant(TDateTime(std::floor(begin.AsDateTime().Value) - 1));
    m_moneyTypes.clear();
    m_initRemains.clear();
    for (const auto &[moneyType, value] : LoadBalances(opening)) {
        m_moneyTypes << moneyType;
        m_initRemains << value;
    }
    const TId target = Filter()->MoneyType;
    // Without a target the remains stay separate per money type, and no exchange differences
    // arise.
    if (target == 0)
        return;

    const int dateColumn = FieldIndex(QStringLiteral("TransactionDate"));
    // Taken before the conversion below, while the amounts are still in their own money types.
    const std::vector<QList<double>> raw = RunningRemains();
    const int count = RowCount();
    const double today = std::floor(Date().Value);
    double endDay = end.IsNullOrEmpty() ? today : UVLCashFlowDay(end);
    const double lastRowDay = count > 0 ? UVLCashFlowDay(GetRow(count - 1)->GetValue(dateColumn)) : 0;
    // An end in the future is cut back to today, or to the last row if that is later. With the end
    // on the 31st and today the 20th, a last row on the 12th gives the 20th, one on the 25th gives
    // the 25th.
    if (endDay > today)
        endDay = count > 0 && lastRowDay > today ? lastRowDay : today;
    // Rates can still move the balance after the last row, or in a period with no rows, so such a
    // stretch needs its own closing value.
    const bool closing = count == 0 || endDay > lastRowDay;
    QList<double> closingValues;
    if (closing) {
        const std::map<TId, double> balances = LoadBalances(TVariant(TDateTime(endDay)));
        for (TId moneyType : std::as_const(m_moneyTypes)) {
            const auto found = balances.find(moneyType);
            closingValues << (found == balances.end() ? 0.0 : found->second);
        }
    }
    ConvertValuesToMoneyType(this, QStringLiteral("MoneyType"), QStringLiteral("MoneyType.Sign"), target, {},
                             QStringLiteral("TransactionDate"), {QStringLiteral("Amount")});

    // The rate getter walks back in time: the closing day, the rows last to first, the opening.
    TMoneyTypeRateGetter getter(target, GetStorage());
    // Values a set of balances at the rates of one date and adds them up in the target money type.
    const auto collapse = [&](const QList<double> &values, TDateTime date) {
        double sum = 0;
        for (qsizetype k = 0; k < values.size(); ++k)
            if (std::abs(values.at(k)) > 0.00001) // no amount of that money type: no rate to ask for
                sum = UVLCashFlowRound(sum + ConvertSum(values.at(k), getter.GetRate(date, m_moneyTypes.at(k))));
        return sum;
    };
    const double closingValue = closing ? collapse(closingValues, TDateTime(endDay)) : 0;
    std::vector<double> collapsed(size_t(count), 0.0);
    for (int i = count - 1; i >= 0; --i)
        collapsed[size_t(i)] = collapse(raw[size_t(i)], GetRow(i)->GetValue(dateColumn).AsDateTime());
    const double openingValue = opening.IsNullOrEmpty() ? 0 : collapse(m_initRemains, opening.AsDateTime());

    // From here on the report has a single money type, so RunningRemains now adds the converted
    // amounts to the converted opening.
    m_moneyTypes = {target};
    m_initRemains = {openingValue};
    const std::vector<QList<double>> converted = RunningRemains();

    // One difference per date, after its last row.
    QList<int> after;
    QList<double> differences;
    double drift = 0;
    for (int i = 0; i < count; ++i) {
        const double day = UVLCashFlowDay(GetRow(i)->GetValue(dateColumn));
        // The difference is taken at a day's last row, where the day's movements are all in the
        // balance.
        if (i + 1 < count && UVLCashFlowDay(GetRow(i + 1)->GetValue(dateColumn)) == day)
            continue;
        // Suppose 100 opens at rate 2, worth 200, and 10 comes in at rate 2.1. The balance is
        // worth 231, the converted rows give 200 + 21 = 221, and the difference is 10. The drift
        // carries that 10 on, so a later date shows only what has been added since.
        const double difference = UVLCashFlowRound(collapsed[size_t(i)] - (drift + converted[size_t(i)].first()));
        drift = UVLCashFlowRound(drift + difference);
        if (std::abs(difference) > 0.00001) {
            after << i;
            differences << difference;
        }
    }
    double closingDifference = 0;
    if (closing) {
        // The differences so far have brought the running balance to the last row's value, so only
        // the change after it remains. Without rows it is measured from the opening, and the
        // position is -1, ahead of any row.
        closingDifference = UVLCashFlowRound(closingValue - (count > 0 ? collapsed.back() : openingValue));
        if (std::abs(closingDifference) > 0.00001) {
            after << count - 1;
            differences << closingDifference;
        }
    }
    const QList<TAttrList *> added = InsertRowsAfter(after);
    const int kindColumn = FieldIndex(QStringLiteral("ObjectType")), amountColumn = FieldIndex(QStringLiteral("Amount")),
              moneyTypeColumn = FieldIndex(QStringLiteral("MoneyType")),
              signColumn = FieldIndex(QStringLiteral("MoneyType.Sign"));
    const QString sign = DataModule<TdmMoneyTypeRegistry>()->rrtMoneyTypeSign->DisplayText(TVariant(target));
    const int adjusters = GetAccountAdjust().GetCount();
    for (qsizetype k = 0; k < added.size(); ++k) {
        TAttrList *row = added.at(k);
        // The closing difference, when there is one, is the last; the others follow their date's last row.
        const bool isClosing = k == added.size() - 1 && std::abs(closingDifference) > 0.00001;
        // The positions were noted before the insertion, and k rows now stand ahead of this one.
        // For positions 2 and 5, the second date is read from row 6.
        const TVariant date =
            isClosing ? TVariant(TDateTime(endDay)) : GetRow(after.at(k) + int(k))->GetValue(dateColumn);
        // One past the last adjuster number, which the display conversion turns into the text for
        // exchange differences.
        row->SetValue(kindColumn, adjusters);
        row->SetValue(dateColumn, date);
        row->SetValue(amountColumn, differences.at(k));
        row->SetValue(moneyTypeColumn, TVariant(target));
        row->SetValue(signColumn, sign);
    }
}

void TCashFlowReportData::DoAfterExecute()
{
    TReportData::DoAfterExecute();
    for (const auto &[name, conversion] : m_displayConversions) {
        const int column = FieldIndex(name);
        // Prepare finds the column and loads the names that Convert uses, so it has to run before
        // the loop over the rows.
        conversion->Prepare(this);
        for (int i = 0; i < RowCount(); ++i) {
            TAttrList *row = GetRow(i);
            TVariant result;
            conversion->Convert(row->GetValue(column), *row, result);
            row->SetValue(column, result.IsEmpty() ? TVariant::Null() : result);
        }
    }
    // Computed from the finished rows, so that entry i belongs to row i; inserting or reordering
    // rows later would break that link.
    m_remains = RunningRemains();
}

void TCashFlowReportData::GetRemains(int row, QList<double> &values) const
{
    // The row must be from 0 to the row count less one; at() throws for anything else.
    values = m_remains.at(size_t(row));
}

void TCashFlowReportData::GetEndRemains(QList<double> &values) const
{
    // Without rows nothing moved, so the opening balances are also the closing ones.
    values = m_remains.empty() ? m_initRemains : m_remains.back();
}
