/*
 * Widens three tables by DDL alone, with four flags for budgets and a commodity reference for
 * exchanges and transfers. No row is written, so the new columns are NULL in existing rows.
 */
#include "UVLDBUpdate1_2_9.h"

#include "UKTranslate.h"

TDBUpdate1_2_9::TDBUpdate1_2_9()
    : TDBUpdateStep(1, 2, 9, true)
{
}

QString TDBUpdate1_2_9::GetDescription()
{
    return KTr("Учет переводов и обменов валюты в отчетах и бюджетах");
}

void TDBUpdate1_2_9::Execute()
{
    // Added nullable: Firebird 3 refuses ADD ... NOT NULL on a filled table.
    RunStepSQL(QStringLiteral("ALTER TABLE Budget ADD IncludeExchanges INTEGER"));
    RunStepSQL(QStringLiteral("ALTER TABLE Budget ADD IncludeExpenses INTEGER"));
    RunStepSQL(QStringLiteral("ALTER TABLE Budget ADD IncludeIncome INTEGER"));
    RunStepSQL(QStringLiteral("ALTER TABLE Budget ADD IncludeTransfers INTEGER"));
    // Without a column list the reference goes to Commodity's primary key; NULL passes the check.
    RunStepSQL(QStringLiteral("ALTER TABLE MoneyExchange ADD Comm INTEGER REFERENCES Commodity"));
    RunStepSQL(QStringLiteral("ALTER TABLE MoneyTransfer ADD Comm INTEGER REFERENCES Commodity"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_2_9> UVLDBUpdate1_2_9Registered;
} // namespace
