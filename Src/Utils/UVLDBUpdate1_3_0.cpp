/*
 * Builds the same structure twice from one set of SQL templates, for Borrowing and for Lending: a
 * credit table with two indexes, its payment table, and a generator for each table. Two budget
 * flags follow. A credit table must exist before its payment table, whose foreign key points to
 * it. Editing a template changes both kinds of credit alike.
 */
#include "UVLDBUpdate1_3_0.h"

#include "UKTranslate.h"

TDBUpdate1_3_0::TDBUpdate1_3_0()
    : TDBUpdateStep(1, 3, 0, true)
{
}

QString TDBUpdate1_3_0::GetDescription()
{
    return KTr("Кредиты и займы");
}

void TDBUpdate1_3_0::Execute()
{
    // The name is also the prefix of the dependent objects: Lending gives Lending_NAME,
    // Lending_BALANCE and LendingPayment.
    for (const char *name : {"Borrowing", "Lending"}) {
        const QString table = QLatin1String(name);
        RunStepSQL(QStringLiteral(
                       "CREATE TABLE %1 (Id INTEGER NOT NULL PRIMARY KEY, Account INTEGER NOT NULL REFERENCES Account, "
                       "AutoBuildPayments INTEGER NOT NULL, Balance DOUBLE PRECISION NOT NULL, CloseDate DATE, "
                       "Comm INTEGER NOT NULL REFERENCES Commodity, CreditDate DATE NOT NULL, "
                       "CreditSum DOUBLE PRECISION NOT NULL, InterestRate DOUBLE PRECISION, InterestType INTEGER, "
                       "MoneyType INTEGER NOT NULL REFERENCES MoneyType, Name VARCHAR(128) NOT NULL, "
                       "Name_mir VARCHAR(128), Organization INTEGER NOT NULL REFERENCES Organization, "
                       "PaymentBaseSum DOUBLE PRECISION, PaymentCount INTEGER, PaymentsState INTEGER NOT NULL, "
                       "Periodicity INTEGER NOT NULL, PeriodicityDays INTEGER, Remarks VARCHAR(512), "
                       "UserVL INTEGER NOT NULL REFERENCES UserVL, ObjVersion INTEGER)")
                       .arg(table));
        // Uniqueness rests on Name_mir, not on Name; rows where it is NULL do not collide.
        RunStepSQL(QStringLiteral("CREATE UNIQUE INDEX %1_NAME ON %1 (Name_mir)").arg(table));
        RunStepSQL(QStringLiteral("CREATE INDEX %1_BALANCE ON %1 (Balance)").arg(table));
        // Generators have a namespace apart from tables, so this one can bear the table's name.
        RunStepSQL(QStringLiteral("CREATE GENERATOR %1").arg(table));
        // Deleting a credit deletes its payments through Credit. The other references have no
        // delete rule, so an account or commodity that a payment uses cannot be deleted.
        RunStepSQL(QStringLiteral(
                       "CREATE TABLE %1Payment (Id INTEGER NOT NULL PRIMARY KEY, Account INTEGER REFERENCES Account, "
                       "CalendarLabel INTEGER REFERENCES CalendarLabel, "
                       "Credit INTEGER NOT NULL REFERENCES %1 ON DELETE CASCADE, Generated INTEGER NOT NULL, "
                       "HiddenInCalendar INTEGER NOT NULL, Indx INTEGER NOT NULL, Interest DOUBLE PRECISION NOT NULL, "
                       "InterestComm INTEGER REFERENCES Commodity, PaymentDate DATE NOT NULL, "
                       "Principal DOUBLE PRECISION NOT NULL, PrincipalComm INTEGER REFERENCES Commodity, "
                       "Remarks VARCHAR(512), Status INTEGER NOT NULL, TotalPaid DOUBLE PRECISION, "
                       "UserVL INTEGER REFERENCES UserVL)")
                       .arg(table));
        RunStepSQL(QStringLiteral("CREATE GENERATOR %1Payment").arg(table));
    }
    // Added nullable: Firebird 3 refuses ADD ... NOT NULL on a filled table.
    RunStepSQL(QStringLiteral("ALTER TABLE Budget ADD IncludeCreditPrincipal INTEGER"));
    RunStepSQL(QStringLiteral("ALTER TABLE Budget ADD IncludeCreditInterest INTEGER"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_3_0> UVLDBUpdate1_3_0Registered;
} // namespace
