/*
 * Replaces the name indexes of both plan tables with non-unique ones, which still serve lookups by
 * Name_Mir.
 */
#include "UVLDBUpdate1_2_8.h"

#include "UKTranslate.h"

TDBUpdate1_2_8::TDBUpdate1_2_8()
    : TDBUpdateStep(1, 2, 8, true)
{
}

QString TDBUpdate1_2_8::GetDescription()
{
    return KTr("Возможность создания шаблонов доходов/расходов с одинаковыми именами");
}

void TDBUpdate1_2_8::Execute()
{
    const char *const plans[][2] = {{"IncomePlan_Name", "IncomePlan"}, {"ExpensePlan_Name", "ExpensePlan"}};
    for (const auto &p : plans) {
        // Uniqueness cannot be altered in place, so the index is dropped and created again under
        // its name.
        RunStepSQL(QStringLiteral("DROP INDEX %1").arg(QLatin1String(p[0])));
        RunStepSQL(QStringLiteral("CREATE INDEX %1 ON %2 (Name_Mir)").arg(QLatin1String(p[0]), QLatin1String(p[1])));
    }
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_2_8> UVLDBUpdate1_2_8Registered;
} // namespace
