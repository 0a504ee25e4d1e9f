/*
 * Finds a foreign key in Firebird's system tables and re-creates it under its old name with
 * cascading update and delete. The step applies this to the link from executed transfers to their
 * calendar reminder.
 */
#include "UVLDBUpdate1_4_22.h"

#include "UKTranslate.h"

void MakeForeignKeyCascade(const QString &table, const QString &refTable, const QString &column)
{
    // Here relc1 is the foreign key with its index, relc2 the key it refers to, and iseg the
    // indexed column. Names are upper-cased because Firebird stores unquoted names that way.
    IQueryPtr q = RunStepSQL(QStringLiteral("SELECT refc.rdb$constraint_name FROM rdb$ref_constraints refc INNER "
                                            "JOIN "
                                            "rdb$relation_constraints relc1 ON refc.rdb$constraint_name = "
                                            "relc1.rdb$constraint_name INNER "
                                            "JOIN rdb$relation_constraints relc2 ON refc.rdb$const_name_uq = "
                                            "relc2.rdb$constraint_name "
                                            "INNER JOIN rdb$index_segments iseg ON relc1.rdb$index_name = "
                                            "iseg.rdb$index_name WHERE "
                                            "relc1.rdb$relation_name = '%1' AND relc2.rdb$relation_name = '%2' "
                                            "AND iseg.rdb$field_name = "
                                            "'%3'")
                                 .arg(table.toUpper(), refTable.toUpper(), column.toUpper()));
    // Without such a key nothing is changed; of several matches the first is taken.
    if (!q->Next())
        return;
    // As read, trailing blanks included: they end the unquoted name.
    const QString constraint = q->GetValue(0).AsString();
    // Ends the system table query before the table is altered.
    q.reset();
    // The drop comes first, since the new constraint takes the same name. The new key covers just
    // the given column and refers to ID.
    RunStepSQL(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(table, constraint));
    RunStepSQL(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %4 FOREIGN KEY (%3) "
                              "REFERENCES %2(ID) ON UPDATE CASCADE "
                              "ON DELETE CASCADE USING INDEX %4")
                   .arg(table, refTable, column, constraint));
}

TDBUpdate1_4_22::TDBUpdate1_4_22()
    : TDBUpdateStep(1, 4, 22, true)
{
}

QString TDBUpdate1_4_22::GetDescription()
{
    return KTr("Удаление планируемых переводов");
}

void TDBUpdate1_4_22::Execute()
{
    MakeForeignKeyCascade(QStringLiteral("CALENDARMONEYTRANSFEREXECUTE"), QStringLiteral("CALENDARREMIND"),
                          QStringLiteral("CALENDARREMIND"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_22> UVLDBUpdate1_4_22Registered;
} // namespace
