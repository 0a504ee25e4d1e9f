/*
 * Adds empty Qty and Price columns to the income line tables. Step 1.4.5 takes its tables from the
 * same IncomeLineTables list, so both steps cover the same ones.
 */
#include "UVLDBUpdate1_4_4.h"

#include "UKTranslate.h"

QStringList IncomeLineTables()
{
    return {QStringLiteral("IncomeItem"), QStringLiteral("IncomePlanItem"),
            QStringLiteral("CalendarIncomeExecuteItem")};
}

TDBUpdate1_4_4::TDBUpdate1_4_4()
    : TDBUpdateStep(1, 4, 4, true)
{
}

QString TDBUpdate1_4_4::GetDescription()
{
    return KTr("Количественный учет в доходах");
}

void TDBUpdate1_4_4::Execute()
{
    // Qty is added nullable: Firebird 3 refuses ADD ... NOT NULL on a filled
    // table.
    for (const QString &table : IncomeLineTables()) {
        RunStepSQL(QStringLiteral("ALTER TABLE %1 ADD Qty DOUBLE PRECISION").arg(table));
        // Price remains nullable for good as far as these two steps go: 1.4.5 tightens Qty alone.
        RunStepSQL(QStringLiteral("ALTER TABLE %1 ADD Price DOUBLE PRECISION").arg(table));
    }
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_4> UVLDBUpdate1_4_4Registered;
} // namespace
