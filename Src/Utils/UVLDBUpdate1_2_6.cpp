/*
 * Stamps every DBInfo row with the server's current date and time; step 1.2.5 must have added the
 * column before.
 */
#include "UVLDBUpdate1_2_6.h"

#include "UKTranslate.h"

TDBUpdate1_2_6::TDBUpdate1_2_6()
    : TDBUpdateStep(1, 2, 6, true)
{
}

QString TDBUpdate1_2_6::GetDescription()
{
    return KTr("Инициализация даты последнего обновления программы");
}

void TDBUpdate1_2_6::Execute()
{
    RunStepSQL(QStringLiteral("UPDATE DBInfo SET LastUpdated = CAST('now' AS TIMESTAMP)"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_2_6> UVLDBUpdate1_2_6Registered;
} // namespace
