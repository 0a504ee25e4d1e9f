/*
 * Removes the Id and ObjVersion columns from AccountTotalByDate with one ALTER TABLE statement for
 * each; the rows and their other columns stay as they are.
 */
#include "UVLDBUpdate1_4_16.h"

#include "UKTranslate.h"

TDBUpdate1_4_16::TDBUpdate1_4_16()
    : TDBUpdateStep(1, 4, 16, true)
{
}

QString TDBUpdate1_4_16::GetDescription()
{
    return KTr("Нарастающие итоги по счетам без идентификаторов");
}

void TDBUpdate1_4_16::Execute()
{
    RunStepStatements({QStringLiteral("ALTER TABLE AccountTotalByDate DROP Id"),
                       QStringLiteral("ALTER TABLE AccountTotalByDate DROP ObjVersion")});
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_16> UVLDBUpdate1_4_16Registered;
} // namespace
