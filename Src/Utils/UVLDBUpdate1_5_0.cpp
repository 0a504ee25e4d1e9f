/*
 * Replaces the separate id generators by one sequence, IdGen. The old generators are read and
 * dropped one after another while the largest value is kept, and IdGen then goes on from that
 * value, so a new id cannot repeat one drawn from them before. Once IdGen exists, NewTableId draws
 * from it.
 */
#include "UVLDBUpdate1_5_0.h"

#include "UKTranslate.h"

#include <algorithm>

TDBUpdate1_5_0::TDBUpdate1_5_0()
    : TDBUpdateStep(1, 5, 0, true)
{
}

QString TDBUpdate1_5_0::GetDescription()
{
    return KTr("Общий генератор идентификаторов для всех классов");
}

void TDBUpdate1_5_0::Execute()
{
    // The names go into the statements as they stand. A generator left out of the list would
    // neither count towards the largest value nor be dropped.
    static const char *const generators[] = {
        "Account",
        "AccountGroup",
        "AccountTotalByDate",
        "Borrowing",
        "BorrowingPayment",
        "Budget",
        "BudgetConstraint",
        "BudgetNode",
        "BudgetNodeItem",
        "CalendarEvent",
        "CalendarExpense",
        "CalendarExpenseExecute",
        "CalendarExpenseExecuteItem",
        "CalendarIncome",
        "CalendarIncomeExecute",
        "CalendarIncomeExecuteItem",
        "CalendarLabel",
        "CalendarMoneyTransfer",
        "CalendarMoneyTransferExecute",
        "CalendarNote",
        "CalendarRemind",
        "CommGroup",
        "Commodity",
        "CommPrice",
        "DBInfo",
        "DefaultSettings",
        "DefaultSettingsItem",
        "Expense",
        "ExpenseItem",
        "ExpensePlan",
        "ExpensePlanItem",
        "Income",
        "IncomeItem",
        "IncomePlan",
        "IncomePlanItem",
        "Lending",
        "LendingPayment",
        "MoneyExchange",
        "MoneyTransfer",
        "MoneyTransferPlan",
        "MoneyType",
        "MoneyTypeRate",
        "MoneyTypeRateSource",
        "Organization",
        "OrganizationGroup",
        "StoredReport",
        "StoredReportGroup",
        "UnitType",
        "UserVL",
        "UserSettings",
        "UserSettingsCode",
    };
    // A missing generator fails its SELECT, which stops the update here.
    qint64 largest = 0;
    // With generators at 12, 40 and 7 the largest ends as 40, and the first id out of IdGen is 41.
    for (const char *name : generators) {
        const QString generator = QLatin1String(name);
        {
            // A step of 0 reads the current value without advancing it. The inner block ends the
            // life of q before the DROP, so this select does not keep the generator in use.
            IQueryPtr q = RunStepSQL(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(generator));
            if (q->Next())
                largest = std::max(largest, q->GetValue(0).AsInt64());
        }
        RunStepSQL(QStringLiteral("DROP GENERATOR %1").arg(generator));
    }
    // Firebird 3 hands out n + 1 after RESTART WITH n: one above every id
    // handed out before (Firebird 4 would give n).
    RunStepStatements(
        {QStringLiteral("CREATE SEQUENCE IdGen"), QStringLiteral("ALTER SEQUENCE IdGen RESTART WITH %1").arg(largest)});
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_5_0> UVLDBUpdate1_5_0Registered;
} // namespace
