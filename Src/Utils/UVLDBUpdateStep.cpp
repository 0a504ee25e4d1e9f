/*
 * Carries out the SQL of the update steps and the small edits of the settings text they store.
 * Nearly everything goes through RunStepSQL or PrepareStepSQL: the former for a statement run
 * once, the latter for one run per row with new parameters. Values travel as parameters, while
 * table and column names, which SQL cannot take as such, are spliced in after CheckedName. New
 * rows get their ids from NewTableId, whichever generator the database has at that point.
 */
#include "UVLDBUpdateStep.h"

#include "UKException.h"
#include "UKTranslate.h"

#include <QRegularExpression>

namespace {

// Names spliced into statements are the steps' own constants; anything else
// is a programming error.
const QString &CheckedName(const QString &name)
{
    // A letter first, then letters, digits, underscores or dollar signs: CommPrice passes, while a
    // name with a space or a quote inside raises an error.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    if (!identifier.match(name).hasMatch())
        RaiseKernelError(QStringLiteral("Update step: \"%1\" is not a table or column name").arg(name));
    // This is the caller's own string, so the reference is valid only as long as the argument
    // lives.
    return name;
}

} // namespace

TDBUpdateStep::TDBUpdateStep(int major, int minor, int release, bool fatal)
    : m_fatal(fatal)
{
    MakeVersion(m_version, major, minor, release);
}

IQueryPtr PrepareStepSQL(const QString &sql)
{
    return GetStorage()->CreateQuery(sql);
}

// Parameters are copied before Execute, in the order in which the statement names them. Statements
// without a result may drop the returned query.
IQueryPtr RunStepSQL(const QString &sql, const TVariantDynArray &params)
{
    IQueryPtr q = PrepareStepSQL(sql);
    CopyQueryParams(*q, params);
    q->Execute();
    return q;
}

// The order of the list counts: 1.5.0, for one, must create IdGen before restarting it.
void RunStepStatements(const QStringList &statements)
{
    for (const QString &sql : statements)
        RunStepSQL(sql);
}

void RunForEachTable(const QString &sql, const QStringList &tables)
{
    for (const QString &table : tables)
        RunStepSQL(sql.arg(CheckedName(table)));
}

// Looks for IdGen on every call, so the answer is right on both sides of step 1.5.0. The name is
// compared in capitals because Firebird stores unquoted names that way.
qint64 NewTableId(const QString &table)
{
    // From 1.5.0 on every table draws from IdGen and its own generator is gone.
    const bool shared = RunStepSQL(QStringLiteral("SELECT 1 FROM RDB$GENERATORS WHERE "
                                                  "RDB$GENERATOR_NAME = 'IDGEN'"))
                            ->Next();
    // A step of 1 advances the generator and returns the new value. Generators stand outside
    // transactions, so a rollback leaves a gap rather than giving the id out again.
    IQueryPtr q = RunStepSQL(QStringLiteral("SELECT GEN_ID(%1, 1) FROM RDB$DATABASE")
                                 .arg(shared ? QStringLiteral("IdGen") : CheckedName(table)));
    if (!q->Next())
        RaiseKernelError(QStringLiteral("NewTableId: the generator gave no value"));
    return q->GetValue(0).AsInt64();
}

bool ColumnHasNulls(const QString &table, const QString &column)
{
    // FIRST 1 ends the search at the first Null; whether a row came back is the whole answer.
    IQueryPtr q = RunStepSQL(
        QStringLiteral("SELECT FIRST 1 1 FROM %1 WHERE %2 IS NULL").arg(CheckedName(table), CheckedName(column)));
    return q->Next();
}

// Firebird checks the rows already stored, so a Null left in a column makes its statement fail.
void SetColumnsNotNull(const QString &table, const QStringList &columns)
{
    for (const QString &column : columns)
        RunStepSQL(QStringLiteral("ALTER TABLE %1 ALTER %2 SET NOT NULL").arg(CheckedName(table), CheckedName(column)));
}

// The close tag is sought only after the open one. In "a<x>12</x>" the open tag stands at 1, the
// text starts at 4 and the close tag is at 6, which gives "12". An empty result may also mean that
// nothing stands between the tags.
QString TextBetween(const QString &data, const QString &open, const QString &close)
{
    const qsizetype from = data.indexOf(open);
    if (from < 0)
        return {};
    const qsizetype start = from + open.size();
    const qsizetype to = data.indexOf(close, start);
    return to < 0 ? QString() : data.mid(start, to - start);
}

