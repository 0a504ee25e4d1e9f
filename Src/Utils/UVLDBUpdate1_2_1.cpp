/*
 * Adds the BLOB column DllCode to MoneyTypeRatePlugin. It is nullable, so plug-in rows already
 * present stay valid and hold NULL.
 */
#include "UVLDBUpdate1_2_1.h"

#include "UKTranslate.h"

TDBUpdate1_2_1::TDBUpdate1_2_1()
    : TDBUpdateStep(1, 2, 1, true)
{
}

QString TDBUpdate1_2_1::GetDescription()
{
    return KTr("Поля для хранения плагинов в базе данных");
}

void TDBUpdate1_2_1::Execute()
{
    RunStepSQL(QStringLiteral("ALTER TABLE MoneyTypeRatePlugin ADD DllCode BLOB SUB_TYPE 0 SEGMENT SIZE 8192"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_2_1> UVLDBUpdate1_2_1Registered;
} // namespace
