/*
 * Loads the expense lines of one commodity, brings their prices to one money type and derives
 * totals and price changes. The steps build on each other: AfterPrepare adds the columns,
 * DoBeforeFilter finds their indexes and parses the id lists, and FilterRow uses both. DoAfterLoad
 * then converts and totals the rows, and DoAfterExecute computes the changes and appends the
 * copies per trade place. Totals have to be taken before those copies exist, or purchases would
 * count twice.
 */
#include "UVLPriceDynamicsReportData.h"

#include "UKCoatedObjectRegistry.h"
#include "UKStorageException.h"
#include "UKUtil.h"
#include "UVLExpense.h"
#include "UVLReportUtil.h"

#include <map>

namespace {
// Its construction at program start is its whole effect; nothing refers to it by name.
const TCoatedClassRegistrar<TPriceDynamicsReportFilter> UVLPriceDynamicsReportFilterRegistrar;

double UVLPriceDynamicsPercent(double value, double base)
{
    // A base price of 0 gives 0 instead of a division by zero. Otherwise 120 against 100 gives 20,
    // and 80 against 100 gives -20.
    return base == 0 ? 0 : (value - base) / base * 100;
}
} // namespace

TPriceDynamicsReportData::TPriceDynamicsReportData() = default;
TPriceDynamicsReportData::~TPriceDynamicsReportData() = default;

double TPriceDynamicsReportData::AvgPrice() const
{
    // Rounded to four decimals: a sum of 100 over a quantity of 3 gives 33.3333. A zero quantity
    // gives 0.
    return m_totalQty == 0 ? 0 : RoundToDigits(m_totalSum / m_totalQty, -4);
}

void TPriceDynamicsReportData::DefineParts(TQueryParts &parts)
{
    TQueryPart *part = parts.AddPart();
    part->Rec.From = TExpenseItem::GetTableName();
}

void TPriceDynamicsReportData::DoPrepareSelect(ISelectQueryText &select, const TQueryColumnMap &columnMap)
{
    TReportData::DoPrepareSelect(select, columnMap);
    TPriceDynamicsReportFilter *f = Filter();
    // A long id list yields an empty condition here, and FilterRow then does the whole selection.
    // The SQL condition merely reduces the rows that are read.
    QString condition = ReportShortListCondition(QStringLiteral("Expense-*Account"), f->Accounts);
    AddIdCondition(condition, QStringLiteral("Comm"), f->Comm);
    QString period;
    f->DateRange->GetSQLCondition(QStringLiteral("TransferDate"), period);
    condition = AndConditions(condition, period);
    condition = AndConditions(condition, ReportShortListCondition(QStringLiteral("TradePlace"), f->TradePlaces));
    condition = AndConditions(condition, ReportShortListCondition(QStringLiteral("Expense-*UserVL"), f->UsersVL));
    // Joined to the condition the base class has already set, which a plain assignment would lose.
    select.SetWhere(AndConditions(select.Where(), condition));
}

void TPriceDynamicsReportData::AfterPrepare()
{
    TReportData::AfterPrepare();
    // Without a commodity the prices of different goods would mix in one line, and without a money
    // type the conversion would have no target.
    if (Filter()->Comm == 0)
        throw EFieldRequired(QString(), Filter(), QStringLiteral("Comm"));
    if (Filter()->MoneyType == 0)
        throw EFieldRequired(QString(), Filter(), QStringLiteral("MoneyType"));
    // Some columns serve the calculation: Qty the totals, the sign the money conversion, Account
    // and UserVL the row filter.
    AddFields({QStringLiteral("TransferDate"), QStringLiteral("TradePlace"), QStringLiteral("Comm"),
               QStringLiteral("Price"), QStringLiteral("Qty"), QStringLiteral("Expense.MoneyType"),
               QStringLiteral("Expense.MoneyType.Sign"), QStringLiteral("Expense.Account"),
               QStringLiteral("Expense.UserVL")});
    AddCalcField(QStringLiteral("GroupTradePlace"), atString);
    AddCalcField(QStringLiteral("VarToFirst"), atFloat);
    AddCalcField(QStringLiteral("VarToPrior"), atFloat);
    // The changes to the first and prior price compare rows by position, so they depend on this
    // date order.
    AddSortField(QStringLiteral("TransferDate"));
}

void TPriceDynamicsReportData::DoBeforeFilter()
{
    TReportData::DoBeforeFilter();
    // The lists are parsed and the columns found once per run, not again for every row.
    m_accounts = ReportIdSet(Filter()->Accounts);
    m_tradePlaces = ReportIdSet(Filter()->TradePlaces);
    m_users = ReportIdSet(Filter()->UsersVL);
    m_accountColumn = FieldIndex(QStringLiteral("Expense.Account"));
    m_tradePlaceColumn = FieldIndex(QStringLiteral("TradePlace"));
    m_userColumn = FieldIndex(QStringLiteral("Expense.UserVL"));
}

