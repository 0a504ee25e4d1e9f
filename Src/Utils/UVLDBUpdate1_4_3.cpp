/*
 * Creates three tables, each with its own generator: transfer templates, their links to calendar
 * events, and the transfers planned for a reminder. Foreign keys tie them to the existing
 * accounts, commodities, currencies and organizations.
 */
#include "UVLDBUpdate1_4_3.h"

#include "UKTranslate.h"

TDBUpdate1_4_3::TDBUpdate1_4_3()
    : TDBUpdateStep(1, 4, 3, true)
{
}

QString TDBUpdate1_4_3::GetDescription()
{
    return KTr("Шаблоны переводов");
}

// Deleting a calendar event removes its links, and deleting a reminder or a transfer removes the
// execution rows that name it. The link to MoneyTransferPlan does not cascade, so a template still
// in use cannot be deleted.
void TDBUpdate1_4_3::Execute()
{
    // MoneyTransferPlan comes before CalendarMoneyTransfer, which references it.
    // CalendarMoneyTransferExecute has its own Plan columns and no reference to the template, so
    // later changes to a template leave its rows alone. Its MoneyTransfer is nullable, so a row
    // can exist without an actual transfer.
    RunStepStatements({
        QStringLiteral("CREATE TABLE MoneyTransferPlan (Id INTEGER NOT NULL "
                       "PRIMARY KEY, Amount DOUBLE PRECISION NOT NULL, "
                       "CalcField INTEGER, Comm INTEGER REFERENCES Commodity, "
                       "Dest INTEGER REFERENCES Account, DestAmount DOUBLE "
                       "PRECISION NOT NULL, Fee DOUBLE PRECISION, FeeComm "
                       "INTEGER REFERENCES Commodity, FeeDestPercent DOUBLE "
                       "PRECISION, FeePercent DOUBLE PRECISION, FeeType INTEGER, "
                       "MoneyType INTEGER NOT NULL REFERENCES MoneyType, "
                       "Organization INTEGER REFERENCES Organization, Source "
                       "INTEGER REFERENCES Account, Name VARCHAR(128) NOT "
                       "NULL, Name_mir VARCHAR(128), ObjVersion INTEGER)"),
        QStringLiteral("CREATE GENERATOR MoneyTransferPlan"),
        QStringLiteral("CREATE TABLE CalendarMoneyTransfer (Id INTEGER NOT NULL "
                       "PRIMARY KEY, CalendarEvent INTEGER NOT "
                       "NULL REFERENCES CalendarEvent ON DELETE CASCADE, "
                       "MoneyTransferPlan INTEGER NOT NULL REFERENCES "
                       "MoneyTransferPlan )"),
        QStringLiteral("CREATE GENERATOR CalendarMoneyTransfer"),
        QStringLiteral("CREATE TABLE CalendarMoneyTransferExecute (Id INTEGER "
                       "NOT NULL PRIMARY KEY, CalendarRemind INTEGER NOT "
                       "NULL REFERENCES CalendarRemind ON DELETE CASCADE, "
                       "MoneyTransfer INTEGER REFERENCES MoneyTransfer ON "
                       "DELETE CASCADE, PlanAmount DOUBLE PRECISION NOT NULL, "
                       "PlanComm INTEGER REFERENCES Commodity, PlanDest "
                       "INTEGER REFERENCES Account, PlanDestAmount DOUBLE "
                       "PRECISION NOT NULL, PlanFeeComm INTEGER REFERENCES "
                       "Commodity, PlanMoneyType INTEGER NOT NULL REFERENCES "
                       "MoneyType, PlanOrganization INTEGER REFERENCES "
                       "Organization, PlanSource INTEGER REFERENCES Account )"),
        QStringLiteral("CREATE GENERATOR CalendarMoneyTransferExecute"),
    });
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_3> UVLDBUpdate1_4_3Registered;
} // namespace
