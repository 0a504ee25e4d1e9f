/*
 * Gives executed calendar incomes and expenses their items and plan account, using the tables and
 * columns added by step 1.1.0. For each kind, FillItems copies the items of the linked document,
 * scaled from the document total to the plan total, and FillPlanAccount then sets the account.
 * FillItems walks rows sorted by plan and always holds one item back, because only the next row or
 * the end of the data shows whether it was the plan's last.
 */
#include "UVLDBUpdate1_1_2.h"

#include "UKTranslate.h"
#include "UKUtil.h"

#include <cmath>

namespace {

// One row to insert; Execute holds the Id of the executed plan it belongs to.
struct TExecuteItem
{
    qint64 Id = 0;
    TVariant Execute, Comm, TradePlace, Remarks;
    double Total = 0, Qty = 0, Price = 0;
};

// Kind is "Income" or "Expense"; only expense items carry a quantity and a price.
void FillItems(const QString &kind)
{
    // The expense columns are appended at the end of the SELECT, so positions 0 to 6 mean the same
    // for both kinds, and 7 and 8 are read for expenses only.
    const bool expense = kind == QLatin1String("Expense");
    // The plan's money type is PlanMoneyType: a bare MoneyType would be the
    // document's own and match every plan.
    IQueryPtr rows = RunStepSQL(
        QStringLiteral("SELECT e.Id, e.PlanTotal, d.Total, i.Comm, i.TradePlace, i.Total ItemTotal, i.Remarks%2 "
                       "FROM Calendar%1Execute e INNER JOIN %1 d ON d.Id = e.%1 INNER JOIN %1Item i ON i.%1 = d.Id "
                       "WHERE e.PlanMoneyType = d.MoneyType ORDER BY e.Id, i.Id")
            .arg(kind, expense ? QStringLiteral(", i.Qty, i.Price") : QString()));
    IQueryPtr insert = PrepareStepSQL(
        QStringLiteral("INSERT INTO Calendar%1ExecuteItem (Id, Comm, TradePlace, Remarks, Total, %1Execute%2) "
                       "VALUES (:Id, :Comm, :TradePlace, :Remarks, :Total, :%1Execute%3)")
            .arg(kind, expense ? QStringLiteral(", Qty, Price") : QString(),
                 expense ? QStringLiteral(", :Qty, :Price") : QString()));
    const QString itemTable = QStringLiteral("Calendar%1ExecuteItem").arg(kind);

    auto store = [&](const TExecuteItem &item) {
        insert->SetParamValueByName(QStringLiteral("Id"), item.Id);
        insert->SetParamValueByName(QStringLiteral("Comm"), item.Comm);
        insert->SetParamValueByName(QStringLiteral("TradePlace"), item.TradePlace);
        insert->SetParamValueByName(QStringLiteral("Remarks"), item.Remarks);
        insert->SetParamValueByName(QStringLiteral("Total"), item.Total);
        // The parameter name is built from the kind, matching the IncomeExecute or ExpenseExecute
        // column in the INSERT.
        insert->SetParamValueByName(kind + QStringLiteral("Execute"), item.Execute);
        if (expense) {
            insert->SetParamValueByName(QStringLiteral("Qty"), item.Qty);
            insert->SetParamValueByName(QStringLiteral("Price"), item.Price);
        }
        insert->Execute();
    };

    TExecuteItem pending;
    bool hasPending = false;
    qint64 group = 0;
    bool inGroup = false, skipGroup = false;
    double planTotal = 0, documentTotal = 0, rest = 0;

    // The last item of a plan takes the rest; its price follows its total.
    auto endGroup = [&] {
        // Nothing is held back before the first plan, after a skipped plan or when the query
        // returned no rows.
        if (!hasPending)
            return;
        // Plan total 100 and three document items of 1 (document total 3) give 33.33 each and
        // leave a rest of 0.01, so the last item becomes 33.34.
        pending.Total = RoundToDigits(pending.Total + rest, -2);
        if (expense)
            pending.Price = pending.Qty == 0 ? 0 : RoundToDigits(pending.Total / pending.Qty, -2);
        store(pending);
        hasPending = false;
    };

    while (rows->Next()) {
        const qint64 id = rows->GetValue(0).AsInt64();
        // A changed Id closes the previous plan. This relies on the query's ORDER BY e.Id;
        // unsorted rows would split a plan into several groups, each scaled to the full total.
        if (!inGroup || id != group) {
            endGroup();
            inGroup = true;
            group = id;
            planTotal = rows->GetValue(1).AsDouble();
            documentTotal = rows->GetValue(2).AsDouble();
            // The rest starts at the full plan total and loses each rounded item total, so what
            // remains at the end is the rounding difference.
            rest = planTotal;
            // Nothing to scale by: the plan gets no items and the walk goes on.
            skipGroup = std::abs(documentTotal) < 0.00001;
        }
        if (skipGroup)
            continue;
        TExecuteItem item;
        // Ids are drawn only after the skip test, so a plan without items uses none.
        item.Id = NewTableId(itemTable);
        item.Execute = id;
        item.Comm = rows->GetValue(3);
        item.TradePlace = rows->GetValue(4);
        item.Remarks = rows->GetValue(6);
        item.Total = RoundToDigits(rows->GetValue(5).AsDouble() * planTotal / documentTotal, -2);
        AddFloatRounded(rest, -2, -item.Total);
        if (expense) {
            item.Qty = rows->GetValue(7).AsDouble();
            item.Price = rows->GetValue(8).AsDouble();
        }
        // Another item of the same plan has arrived, so the held one is not the last and is stored
        // without the rest.
        if (hasPending)
            store(pending);
        pending = item;
        hasPending = true;
    }
    // No further row follows the last plan to close it, so it is closed here.
    endGroup();
}

// Every executed plan gets the account of the plan of its calendar event.
void FillPlanAccount(const QString &kind)
{
    // The path runs from the reminder to its calendar event, on to the calendar entry and then to
    // the plan. There is no outer WHERE, so PlanAccount becomes NULL where no plan is found. The
    // subquery must yield at most one row per executed plan, or Firebird rejects the statement.
    RunStepSQL(QStringLiteral("UPDATE Calendar%1Execute e SET PlanAccount = (SELECT p.Account FROM Calendar%1 c "
                              "LEFT JOIN %1Plan p ON p.Id = c.%1Plan WHERE c.CalendarEvent = "
                              "(SELECT r.CalendarEvent FROM CalendarRemind r WHERE r.Id = e.CalendarRemind))")
                   .arg(kind));
}

} // namespace

TDBUpdate1_1_2::TDBUpdate1_1_2()
    : TDBUpdateStep(1, 1, 2, false)
{
}

QString TDBUpdate1_1_2::GetDescription()
{
    return KTr("Состав и счет выполненных запланированных доходов/расходов");
}

void TDBUpdate1_1_2::Execute()
{
    for (const char *kind : {"Income", "Expense"}) {
        FillItems(QLatin1String(kind));
        FillPlanAccount(QLatin1String(kind));
    }
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_1_2> UVLDBUpdate1_1_2Registered;
} // namespace
