/*
 * Fills RecalcAttr with 0 in the tables that RecalcAttrTables lists, then makes it mandatory
 * there.
 */
#include "UVLDBUpdate1_4_10.h"

#include "UKTranslate.h"
#include "UVLDBUpdate1_4_9.h"

TDBUpdate1_4_10::TDBUpdate1_4_10()
    : TDBUpdateStep(1, 4, 10, true)
{
}

QString TDBUpdate1_4_10::GetDescription()
{
    return KTr("Инициализации значения поля авто пересчета");
}

void TDBUpdate1_4_10::Execute()
{
    // Both passes use the same list, so each column is filled before NULL is forbidden.
    RunForEachTable(QStringLiteral("UPDATE %1 SET RecalcAttr = 0"), RecalcAttrTables());
    for (const QString &table : RecalcAttrTables())
        SetColumnsNotNull(table, {QStringLiteral("RecalcAttr")});
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_10> UVLDBUpdate1_4_10Registered;
} // namespace
