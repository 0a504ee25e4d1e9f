/*
 * Adds an optional Remarks column of up to 512 characters to Commodity; rows already there have
 * null in it.
 */
#include "UVLDBUpdate1_4_2.h"

#include "UKTranslate.h"

TDBUpdate1_4_2::TDBUpdate1_4_2()
    : TDBUpdateStep(1, 4, 2, true)
{
}

QString TDBUpdate1_4_2::GetDescription()
{
    return KTr("Поле \"Примечание\" в статьях");
}

void TDBUpdate1_4_2::Execute()
{
    RunStepSQL(QStringLiteral("ALTER TABLE Commodity ADD Remarks VARCHAR(512)"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_2> UVLDBUpdate1_4_2Registered;
} // namespace
