/*
 * Declares a step whose Execute issues no SQL, so schema and data pass through version 1.2.0
 * untouched.
 */
#include "UVLDBUpdate1_2_0.h"

#include "UKTranslate.h"

TDBUpdate1_2_0::TDBUpdate1_2_0()
    : TDBUpdateStep(1, 2, 0, false)
{
}

QString TDBUpdate1_2_0::GetDescription()
{
    return KTr("Информационное окно");
}

void TDBUpdate1_2_0::Execute()
{
    // Only the version moves.
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_2_0> UVLDBUpdate1_2_0Registered;
} // namespace
