/*
 * Gives foreign keys ON UPDATE CASCADE while keeping their names, columns and delete rules. A
 * catalogue query collects the keys whose update rule is NO ACTION or RESTRICT; then each is
 * dropped and added again, because a key's rules cannot be altered in place. Keys that already
 * cascade are not selected, so converted ones are left alone on another run.
 */
#include "UVLDBUpdate1_4_11.h"

#include "UKTranslate.h"

#include <vector>

namespace {

// The delete rule a re-created key keeps: blanks trimmed, RESTRICT as NO
// ACTION.
QString KeptDeleteRule(const QString &deleteRule)
{
    // Firebird's DDL has no RESTRICT keyword for this clause, though its catalogue stores that
    // word; CASCADE or SET NULL pass through unchanged.
    const QString rule = deleteRule.trimmed();
    return rule.compare(QLatin1String("RESTRICT"), Qt::CaseInsensitive) == 0 ? QStringLiteral("NO ACTION") : rule;
}

} // namespace

TDBUpdate1_4_11::TDBUpdate1_4_11()
    : TDBUpdateStep(1, 4, 11, false)
{
}

QString TDBUpdate1_4_11::GetDescription()
{
    return KTr("Обновление внешних ключей");
}

void TDBUpdate1_4_11::Execute()
{
    struct TForeignKey
    {
        // Rel and Fld are the referring table and column, RefRel the table referred to.
        QString Rel, Constr, Fld, DelRule, RefRel;
    };
    // Metadata rows, read before the first change: the statements below rewrite
    // the very system tables the cursor would walk.
    std::vector<TForeignKey> keys;
    // RDB$CONST_NAME_UQ leads from a key to the primary or unique constraint it refers to, and so
    // to that table. The segment join gives one row per key column, so a row stands for a whole
    // key only when the key has one column.
    IQueryPtr q = RunStepSQL(QStringLiteral("SELECT\r\nc.RDB$RELATION_NAME Rel, c.RDB$CONSTRAINT_NAME Constr, "
                                            "s.RDB$FIELD_NAME Fld, r.RDB$DELETE_RULE "
                                            "DelRule, c2.RDB$RELATION_NAME RefRel\r\nFROM RDB$RELATION_CONSTRAINTS "
                                            "c\r\nINNER JOIN RDB$INDEX_SEGMENTS s ON "
                                            "c.RDB$INDEX_NAME = s.RDB$INDEX_NAME\r\nINNER JOIN RDB$REF_CONSTRAINTS r "
                                            "ON c.RDB$CONSTRAINT_NAME = "
                                            "r.RDB$CONSTRAINT_NAME\r\nINNER JOIN RDB$RELATION_CONSTRAINTS c2 ON "
                                            "r.RDB$CONST_NAME_UQ = "
                                            "c2.RDB$CONSTRAINT_NAME\r\nWHERE c.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' "
                                            "AND r.RDB$UPDATE_RULE IN ('NO ACTION', "
                                            "'RESTRICT')"));
    while (q->Next())
        keys.push_back({q->GetValue(0).AsString(), q->GetValue(1).AsString(), q->GetValue(2).AsString(),
                        q->GetValue(3).AsString(), q->GetValue(4).AsString()});
    q.reset();

    // Names as read, trailing blanks included: the blanks end an unquoted name.
    for (const TForeignKey &k : keys) {
        // The drop must precede the ADD, which reuses the constraint's name.
        RunStepSQL(QStringLiteral("ALTER TABLE %1 DROP CONSTRAINT %2").arg(k.Rel, k.Constr));
        RunStepSQL(QStringLiteral("ALTER TABLE %1 ADD CONSTRAINT %2\r\nFOREIGN KEY (%3) "
                                  "REFERENCES %4(Id)\r\n"
                                  "ON UPDATE CASCADE ON DELETE %5")
                       .arg(k.Rel, k.Constr, k.Fld, k.RefRel, KeptDeleteRule(k.DelRule)));
    }
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_11> UVLDBUpdate1_4_11Registered;
} // namespace
