/*
 * Empties the price table and fills it again, with missing prices counted as 0.
 */
#include "UVLDBUpdate1_5_5.h"

#include "UKTranslate.h"
#include "UVLDBUpdate1_5_4.h"

TDBUpdate1_5_5::TDBUpdate1_5_5()
    : TDBUpdateStep(1, 5, 5, true)
{
}

QString TDBUpdate1_5_5::GetDescription()
{
    return KTr("Пересчет цен статей");
}

void TDBUpdate1_5_5::Execute()
{
    // CommPrice has no unique key, so rows left here would stand beside the new ones.
    RunStepSQL(QStringLiteral("DELETE FROM CommPrice"));
    FillCommPrices(true);
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_5_5> UVLDBUpdate1_5_5Registered;
} // namespace
