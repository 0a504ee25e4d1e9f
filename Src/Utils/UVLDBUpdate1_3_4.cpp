/*
 * Derives IsClosed from each credit's balance and payments, then makes the column mandatory.
 */
#include "UVLDBUpdate1_3_4.h"

#include "UKTranslate.h"

TDBUpdate1_3_4::TDBUpdate1_3_4()
    : TDBUpdateStep(1, 3, 4, true)
{
}

QString TDBUpdate1_3_4::GetDescription()
{
    return KTr("Инициализация признака \"Закрыт\" кредита/займа");
}

void TDBUpdate1_3_4::Execute()
{
    for (const char *name : {"Borrowing", "Lending"}) {
        const QString table = QLatin1String(name);
        // Balance 0 with a payment of Status 0 gives 0, and without one gives -1. The comparison
        // is exact, so a balance of 0.001 gives 0 as well.
        RunStepSQL(QStringLiteral("UPDATE %1 c SET c.IsClosed = CASE WHEN Balance <> 0.0 OR EXISTS (SELECT NULL FROM "
                                  "%1Payment WHERE Credit = c.Id AND Status = 0) THEN 0 ELSE -1 END")
                       .arg(table));
    }
    for (const char *table : {"Borrowing", "Lending"})
        SetColumnsNotNull(QLatin1String(table), {QStringLiteral("IsClosed")});
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_3_4> UVLDBUpdate1_3_4Registered;
} // namespace
