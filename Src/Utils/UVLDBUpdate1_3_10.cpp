/*
 * Sets LockAutoCalcPayment to 0 in all borrowings and lendings, then makes the column mandatory;
 * step 1.3.9 must have added it.
 */
#include "UVLDBUpdate1_3_10.h"

#include "UKTranslate.h"

TDBUpdate1_3_10::TDBUpdate1_3_10()
    : TDBUpdateStep(1, 3, 10, true)
{
}

QString TDBUpdate1_3_10::GetDescription()
{
    return KTr("Инициализация блокировки автоматического пересчета размера платежа");
}

void TDBUpdate1_3_10::Execute()
{
    for (const char *name : {"Borrowing", "Lending"}) {
        const QString table = QLatin1String(name);
        RunStepSQL(QStringLiteral("UPDATE %1 SET LockAutoCalcPayment = 0").arg(table));
    }
    // A second loop, so both tables are filled before either column's null flag changes.
    for (const char *table : {"Borrowing", "Lending"})
        SetColumnsNotNull(QLatin1String(table), {QStringLiteral("LockAutoCalcPayment")});
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_3_10> UVLDBUpdate1_3_10Registered;
} // namespace
