/*
 * Replaces the UNQ_COMMPRICE constraint on CommPrice with a unique index over Comm, TradePlace and
 * MoneyType.
 */
#include "UVLDBUpdate1_0_8.h"

#include "UKTranslate.h"

TDBUpdate1_0_8::TDBUpdate1_0_8()
    : TDBUpdateStep(1, 0, 8, true)
{
}

QString TDBUpdate1_0_8::GetDescription()
{
    return KTr("Уникальный индекс на цены");
}

void TDBUpdate1_0_8::Execute()
{
    // The constraint has to go first, because the index takes over its name.
    RunStepSQL(QStringLiteral("ALTER TABLE CommPrice DROP CONSTRAINT UNQ_COMMPRICE"));
    RunStepSQL(QStringLiteral("CREATE UNIQUE INDEX UNQ_COMMPRICE ON CommPrice (Comm, TradePlace, MoneyType)"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_0_8> UVLDBUpdate1_0_8Registered;
} // namespace
