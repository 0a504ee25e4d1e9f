/*
 * Fills InterestBase with 1, recomputes PaymentBaseSum for some credits, and last makes
 * InterestBase mandatory.
 */
#include "UVLDBUpdate1_3_8.h"

#include "UKTranslate.h"

TDBUpdate1_3_8::TDBUpdate1_3_8()
    : TDBUpdateStep(1, 3, 8, true)
{
}

QString TDBUpdate1_3_8::GetDescription()
{
    return KTr("Инициализация базы начисления процентов кредита/займа");
}

void TDBUpdate1_3_8::Execute()
{
    for (const char *name : {"Borrowing", "Lending"}) {
        const QString table = QLatin1String(name);
        RunStepSQL(QStringLiteral("UPDATE %1 SET InterestBase = 1").arg(table));
        // A CreditSum of 1000 over 3 payments gives 333.33. The last condition keeps out zero and
        // NULL counts; credits outside the filter keep their old PaymentBaseSum.
        RunStepSQL(QStringLiteral("UPDATE %1 SET PaymentBaseSum = ROUND(CreditSum / PaymentCount, "
                                  "2) WHERE AutoBuildPayments <> 0 AND InterestType = 1 AND PaymentCount > 0")
                       .arg(table));
    }
    for (const char *table : {"Borrowing", "Lending"})
        SetColumnsNotNull(QLatin1String(table), {QStringLiteral("InterestBase")});
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_3_8> UVLDBUpdate1_3_8Registered;
} // namespace
