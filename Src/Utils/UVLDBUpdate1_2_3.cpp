/*
 * Converts the columns in two phases that share one catalogue query: the patch returned by
 * GetPatchesBefore adds the twins, and Execute then reads the catalogue afresh and treats each
 * twin it finds as one unit of work. The name suffix is the only link between the phases. A column
 * that fails does not stop the others, and the first error is rethrown after the loop.
 */
#include "UVLDBUpdate1_2_3.h"

#include "UKTranslate.h"

#include <exception>

namespace {

// No ordinary column may end in this, since a twin is recognised by its name alone.
const QString TwinSuffix = QStringLiteral("$B");

struct TBlobColumn
{
    QString Table, Column;
    int SubType = 0;
    // Counted from 0, as the catalogue stores it.
    int Position = 0;
};

// Every BLOB column of the program's tables (not of the system's, not of views).
QList<TBlobColumn> BlobColumns()
{
    // The catalogue pads names with blanks; without TRIM neither the suffix test nor Find would
    // match.
    IQueryPtr q = RunStepSQL(
        QStringLiteral("SELECT TRIM(r.RDB$RELATION_NAME), TRIM(r.RDB$FIELD_NAME), COALESCE(f.RDB$FIELD_SUB_TYPE, 0), "
                       "r.RDB$FIELD_POSITION FROM RDB$RELATION_FIELDS r "
                       "INNER JOIN RDB$FIELDS f ON r.RDB$FIELD_SOURCE = f.RDB$FIELD_NAME "
                       "INNER JOIN RDB$RELATIONS t ON t.RDB$RELATION_NAME = r.RDB$RELATION_NAME "
                       "WHERE f.RDB$FIELD_TYPE = 261 AND COALESCE(t.RDB$SYSTEM_FLAG, 0) = 0 AND t.RDB$VIEW_BLR IS NULL "
                       "ORDER BY 1, 2"));
    QList<TBlobColumn> out;
    while (q->Next())
        out << TBlobColumn{q->GetValue(0).AsString(), q->GetValue(1).AsString(), q->GetValue(2).AsInteger(),
                           q->GetValue(3).AsInteger()};
    return out;
}

// The result points into the caller's list and is valid only while that list lives unchanged;
// nullptr means no such column.
const TBlobColumn *Find(const QList<TBlobColumn> &columns, const QString &table, const QString &column)
{
    for (const TBlobColumn &c : columns)
        if (c.Table == table && c.Column == column)
            return &c;
    return nullptr;
}

QString Quoted(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Adds the twins, committed by the runner before the step begins.
class TBlobTwinsPatch : public IDBPatch
{
public:
    QString GetDescription() override { return KTr("Преобразование подтипов BLOB-полей"); }
    bool ErrorsAreFatal() override { return false; }
    void Execute() override
    {
        const QList<TBlobColumn> columns = BlobColumns();
        for (const TBlobColumn &c : columns) {
            // A column DATA of sub-type 1 gains DATA$B; on a second run DATA is skipped because
            // its twin is found.
            if (c.SubType == 0 || c.Column.endsWith(TwinSuffix) || Find(columns, c.Table, c.Column + TwinSuffix))
                continue;
            RunStepSQL(QStringLiteral("ALTER TABLE %1 ADD %2 BLOB SUB_TYPE 0 SEGMENT SIZE 8192")
                           .arg(Quoted(c.Table), Quoted(c.Column + TwinSuffix)));
        }
    }
};

} // namespace

TDBUpdate1_2_3::TDBUpdate1_2_3()
    : TDBUpdateStep(1, 2, 3, false)
{
}

QString TDBUpdate1_2_3::GetDescription()
{
    return KTr("Преобразование подтипов BLOB-полей");
}

TDBPatchList TDBUpdate1_2_3::GetPatchesBefore()
{
    return {std::make_shared<TBlobTwinsPatch>()};
}

void TDBUpdate1_2_3::Execute()
{
    const QList<TBlobColumn> columns = BlobColumns();
    std::exception_ptr firstError;
    for (const TBlobColumn &twin : columns) {
        if (!twin.Column.endsWith(TwinSuffix))
            continue;
        const QString table = Quoted(twin.Table);
        const QString name = twin.Column.chopped(TwinSuffix.size());
        // Null when the table has the twin but no original; then only the rename is left to do.
        const TBlobColumn *old = Find(columns, twin.Table, name);
        // Each column is converted whole or not at all: its DDL is undone with
        // the savepoint rather than committed half done with the step.
        RunStepSQL(QStringLiteral("SAVEPOINT VL_BLOB_TWIN"));
        try {
            if (old) {
                // The order is fixed: the bytes are copied while both columns exist, and the name
                // is free for the twin only after the drop.
                RunStepSQL(QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, Quoted(twin.Column), Quoted(name)));
                RunStepSQL(QStringLiteral("ALTER TABLE %1 DROP %2").arg(table, Quoted(name)));
            }
            RunStepSQL(QStringLiteral("ALTER TABLE %1 ALTER %2 TO %3").arg(table, Quoted(twin.Column), Quoted(name)));
            // POSITION counts from 1, so an original stored at position 2 puts its twin at 3.
            if (old)
                RunStepSQL(QStringLiteral("ALTER TABLE %1 ALTER %2 POSITION %3")
                               .arg(table, Quoted(name))
                               .arg(old->Position + 1));
            RunStepSQL(QStringLiteral("RELEASE SAVEPOINT VL_BLOB_TWIN"));
        } catch (...) {
            if (!firstError)
                firstError = std::current_exception();
            // The rollback restores the original column but keeps the twin, which is older than
            // the savepoint, so the twin needs its own DROP.
            RunStepSQL(QStringLiteral("ROLLBACK TO SAVEPOINT VL_BLOB_TWIN"));
            RunStepSQL(QStringLiteral("ALTER TABLE %1 DROP %2").arg(table, Quoted(twin.Column)));
        }
    }
    if (firstError)
        std::rethrow_exception(firstError);
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_2_3> UVLDBUpdate1_2_3Registered;
} // namespace
