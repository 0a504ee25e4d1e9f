/*
 * Gives existing income lines a quantity and a price, then forbids null quantities.
 */
#include "UVLDBUpdate1_4_5.h"

#include "UKTranslate.h"
#include "UVLDBUpdate1_4_4.h"

TDBUpdate1_4_5::TDBUpdate1_4_5()
    : TDBUpdateStep(1, 4, 5, true)
{
}

QString TDBUpdate1_4_5::GetDescription()
{
    return KTr("Инициализация количества и цены в доходах");
}

void TDBUpdate1_4_5::Execute()
{
    // A line with total 250 gets quantity 1 and price 250. Filling precedes NOT NULL, which
    // existing nulls would violate.
    RunForEachTable(QStringLiteral("UPDATE %1 SET Qty = 1, Price = Total"), IncomeLineTables());
    for (const QString &table : IncomeLineTables())
        SetColumnsNotNull(table, {QStringLiteral("Qty")});
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_5> UVLDBUpdate1_4_5Registered;
} // namespace
