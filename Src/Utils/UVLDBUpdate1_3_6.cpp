/*
 * Writes payment type 0 into all rows of both payment tables, then makes the column mandatory.
 */
#include "UVLDBUpdate1_3_6.h"

#include "UKTranslate.h"

TDBUpdate1_3_6::TDBUpdate1_3_6()
    : TDBUpdateStep(1, 3, 6, true)
{
}

QString TDBUpdate1_3_6::GetDescription()
{
    return KTr("Инициализация типа платежа кредита/займа");
}

void TDBUpdate1_3_6::Execute()
{
    for (const char *name : {"BorrowingPayment", "LendingPayment"}) {
        const QString table = QLatin1String(name);
        // There is no WHERE, since step 1.3.5 left PaymentType NULL in the existing rows and each
        // needs a value.
        RunStepSQL(QStringLiteral("UPDATE %1 SET PaymentType = 0").arg(table));
    }
    for (const char *table : {"BorrowingPayment", "LendingPayment"})
        SetColumnsNotNull(QLatin1String(table), {QStringLiteral("PaymentType")});
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_3_6> UVLDBUpdate1_3_6Registered;
} // namespace
