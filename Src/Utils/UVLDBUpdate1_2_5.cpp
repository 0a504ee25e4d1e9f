/*
 * Adds one nullable timestamp to DBInfo, so existing rows hold NULL there until step 1.2.6 fills
 * them.
 */
#include "UVLDBUpdate1_2_5.h"

#include "UKTranslate.h"

TDBUpdate1_2_5::TDBUpdate1_2_5()
    : TDBUpdateStep(1, 2, 5, true)
{
}

QString TDBUpdate1_2_5::GetDescription()
{
    return KTr("Автоматическая проверка обновлений программы");
}

void TDBUpdate1_2_5::Execute()
{
    RunStepSQL(QStringLiteral("ALTER TABLE DBInfo ADD LastUpdated TIMESTAMP"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_2_5> UVLDBUpdate1_2_5Registered;
} // namespace
