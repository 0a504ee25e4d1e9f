/*
 * Builds the budget schema: a budget, its tree of nodes, the items in those nodes and its
 * constraints, each table with a generator of the same name. It then adds item tables and a
 * PlanAccount column for executed calendar incomes and expenses, which step 1.1.2 fills from
 * existing documents. Statement order matters, since a table must exist before another one
 * references it or an index is put on it.
 */
#include "UVLDBUpdate1_1_0.h"

#include "UKTranslate.h"

TDBUpdate1_1_0::TDBUpdate1_1_0()
    : TDBUpdateStep(1, 1, 0, true)
{
}

QString TDBUpdate1_1_0::GetDescription()
{
    return KTr("Бюджет");
}

void TDBUpdate1_1_0::Execute()
{
    // REFERENCES without a column list points at the primary key of the named table, so MoneyType
    // must already have one.
    RunStepSQL(QStringLiteral("CREATE TABLE Budget (Id INTEGER NOT NULL PRIMARY KEY, "
                              "Accounts BLOB SUB_TYPE 0 SEGMENT SIZE 8192, AnchorDate DATE, EndDate DATE, "
                              "IncludeExchangeFee INTEGER NOT NULL, IncludeTransferFee INTEGER NOT NULL, "
                              "MoneyType INTEGER NOT NULL REFERENCES MoneyType, Name VARCHAR(128) NOT NULL, "
                              "Name_mir VARCHAR(128), Organizations BLOB SUB_TYPE 0 SEGMENT SIZE 8192, "
                              "PeriodType INTEGER NOT NULL, PeriodicityDays INTEGER, "
                              "UsersVL BLOB SUB_TYPE 0 SEGMENT SIZE 8192, ObjVersion INTEGER)"));
    RunStepSQL(QStringLiteral("CREATE GENERATOR Budget"));
    // The same name may recur as long as the period type or the number of days differs.
    RunStepSQL(QStringLiteral("CREATE UNIQUE INDEX UNQ_BUDGET ON Budget (Name_mir, PeriodType, PeriodicityDays)"));
    RunStepSQL(QStringLiteral("CREATE INDEX BUDGET_IDX_END_DATE ON Budget (EndDate)"));
    // A node with a NULL Parent is at the top of its tree, and deleting a node deletes its whole
    // subtree. The reference to Budget has no cascade, so a budget cannot be deleted while nodes
    // still point to it.
    RunStepSQL(QStringLiteral("CREATE TABLE BudgetNode (Id INTEGER NOT NULL PRIMARY KEY, "
                              "Budget INTEGER NOT NULL REFERENCES Budget, IsIncome INTEGER NOT NULL, "
                              "Parent INTEGER REFERENCES BudgetNode(Id) ON DELETE CASCADE, Name VARCHAR(128) NOT NULL, "
                              "Name_mir VARCHAR(128))"));
    RunStepSQL(QStringLiteral("CREATE GENERATOR BudgetNode"));
    // Parent is not part of the key: a name can occur once per budget and income side, even under
    // different nodes.
    RunStepSQL(QStringLiteral("CREATE UNIQUE INDEX UNQ_BUDGET_NODE ON BudgetNode (Budget, IsIncome, Name_mir)"));
    // Item is plain text without a foreign key, so the database does not check that the thing it
    // names exists. Items disappear with their parent node through the cascade.
    RunStepSQL(QStringLiteral("CREATE TABLE BudgetNodeItem (Id INTEGER NOT NULL PRIMARY KEY, "
                              "Budget INTEGER NOT NULL REFERENCES Budget, IsIncome INTEGER NOT NULL, "
                              "Parent INTEGER REFERENCES BudgetNode ON DELETE CASCADE, Deleted INTEGER NOT NULL, "
                              "Item VARCHAR(64), ItemType INTEGER NOT NULL)"));
    RunStepSQL(QStringLiteral("CREATE GENERATOR BudgetNodeItem"));
    // An item of one type fits only once into a budget side, whichever node holds it. Rows with
    // Deleted set occupy their place in the index too.
    RunStepSQL(QStringLiteral(
        "CREATE UNIQUE INDEX UNQ_BUDGET_NODE_ITEM ON BudgetNodeItem (Budget, IsIncome, ItemType, Item)"));
    // The unique index above starts with Budget and does not help a search by Item across budgets;
    // this one does.
    RunStepSQL(QStringLiteral("CREATE INDEX BUDGET_NODE_ITEM_ITEM ON BudgetNodeItem (Item, ItemType)"));
    RunStepSQL(QStringLiteral("CREATE TABLE BudgetConstraint (Id INTEGER NOT NULL PRIMARY KEY, "
                              "Budget INTEGER NOT NULL REFERENCES Budget, ConstraintCalendar INTEGER NOT NULL, "
                              "ConstraintType INTEGER NOT NULL, IsIncome INTEGER NOT NULL, Target VARCHAR(64), "
                              "TargetType INTEGER NOT NULL, ConstrValue DOUBLE PRECISION NOT NULL)"));
    RunStepSQL(QStringLiteral("CREATE GENERATOR BudgetConstraint"));
    // Allows one constraint per target on each side of a budget.
    RunStepSQL(
        QStringLiteral("CREATE UNIQUE INDEX UNQ_BUDGET_CONSTRAINT ON BudgetConstraint (Budget, IsIncome, TargetType, "
                       "Target)"));
    RunStepSQL(QStringLiteral("CREATE INDEX BUDGET_CONSTRAINT_TARGET ON BudgetConstraint (Target, TargetType)"));
    // CalendarIncomeExecute, Commodity and Organization are not created here and must exist
    // beforehand. Income items have no quantity or price, unlike the expense items below.
    RunStepSQL(QStringLiteral("CREATE TABLE CalendarIncomeExecuteItem (Id INTEGER NOT NULL PRIMARY KEY, "
                              "IncomeExecute INTEGER NOT NULL REFERENCES CalendarIncomeExecute, "
                              "Comm INTEGER NOT NULL REFERENCES Commodity, Total DOUBLE PRECISION, "
                              "TradePlace INTEGER NOT NULL REFERENCES Organization, Remarks VARCHAR(128))"));
    RunStepSQL(
        QStringLiteral("CREATE TABLE CalendarExpenseExecuteItem (Id INTEGER NOT NULL PRIMARY KEY, "
                       "ExpenseExecute INTEGER NOT NULL REFERENCES CalendarExpenseExecute, "
                       "Comm INTEGER NOT NULL REFERENCES Commodity, Qty DOUBLE PRECISION, Price DOUBLE PRECISION, "
                       "Total DOUBLE PRECISION, TradePlace INTEGER NOT NULL REFERENCES Organization, "
                       "Remarks VARCHAR(128))"));
    RunStepSQL(QStringLiteral("CREATE GENERATOR CalendarIncomeExecuteItem"));
    RunStepSQL(QStringLiteral("CREATE GENERATOR CalendarExpenseExecuteItem"));
    // PlanAccount has to be nullable, as rows already present have no account until step 1.1.2
    // looks it up.
    RunStepSQL(QStringLiteral("ALTER TABLE CalendarIncomeExecute ADD PlanAccount INTEGER REFERENCES Account"));
    RunStepSQL(QStringLiteral("ALTER TABLE CalendarExpenseExecute ADD PlanAccount INTEGER REFERENCES Account"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_1_0> UVLDBUpdate1_1_0Registered;
} // namespace
