/*
 * Adds IsClosed with an index of its own to both credit tables, leaving it NULL in existing rows.
 */
#include "UVLDBUpdate1_3_3.h"

#include "UKTranslate.h"

TDBUpdate1_3_3::TDBUpdate1_3_3()
    : TDBUpdateStep(1, 3, 3, true)
{
}

QString TDBUpdate1_3_3::GetDescription()
{
    return KTr("Признак \"Закрыт\" кредита/займа");
}

void TDBUpdate1_3_3::Execute()
{
    // Added nullable: Firebird 3 refuses ADD ... NOT NULL on a filled table.
    for (const char *name : {"Borrowing", "Lending"}) {
        const QString table = QLatin1String(name);
        RunStepSQL(QStringLiteral("ALTER TABLE %1 ADD IsClosed INTEGER").arg(table));
        // Index names are unique across the database, so the table's name is part of each, as in
        // Lending_IsClosed.
        RunStepSQL(QStringLiteral("CREATE INDEX %1_IsClosed ON %1 (IsClosed)").arg(table));
    }
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_3_3> UVLDBUpdate1_3_3Registered;
} // namespace