void TPriceDynamicsReportData::FilterRow(TAttrList &row, bool &keep)
{
    TReportData::FilterRow(row, keep);
    const auto in = [&row](const QSet<TId> &set, int column) {
        // An empty set means no restriction. The three lists combine with AND, so a row has to
        // pass each one that is filled.
        return set.isEmpty() || set.contains(row.GetValue(column).AsInt64());
    };
    keep = keep && in(m_accounts, m_accountColumn) && in(m_tradePlaces, m_tradePlaceColumn)
        && in(m_users, m_userColumn);
}

void TPriceDynamicsReportData::DoAfterLoad()
{
    TReportData::DoAfterLoad();
    // Must come before the totals, which would otherwise add up different currencies. Price is
    // passed as a value column and so stays unrounded.
    ConvertValuesToMoneyType(this, QStringLiteral("Expense.MoneyType"), QStringLiteral("Expense.MoneyType.Sign"),
                             Filter()->MoneyType, {QStringLiteral("Price")}, QStringLiteral("TransferDate"));
    // Reset here so that loading again does not add to the earlier totals.
    m_totalSum = m_totalQty = m_minPrice = m_maxPrice = 0;
    const int priceColumn = FieldIndex(QStringLiteral("Price")), qtyColumn = FieldIndex(QStringLiteral("Qty"));
    // A price of 0 is a real price: the bounds start from the first row, not from 0.
    bool seen = false;
    for (int i = 0; i < RowCount(); ++i) {
        const TAttrList *row = GetRow(i);
        const double price = row->GetValue(priceColumn).AsDouble(), qty = row->GetValue(qtyColumn).AsDouble();
        // Each purchase to the kopeck, as the other reports show it: the total is theirs.
        m_totalSum = RoundToDigits(m_totalSum + RoundToDigits(price * qty, -2), -2);
        m_totalQty = RoundToDigits(m_totalQty + qty, -4);
        if (!seen || price < m_minPrice)
            m_minPrice = price;
        if (!seen || price > m_maxPrice)
            m_maxPrice = price;
        seen = true;
    }
}

// The range must hold at least one row, as the first is read before the loop. Prices 100, 120, 90
// give 0, 20, -10 against the first and 0, 20, -25 against the prior one.
void TPriceDynamicsReportData::CalcVariations(int first, int last)
{
    const int priceColumn = FieldIndex(QStringLiteral("Price")), toFirst = FieldIndex(QStringLiteral("VarToFirst")),
              toPrior = FieldIndex(QStringLiteral("VarToPrior"));
    const double base = GetRow(first)->GetValue(priceColumn).AsDouble();
    double prior = base;
    for (int i = first; i <= last; ++i) {
        TAttrList *row = GetRow(i);
        const double price = row->GetValue(priceColumn).AsDouble();
        row->SetValue(toFirst, UVLPriceDynamicsPercent(price, base));
        row->SetValue(toPrior, UVLPriceDynamicsPercent(price, prior));
        prior = price;
    }
}

void TPriceDynamicsReportData::DoAfterExecute()
{
    TReportData::DoAfterExecute();
    const int count = RowCount();
    // CalcVariations reads its first row unconditionally, so an empty result has to stop here.
    if (count == 0)
        return;
    CalcVariations(0, count - 1);
    if (!ByTradePlace)
        return;
    const int placeColumn = FieldIndex(QStringLiteral("TradePlace")),
              groupColumn = FieldIndex(QStringLiteral("GroupTradePlace"));
    // Rows without a trade place belong to the all-places line only: their
    // key would be the all-places line's empty key.
    std::map<QString, QList<int>> blocks;
    for (int i = 0; i < count; ++i) {
        const TVariant place = GetRow(i)->GetValue(placeColumn);
        // Indexes are collected in row order, so each block keeps the date order. The blocks
        // themselves follow the key as text, which puts "10" before "9".
        if (!place.IsNullOrEmpty())
            blocks[place.AsString()] << i;
    }
    for (const auto &[key, rows] : blocks) {
        // With 5 rows, 3 of one place and 2 of another, the copies take rows 5 to 7 and 8 to 9.
        const int first = RowCount();
        for (int i : rows) {
            // Appending at the end leaves the collected indexes valid, and the source row is
            // fetched after the insertion.
            TAttrList *copy = InsertRow(RowCount());
            GetRow(i)->CopyTo(*copy);
            copy->SetValue(groupColumn, key);
        }
        // The copies carry over the changes computed across all places, so they are worked out
        // anew within the block.
        CalcVariations(first, RowCount() - 1);
    }
}
