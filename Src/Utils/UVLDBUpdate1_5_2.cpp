/*
 * Makes three foreign keys cascade, so that deleting an execution record takes its item lines
 * along and deleting a calendar event takes its transfer. The key column need not bear the name of
 * its target: ExpenseExecute points to CalendarExpenseExecute.
 */
#include "UVLDBUpdate1_5_2.h"

#include "UKTranslate.h"
#include "UVLDBUpdate1_4_22.h"

TDBUpdate1_5_2::TDBUpdate1_5_2()
    : TDBUpdateStep(1, 5, 2, true)
{
}

QString TDBUpdate1_5_2::GetDescription()
{
    return KTr("Исправлено удаление событий");
}

void TDBUpdate1_5_2::Execute()
{
    MakeForeignKeyCascade(QStringLiteral("CalendarExpenseExecuteItem"), QStringLiteral("CalendarExpenseExecute"),
                          QStringLiteral("ExpenseExecute"));
    MakeForeignKeyCascade(QStringLiteral("CalendarIncomeExecuteItem"), QStringLiteral("CalendarIncomeExecute"),
                          QStringLiteral("IncomeExecute"));
    MakeForeignKeyCascade(QStringLiteral("CalendarMoneyTransfer"), QStringLiteral("CalendarEvent"),
                          QStringLiteral("CalendarEvent"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_5_2> UVLDBUpdate1_5_2Registered;
} // namespace
