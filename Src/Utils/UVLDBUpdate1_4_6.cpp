/*
 * Adds an Idx column to the income and expense line tables listed by DocumentLineTables.
 */
#include "UVLDBUpdate1_4_6.h"

#include "UKTranslate.h"

const QList<TDocumentLines> &DocumentLineTables()
{
    // Pairs a line table with its owner column; the entries point to string literals, which live
    // as long as the program.
    static const QList<TDocumentLines> lines = {{"IncomeItem", "Income"},
                                                {"ExpenseItem", "Expense"},
                                                {"IncomePlanItem", "IncomePlan"},
                                                {"ExpensePlanItem", "ExpensePlan"},
                                                {"CalendarIncomeExecuteItem", "IncomeExecute"},
                                                {"CalendarExpenseExecuteItem", "ExpenseExecute"}};
    return lines;
}

TDBUpdate1_4_6::TDBUpdate1_4_6()
    : TDBUpdateStep(1, 4, 6, true)
{
}

QString TDBUpdate1_4_6::GetDescription()
{
    return KTr("Порядковый номер в составе доходов и расходов");
}

void TDBUpdate1_4_6::Execute()
{
    // Only the table name is needed here. Idx is added nullable, as existing lines have no number
    // yet.
    for (const TDocumentLines &lines : DocumentLineTables())
        RunStepSQL(QStringLiteral("ALTER TABLE %1 ADD Idx INTEGER").arg(QLatin1String(lines.Table)));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_6> UVLDBUpdate1_4_6Registered;
} // namespace
