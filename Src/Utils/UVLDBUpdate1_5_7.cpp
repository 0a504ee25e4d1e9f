/*
 * Adds an index on the date of expenses and lets the item lines of executed calendar incomes and
 * expenses go without a commodity or a trade place.
 */
#include "UVLDBUpdate1_5_7.h"

#include "UKTranslate.h"

TDBUpdate1_5_7::TDBUpdate1_5_7()
    : TDBUpdateStep(1, 5, 7, true)
{
}

QString TDBUpdate1_5_7::GetDescription()
{
    return KTr("Индекс даты расходов; необязательные статья и место покупки в выполненных шаблонах");
}

void TDBUpdate1_5_7::Execute()
{
    // A list filtered to a period reads that period only, not the whole table.
    RunStepSQL(QStringLiteral("CREATE INDEX Expense_TransferDate ON Expense (TransferDate)"));
    // Two tables times two columns make four statements, each lifting NOT NULL from one column.
    for (const char *table : {"CalendarIncomeExecuteItem", "CalendarExpenseExecuteItem"})
        for (const char *column : {"Comm", "TradePlace"})
            RunStepSQL(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 DROP NOT NULL")
                           .arg(QLatin1String(table), QLatin1String(column)));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_5_7> UVLDBUpdate1_5_7Registered;
} // namespace