bool InsertBeforeObjectEnd(QString &data, const QString &text)
{
    const qsizetype at = data.indexOf(QStringLiteral("</Object>"));
    if (at < 0)
        return false;
    data.insert(at, text);
    return true;
}

// Does not check whether the text is there already, so a second run inserts it again.
void InsertIntoDefaultSettingsItems(const QString &name, const QString &text)
{
    IQueryPtr rows = RunStepSQL(QStringLiteral("SELECT Id, Data FROM DefaultSettingsItem WHERE Name = :Name"), {name});
    IQueryPtr update = PrepareStepSQL(QStringLiteral("UPDATE DefaultSettingsItem SET Data = :Data WHERE Id = :Id"));
    while (rows->Next()) {
        QString data = rows->GetValue(1).AsString();
        if (!InsertBeforeObjectEnd(data, text))
            continue;
        update->SetParamValueByName(QStringLiteral("Data"), data);
        update->SetParamValueByName(QStringLiteral("Id"), rows->GetValue(0));
        update->Execute();
    }
}

TDefaultSettingsItemWriter::TDefaultSettingsItemWriter()
    : m_insert(PrepareStepSQL(QStringLiteral("INSERT INTO DefaultSettingsItem (Id, Name, Data, DefaultSettings) "
                                             "VALUES (:Id, :Name, :Data, :DefaultSettings)")))
{
}

// Sets all four parameters on each call, so no value of the row before carries over in the shared
// statement.
void TDefaultSettingsItemWriter::Insert(const TVariant &defaultSettings, const QString &name, const QString &data)
{
    m_insert->SetParamValueByName(QStringLiteral("Id"), NewTableId(QStringLiteral("DefaultSettingsItem")));
    m_insert->SetParamValueByName(QStringLiteral("Name"), name);
    m_insert->SetParamValueByName(QStringLiteral("Data"), data);
    m_insert->SetParamValueByName(QStringLiteral("DefaultSettings"), defaultSettings);
    m_insert->Execute();
}

// Name_Mir holds the name in capitals, so the table needs that column. Should several rows match,
// the one returned is left to the database, as no order is asked for.
TVariant FindNamedRow(const QString &table, const QString &name)
{
    IQueryPtr q =
        RunStepSQL(QStringLiteral("SELECT Id FROM %1 WHERE Name_Mir = UPPER(:Name)").arg(CheckedName(table)), {name});
    return q->Next() ? q->GetValue(0) : TVariant::Null();
}

// A row found by name is returned as it is; the extra values go only into a new row.
qint64 FindOrCreateNamedRow(const QString &table, const QString &name, const QStringList &extraFields,
                            const TVariantDynArray &extraValues)
{
    if (extraFields.size() != extraValues.size())
        RaiseKernelError(QStringLiteral("FindOrCreateNamedRow: fields and values differ in number"));
    const TVariant found = FindNamedRow(table, name);
    if (!found.IsNull())
        return found.AsInt64();

    QStringList fields, values;
    // Each extra field serves as both column and parameter name: Parent adds "Parent" to the
    // columns and ":Parent" to the values.
    for (const QString &f : extraFields) {
        fields << CheckedName(f);
        values << QLatin1Char(':') + f;
    }
    fields << QStringLiteral("Id") << QStringLiteral("Name") << QStringLiteral("Name_mir");
    values << QStringLiteral(":Id") << QStringLiteral(":Name") << QStringLiteral("UPPER(:Name)");
    IQueryPtr insert = PrepareStepSQL(
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(CheckedName(table), fields.join(QStringLiteral(", ")), values.join(QStringLiteral(", "))));
    // The id is drawn only after the search has failed, so finding a row uses up none.
    const qint64 id = NewTableId(table);
    for (int i = 0; i < extraFields.size(); ++i)
        insert->SetParamValueByName(extraFields.at(i), extraValues.at(i));
    insert->SetParamValueByName(QStringLiteral("Id"), id);
    insert->SetParamValueByName(QStringLiteral("Name"), name);
    insert->Execute();
    return id;
}

// A commodity that already bears the name is taken wherever it stands and is not moved into the
// group.
qint64 FindOrCreateServiceCommodity(const QString &name)
{
    // Without the group the commodity stands at the top level rather than
    // failing on an empty parent.
    const TVariant group = FindNamedRow(QStringLiteral("CommGroup"), KTr("Служебные"));
    return FindOrCreateNamedRow(QStringLiteral("Commodity"), name, {QStringLiteral("Parent")}, {group});
}
