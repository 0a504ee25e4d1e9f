/*
 * Replaces the code RUR with RUB in MoneyType through one UPDATE; rows with other codes, and
 * databases without RUR, stay unchanged.
 */
#include "UVLDBUpdate1_0_6.h"

#include "UKTranslate.h"

TDBUpdate1_0_6::TDBUpdate1_0_6()
    : TDBUpdateStep(1, 0, 6, true)
{
}

QString TDBUpdate1_0_6::GetDescription()
{
    return KTr("Смена кода рубля с RUR на RUB");
}

void TDBUpdate1_0_6::Execute()
{
    RunStepSQL(QStringLiteral("UPDATE MoneyType SET Code = 'RUB' WHERE Code = 'RUR'"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_0_6> UVLDBUpdate1_0_6Registered;
} // namespace
