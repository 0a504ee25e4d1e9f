#include "UVLDBUpdate1_3_5.h"

#include "UKTranslate.h"

TDBUpdate1_3_5::TDBUpdate1_3_5()
    : TDBUpdateStep(1, 3, 5, true)
{
}

QString TDBUpdate1_3_5::GetDescription()
{
    return KTr("Увеличение долга кредита/займа");
}

void TDBUpdate1_3_5::Execute()
{
    // PaymentType is added nullable (filled and made NOT NULL by 1.3.6); system
    // tables are read-only in Firebird 3, so the null flags change by DDL.
    for (const char *name : {"BorrowingPayment", "LendingPayment"}) {
        const QString table = QLatin1String(name);
        RunStepSQL(QStringLiteral("ALTER TABLE %1 ADD PaymentType INTEGER").arg(table));
        RunStepSQL(QStringLiteral("ALTER TABLE %1 ADD Increase DOUBLE PRECISION").arg(table));
        RunStepSQL(QStringLiteral("ALTER TABLE %1 ADD IncreaseComm INTEGER REFERENCES Commodity").arg(table));
        RunStepSQL(QStringLiteral("ALTER TABLE %1 ALTER Principal DROP NOT NULL").arg(table));
        RunStepSQL(QStringLiteral("ALTER TABLE %1 ALTER Interest DROP NOT NULL").arg(table));
    }
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_3_5> UVLDBUpdate1_3_5Registered;
} // namespace
