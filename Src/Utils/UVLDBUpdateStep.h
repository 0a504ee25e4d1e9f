#pragma once
// What the update steps share: the step base and the statements several steps
// run. Steps run inside the runner's transaction through the process-wide
// storage; they walk rows with one open query and prepared statements.
//
// Before 1.5.0 a database has no IdGen: each table draws its ids from its own
// generator. Steps take ids only through NewTableId, which follows the change.

#include "UKStorage.h"
#include "UVLDBUpdate.h"

#include <QString>
#include <QStringList>

class TDBUpdateStep : public IDBUpdate
{
public:
    TDBUpdateStep(int major, int minor, int release, bool fatal);
    TDBVersion GetVersion() override { return m_version; }
    bool ErrorsAreFatal() override { return m_fatal; }

private:
    TDBVersion m_version;
    bool m_fatal;
};

// A statement on the process-wide storage, prepared and not yet executed.
IQueryPtr PrepareStepSQL(const QString &sql);
// A statement executed once with the given parameters (by position); a
// select comes back open on its first row still to be read.
IQueryPtr RunStepSQL(const QString &sql, const TVariantDynArray &params = {});

// Statements run one after the other.
void RunStepStatements(const QStringList &statements);
// The statement run once per table, the table's name standing for "%1".
void RunForEachTable(const QString &sql, const QStringList &tables);

// The next id for a row of the table: of its own generator, or of IdGen once
// there.
qint64 NewTableId(const QString &table);

// True when some row holds Null in the column.
bool ColumnHasNulls(const QString &table, const QString &column);
// Columns added nullable, once filled, become NOT NULL.
void SetColumnsNotNull(const QString &table, const QStringList &columns);

// The text between the first open tag and the close tag after it; empty when
// absent.
QString TextBetween(const QString &data, const QString &open, const QString &close);
// Inserts text right before the first "</Object>"; false when there is none.
bool InsertBeforeObjectEnd(QString &data, const QString &text);
// Inserts text before "</Object>" in the Data of every default-settings item
// of the given name; items without "</Object>" stay as they are.
void InsertIntoDefaultSettingsItems(const QString &name, const QString &text);

// Inserts default-settings items, with ids of their table, through one prepared
// statement.
class TDefaultSettingsItemWriter
{
public:
    TDefaultSettingsItemWriter();
    void Insert(const TVariant &defaultSettings, const QString &name, const QString &data);

private:
    IQueryPtr m_insert;
};

// The id of the row whose Name is the given one regardless of case; Null when
// none.
TVariant FindNamedRow(const QString &table, const QString &name);
// FindNamedRow, else a new row with the name, its mirror and the extra fields.
qint64 FindOrCreateNamedRow(const QString &table, const QString &name, const QStringList &extraFields = {},
                            const TVariantDynArray &extraValues = {});
// A service commodity found or made in the group "Служебные", or at the top
// level when the database has no such group.
qint64 FindOrCreateServiceCommodity(const QString &name);
