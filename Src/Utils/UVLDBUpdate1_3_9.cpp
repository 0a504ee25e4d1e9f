#include "UVLDBUpdate1_3_9.h"

#include "UKTranslate.h"

TDBUpdate1_3_9::TDBUpdate1_3_9()
    : TDBUpdateStep(1, 3, 9, true)
{
}

QString TDBUpdate1_3_9::GetDescription()
{
    return KTr("База начисления процентов кредита/займа");
}

void TDBUpdate1_3_9::Execute()
{
    // Added nullable: Firebird 3 refuses ADD ... NOT NULL on a filled table.
    for (const char *name : {"Borrowing", "Lending"}) {
        const QString table = QLatin1String(name);
        RunStepSQL(QStringLiteral("ALTER TABLE %1 ADD LockAutoCalcPayment INTEGER").arg(table));
    }
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_3_9> UVLDBUpdate1_3_9Registered;
} // namespace
