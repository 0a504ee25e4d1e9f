#include "UVLDBUpdate1_4_9.h"

#include "UKTranslate.h"

QStringList RecalcAttrTables()
{
    return {QStringLiteral("UnitType"), QStringLiteral("Commodity")};
}

TDBUpdate1_4_9::TDBUpdate1_4_9()
    : TDBUpdateStep(1, 4, 9, true)
{
}

QString TDBUpdate1_4_9::GetDescription()
{
    return KTr("Выбор поля пересчета при вводе суммы в расходе");
}

void TDBUpdate1_4_9::Execute()
{
    // Added nullable: Firebird 3 refuses ADD ... NOT NULL on a filled table.
    RunForEachTable(QStringLiteral("ALTER TABLE %1 ADD RecalcAttr INTEGER"), RecalcAttrTables());
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_9> UVLDBUpdate1_4_9Registered;
} // namespace
