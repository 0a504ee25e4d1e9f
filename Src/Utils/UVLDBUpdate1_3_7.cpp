#include "UVLDBUpdate1_3_7.h"

#include "UKTranslate.h"

TDBUpdate1_3_7::TDBUpdate1_3_7()
    : TDBUpdateStep(1, 3, 7, true)
{
}

QString TDBUpdate1_3_7::GetDescription()
{
    return KTr("База начисления процентов кредита/займа");
}

void TDBUpdate1_3_7::Execute()
{
    // Added nullable: Firebird 3 refuses ADD ... NOT NULL on a filled table.
    for (const char *name : {"Borrowing", "Lending"}) {
        const QString table = QLatin1String(name);
        RunStepSQL(QStringLiteral("ALTER TABLE %1 ADD InterestBase INTEGER").arg(table));
    }
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_3_7> UVLDBUpdate1_3_7Registered;
} // namespace
