/*
 * Shrinks stored group selections: wherever all leaves below a group are selected, the group's own
 * id replaces them. Execute loads the CommGroup tree once and passes it to RewriteSelections for
 * two tables. That function parses each settings text, runs the value at one path through
 * TCommGroups::Rewrite and writes the row back.
 */
#include "UVLDBUpdate1_0_2.h"

#include "UKException.h"
#include "UKMemoryXMLStorage.h"
#include "UKQueryWorks.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

namespace {

// Rewrites the selection at the value path in every settings text of the four
// dialogs kept in the table; every selected row is written, changed or not.
void RewriteSelections(const TCommGroups &groups, const QString &table, const QString &column, const QString &keyColumn,
                       const QString &valuePath)
{
    // The ids are quoted and pasted into the IN list as literals, so they must stay constants
    // without apostrophes.
    QStringList dialogs;
    for (const char *id : {"IncomeExpenseByCommReportDlg", "IncomeExpenseByOrganizationReportDlg",
                           "IncomeExpenseByUserVLReportDlg", "IncomeExpenseDynamicsReportDlg"})
        dialogs << QLatin1Char('\'') + QLatin1String(id) + QLatin1Char('\'');
    IQueryPtr rows = RunStepSQL(QStringLiteral("SELECT Id, %1 FROM %2 WHERE %3 IN (%4)")
                                    .arg(column, table, keyColumn, dialogs.join(QLatin1Char(','))));
    // The parameter is named after the column, which is why the loop binds it through the column
    // variable.
    IQueryPtr update = PrepareStepSQL(QStringLiteral("UPDATE %1 SET %2 = :%2 WHERE Id = :Id").arg(table, column));
    while (rows->Next()) {
        const QString text = rows->GetValue(1).AsString();
        TMemoryXMLStorage xml;
        // An empty text is no error: parsing is skipped and the row is still written. Any other
        // text that does not load raises, naming the table and row.
        if (!text.isEmpty() && !xml.LoadFromText(text))
            RaiseKernelErrorFmt(KTr("Настройки (%0:s, Id = %1:s) не читаются как XML"),
                                {table, rows->GetValue(0).AsString()});
        xml.SetRootNodeName(QStringLiteral("Object"));
        xml.WriteString(valuePath, groups.Rewrite(xml.ReadString(valuePath)));
        update->SetParamValueByName(column, xml.AsText());
        update->SetParamValueByName(QStringLiteral("Id"), rows->GetValue(0));
        update->Execute();
    }
}

} // namespace

// ------------------------------------------------------------------ TCommGroups

QString TCommGroups::RootKey()
{
    return QStringLiteral("{5A01E08C-5966-4FF6-B3BE-6CE4201A974D}");
}

TCommGroups::TCommGroups()
{
    auto text = std::make_shared<TSelectQueryText>(QStringLiteral("CommGroup"));
    text->SetFields(QStringLiteral("Id, Parent"));
    IQueryPtr q = GetStorage()->CreateQuery(text);
    q->Execute();
    while (q->Next()) {
        const QString parent = q->GetValue(1).AsString();
        // Groups with an empty parent are filed under RootKey(), so Visit can walk the whole
        // forest from one key.
        m_children[parent.isEmpty() ? RootKey() : parent] << q->GetValue(0).AsString();
    }
}

// Decides by leaves alone: a key without children counts when it is in the selection, any other
// key when all its children do. An inner group's own id in the selection is not looked at.
bool TCommGroups::FullySelected(const QString &key, const QSet<QString> &selected, QSet<QString> &path) const
{
    const QStringList children = m_children.value(key);
    if (children.isEmpty())
        return selected.contains(key);
    // A cycle in a damaged tree counts as not selected instead of recursing for ever.
    if (path.contains(key))
        return false;
    // The path holds only the keys above the current one; removing the key on return lets it be
    // tested again later.
    path.insert(key);
    bool all = true;
    for (const QString &child : children) {
        if (!FullySelected(child, selected, path)) {
            all = false;
            break;
        }
    }
    path.remove(key);
    return all;
}

// Walks down from the key and stops at the first fully selected group on each branch, so no
// descendant of a listed group is listed too.
void TCommGroups::Visit(const QString &key, const QSet<QString> &selected, QSet<QString> &path, QStringList &out) const
{
    if (FullySelected(key, selected, path)) {
        out << key;
        return;
    }
    if (path.contains(key))
        return;
    path.insert(key);
    for (const QString &child : m_children.value(key))
        Visit(child, selected, path, out);
    path.remove(key);
}

// Take group 1 with leaves 2 and 3, and a top-level leaf 4. "2;3" gives "1", "3;4" stays "3;4",
// and "2;3;4" gives RootKey() alone. Duplicates and empty parts vanish, and the result follows
// tree order, not input order.
QString TCommGroups::Rewrite(const QString &value) const
{
    QSet<QString> selected;
    for (const QString &id : value.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        selected.insert(id);
    QSet<QString> path;
    QStringList out;
    Visit(RootKey(), selected, path, out);
    return out.join(QLatin1Char(';'));
}

// --------------------------------------------------------------- TDBUpdate1_0_2

TDBUpdate1_0_2::TDBUpdate1_0_2()
    : TDBUpdateStep(1, 0, 2, false)
{
}

QString TDBUpdate1_0_2::GetDescription()
{
    return KTr("Преобразование фильтров по группам статей");
}

void TDBUpdate1_0_2::Execute()
{
    const TCommGroups groups;
    // The path differs by table: the selection lies below Filter in UserSettings but directly
    // under the root in StoredReport.
    RewriteSelections(groups, QStringLiteral("UserSettings"), QStringLiteral("Data"), QStringLiteral("SettingsKey"),
                      QStringLiteral("Filter\\CommGroups"));
    RewriteSelections(groups, QStringLiteral("StoredReport"), QStringLiteral("ReportFilter"),
                      QStringLiteral("ReportType"), QStringLiteral("CommGroups"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_0_2> UVLDBUpdate1_0_2Registered;
} // namespace
