/*
 * Switches both credit flags on in every existing budget, then forbids NULL in them.
 */
#include "UVLDBUpdate1_3_1.h"

#include "UKTranslate.h"

TDBUpdate1_3_1::TDBUpdate1_3_1()
    : TDBUpdateStep(1, 3, 1, false)
{
}

QString TDBUpdate1_3_1::GetDescription()
{
    return KTr("Включение кредитов и займов в бюджет");
}

void TDBUpdate1_3_1::Execute()
{
    // Comes first because step 1.3.0 left the columns NULL in existing rows, which NOT NULL does
    // not allow.
    RunStepSQL(QStringLiteral("UPDATE Budget SET IncludeCreditPrincipal = 1, IncludeCreditInterest = 1"));
    SetColumnsNotNull(QStringLiteral("Budget"),
                      {QStringLiteral("IncludeCreditPrincipal"), QStringLiteral("IncludeCreditInterest")});
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_3_1> UVLDBUpdate1_3_1Registered;
} // namespace
