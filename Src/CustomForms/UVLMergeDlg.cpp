/*
 * Merges two rows of one stored class by pointing the references to the dropped row at the kept
 * one and then deleting the dropped row, all inside one checked commit. When a list form opens,
 * the listener looks up a factory for the list's object class, and the action that results puts a
 * button and a menu item on that list. A click opens the dialog through the form manager, with the
 * current row's id as the form key and the action itself as parameter 0. OK in the dialog hands
 * the chosen pair of ids back to the action, which does the database work. The names of the
 * touched tables collect in the action during a merge and are announced at its end.
 */
#include "UVLMergeDlg.h"

#include "UDBEditorLookup.h"
#include "UKApplication.h"
#include "UKAttrInfo.h"
#include "UKCoatedDataSet.h"
#include "UKCoatedObjectRegistry.h"
#include "UKCoatedObjectStreamMergeRefs.h"
#include "UKCommitCheck.h"
#include "UKDBEditorLookupPick.h"
#include "UKDefaultSettings.h"
#include "UKException.h"
#include "UKKernelImages.h"
#include "UKList.h"
#include "UKNotificationCollector.h"
#include "UKRegistryItemDM.h"
#include "UKStorageException.h"
#include "UKStoredObject.h"
#include "UKTranslate.h"
#include "UKUserSettings.h"
#include "UKUtil.h"
#include "UVLCardUtils.h"
#include "UVLStoredReport.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {

// Carries the action to the dialog as a form parameter; empty once the list is gone.
class TMergeActionRef : public IInterface
{
public:
    explicit TMergeActionRef(TMergeAction *action)
        : Action(action)
    {
    }
    QPointer<TMergeAction> Action;
};

// The shared registry item of a stored class, found among the created data modules.
TRegistryItemPtr RegistryItemPtrOf(const TStoredRecordClass *cls)
{
    if (!cls)
        return nullptr;
    const QString table = cls->GetTableName();
    TRegistryDataModules &modules = GetRegistryDataModules();
    // Only modules that already exist are searched, none is created here, so the result is null
    // when the module of the class has not been made yet. The first module whose repository name
    // equals the table name, ignoring case, wins.
    for (const TClass *moduleClass : modules.CreatedClasses())
        if (auto *module = dynamic_cast<TdmRegistryItem *>(modules.Get(moduleClass)))
            if (module->riRepository && module->riRepository->RepositoryName().compare(table, Qt::CaseInsensitive) == 0)
                return module->riRepository;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// TMergeAction

TMergeAction::TMergeAction(QObject *owner, const TStoredRecordClass *mergedClass)
    : QObject(owner)
    , m_mergedClass(mergedClass)
{
    KernelAssert(mergedClass != nullptr, QStringLiteral("TMergeAction: no merged class"));
    // Without an owner there is no list and no button. Merge does not need them, since it works
    // from the class and the two ids alone.
    if (!owner)
        return;
    m_list = qobject_cast<TfrmList *>(owner);
    KernelAssert(m_list != nullptr, QStringLiteral("TMergeAction: the owner is no list form"));

    m_action = new QAction(m_list->alMenu);
    m_action->setObjectName(QStringLiteral("aMerge"));
    m_action->setProperty("Category", QStringLiteral("List"));
    m_action->setText(KTr("Объединить..."));
    m_action->setToolTip(m_action->text());
    m_action->setIcon(ImageListIcon(GetKernelImages().siMerge20, 20));
    connect(m_action, &QAction::triggered, this, Guarded([this] { ExecuteMerge(); }));

    // After the export button: a divider and the command's button, before whatever descendants added there.
    QToolBar *bar = m_list->tbMain;
    // Inserting both items before the same neighbour keeps their order: with export at 3 and X at
    // 4 the bar reads export, divider, merge, X. When export is missing or last, the neighbour is
    // null and both go to the end.
    const QList<QAction *> actions = bar->actions();
    const int exportAt = int(actions.indexOf(m_list->aExcelExport));
    QAction *before = exportAt >= 0 && exportAt + 1 < actions.size() ? actions.at(exportAt + 1) : nullptr;
    QAction *divider = bar->insertSeparator(before);
    divider->setObjectName(QStringLiteral("tlbDividerMerge"));
    bar->insertAction(before, m_action);
    if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(m_action))) {
        button->setObjectName(QStringLiteral("tlbMerge"));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        if (QWidget *exportButton = bar->widgetForAction(m_list->aExcelExport))
            button->setFixedWidth(exportButton->sizeHint().width());
    }
    // The menu shares the tool bar's QAction, so text, icon, enabled state and handler stay the
    // same in both places.
    m_list->pmGrid()->addAction(m_action);
}

// RewriteReferences asks this with a table and an attribute name and leaves the column alone on
// true. The answer here excludes nothing.
bool TMergeAction::IsReferenceExcluded(const QString &, const QString &) const
{
    return false;
}

// Called inside the commit before any reference is rewritten, so the row to be dropped has not
// been deleted yet.
void TMergeAction::BeforeMerge(const TMergeParams &) {}

// Called inside the commit after the delete and the remapping, but before the notices are queued,
// so tables passed to TableChanged from here are still announced.
void TMergeAction::AfterMerge(const TMergeParams &) {}

bool TMergeAction::SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Keeps one entry per table whatever the case: "Accounts" followed by "ACCOUNTS" leaves only the
// first spelling. A table with several rewritten columns therefore gives one notice.
void TMergeAction::TableChanged(const QString &tableName)
{
    for (const QString &t : std::as_const(m_changedTables))
        if (SameName(t, tableName))
            return;
    m_changedTables << tableName;
}

void TMergeAction::ExecuteMerge()
{
    if (!m_list)
        return;
    const TId id = m_list->GetCurrentId();
    // Id 0 stands for no current row, and Merge refuses it as well.
    if (id == 0)
        return;
    TFormManager *manager = m_list->Manager() ? m_list->Manager() : &GetFormManager();
    manager->OpenForm(QStringLiteral("MergeDlg"), QString::number(id), nullptr, nullptr,
                      {TVariant(IInterfacePtr(std::make_shared<TMergeActionRef>(this)))});
}

// MergeSource is the row that stays and MergeWith the one that is deleted, although the names do
// not say so.
void TMergeAction::Merge(const TMergeParams &params)
{
    const TId keep = params.MergeSource;
    const TId drop = params.MergeWith;
    // With equal ids the delete below would remove the very row that is to be kept.
    if (keep == drop || keep == 0 || drop == 0)
        return;
    const IStoragePtr storage = GetStorage();
    // The same action can run several merges while its list is open, so names from the previous
    // run must not be announced again.
    m_changedTables.clear();
    TCommitCheck check;
    check.WhereToLook = KTr("список, в котором объединяли объекты");
    // The merged-away row goes in the same transaction.
    check.Kept = [&] { return ReadFieldById(m_mergedClass, QStringLiteral("Id"), storage, drop).IsNull(); };
    // The order matters: references move first, so that the columns handled by RewriteReferences
    // no longer name the dropped id when its row is deleted.
    CommitChecked(storage, [&] {
        BeforeMerge(params);
        RewriteReferences(keep, drop);
        DeleteById(m_mergedClass, storage, drop);
        RemapDefaultSettingsReferences(storage, m_mergedClass, keep, drop);
        RemapUserSettingsReferences(storage, m_mergedClass, keep, drop);
        TStoredReport::MergeRefs(storage, m_mergedClass, keep, drop);
        AfterMerge(params);
        // The save notifier tells these after the commit, and forgets them after a rollback.
        for (const QString &table : std::as_const(m_changedTables))
            GetNotificationCollector().Add(table, nkChanged, 0);
    }, check);
}

// Finds the references from the attribute descriptions of the registered stored classes, not from
// the database schema, so a table without a registered class is not touched. Merge calls it inside
// its commit, and the updates stand or fall with the delete.
void TMergeAction::RewriteReferences(TId keep, TId drop)
{
    const IStoragePtr storage = GetStorage();
    for (TCoatedObjectClass cls : GetCoatedObjectRegistry().GetClasses(TStoredRecord::StaticClass())) {
        const TStoredRecordClass *stored = FindStoredClass(cls);
        if (!stored)
            continue;
        const QString table = stored->GetTableName();
        if (table.isEmpty()) // rows of a query only
            continue;
        IMetaDataPtr meta;
        try {
            meta = storage->GetMetaData(table);
        } catch (const ERepositoryNotFound &) {
            continue; // a class whose table this database does not have
        }
        const bool isObject = stored->InheritsFrom(TStoredObject::StaticClass());
        const TAttrsInfoPtr attrs = GetClassAttrsInfo(stored->Coated());
        for (int i = 0; i < attrs->AttrCount(); ++i) {
            const TAttrInfo *info = attrs->AttrInfo(i);
            // A stored object's Id is its own key. Rewriting it from drop to keep would leave two
            // rows claiming the same key.
            if (isObject && SameName(info->Name, QStringLiteral("Id")))
                continue;
            if (!IsRefAttrOf(info, m_mergedClass) || IsReferenceExcluded(table, info->Name))
                continue;
            // A class may describe an attribute for which this database's table has no column, and
            // an UPDATE naming it would fail the whole merge.
            if (meta->FindFieldIndex(info->Name) < 0)
                continue;
            // Such a column holds several ids as one text, so comparing it with a single id would
            // miss the lists that contain it.
            if (dynamic_cast<const TIdListAttrInfo *>(info)) {
                RewriteIdListColumn(table, stored->GetKeyFields(), info->Name, keep, drop);
                continue;
            }
            // With keep 5 and drop 9 this sets the column to 5 wherever it is 9. Names cannot be
            // bound as parameters and go into the text, while the ids are bound. If two classes
            // share a table, the second pass simply matches no rows.
            IQueryPtr q = storage->CreateQuery(
                QStringLiteral("UPDATE %1 SET %2 = :MergeSource WHERE %2 = :MergeWith").arg(table, info->Name));
            q->SetParamValueByName(QStringLiteral("MergeSource"), qint64(keep));
            q->SetParamValueByName(QStringLiteral("MergeWith"), qint64(drop));
            q->Execute();
            // The table is recorded even when no row matched, unlike the id list case, which
            // records it only after a real change.
            TableChanged(table);
        }
    }
}

// Works in two passes: the rows are read to the end and the changed texts collected, and only then
// are the updates run, so the table is not altered while it is being read.
void TMergeAction::RewriteIdListColumn(const QString &table, const QStringList &keyFields, const QString &column,
                                       TId keep, TId drop)
{
    const IStoragePtr storage = GetStorage();
    IQueryPtr select = storage->CreateQuery(
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IS NOT NULL").arg(keyFields.join(QStringLiteral(", ")), column, table));
    select->Execute();
    QList<QPair<TVariantDynArray, QString>> changed;
    while (select->Next()) {
        // The key columns come first in the SELECT, so the list's index equals the number of keys:
        // with two key columns they are values 0 and 1 and the list is value 2.
        TIdArray ids = TextToIds(select->GetValue(int(keyFields.size())).AsString());
        // With keep 5 and drop 9, the list 3,9,7 becomes 3,5,7, while 5,9,7 becomes 5,7 because 5
        // is already there.
        const int at = IndexOfId(ids, drop);
        if (at < 0)
            continue;
        // The kept id once, where the removed one stood when it was not there yet.
        if (IndexOfId(ids, keep) < 0)
            ids[at] = keep;
        else
            DeleteIdAt(ids, at);
        TVariantDynArray key;
        for (int k = 0; k < keyFields.size(); ++k)
            key << select->GetValue(k);
        changed.append({key, IdsToText(ids)});
    }
    if (changed.isEmpty())
        return;
    QStringList where;
    // Builds one condition per key column: keys A and B give "A = :K0 AND B = :K1". The numbers
    // match the order in which the key values were collected above.
    for (int k = 0; k < keyFields.size(); ++k)
        where << QStringLiteral("%1 = :K%2").arg(keyFields.at(k)).arg(k);
    IQueryPtr update = storage->CreateQuery(QStringLiteral("UPDATE %1 SET %2 = :Ids WHERE %3")
                                                .arg(table, column, where.join(QStringLiteral(" AND "))));
    for (const auto &[key, text] : std::as_const(changed)) {
        update->SetParamValueByName(QStringLiteral("Ids"), text.isEmpty() ? TVariant::Null() : TVariant(text));
        for (int k = 0; k < key.size(); ++k)
            update->SetParamValueByName(QStringLiteral("K%1").arg(k), key.at(k));
        update->Execute();
    }
    TableChanged(table);
}

// ---------------------------------------------------------------------------
// TMergeRegistry

void TMergeRegistry::Register(const TStoredRecordClass *mergedClass, TMergeActionFactory factory)
{
    // Entries are keyed by class name, so registering a class again replaces its earlier factory.
    m_actions.insert(mergedClass->ClassName(), std::move(factory));
}

// Walks from the class up through its parents, so the nearest registration wins and a derived
// class without its own uses its ancestor's. TStoredObject itself is still looked up, but nothing
// above it. On false the factory argument is left unchanged.
bool TMergeRegistry::Find(const TStoredRecordClass *objectClass, TMergeActionFactory &factory) const
{
    for (const TStoredRecordClass *cls = objectClass; cls; cls = cls->Parent()) {
        const auto it = m_actions.constFind(cls->ClassName());
        if (it != m_actions.constEnd()) {
            factory = it.value();
            return true;
        }
        if (cls->Class() == TStoredObject::StaticClass())
            break;
    }
    return false;
}

TMergeRegistry &GetMergeRegistry()
{
    // Built on the first call, so units may register from their static initialisers whatever order
    // those run in.
    static TMergeRegistry registry;
    return registry;
}

// ---------------------------------------------------------------------------
// TMergeListListener

void TMergeListListener::FormEvent(TfrmUnique *form, int event)
{
    if (event != feOpened)
        return;
    auto *list = qobject_cast<TfrmList *>(form);
    if (!list || !dynamic_cast<TListRegInfo *>(form->Registration()) || !list->GetObjectClass())
        return;
    // A list that already owns a merge action keeps it, otherwise a repeated opened event would
    // add a second button.
    if (list->findChild<TMergeAction *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    TMergeActionFactory factory;
    if (GetMergeRegistry().Find(list->GetObjectClass(), factory))
        factory(list);
}

const IUniqueFormListenerPtr &GetMergeListListener()
{
    static const IUniqueFormListenerPtr listener = std::make_shared<TMergeListListener>();
    return listener;
}

// ---------------------------------------------------------------------------
// TfrmMergeDlg

TfrmMergeDlg::TfrmMergeDlg(const TFormContext &context, QWidget *parent)
    : TfrmGenericMDIDlg(context, parent)
    , m_params(std::make_unique<TMergeParams>())
{
    setObjectName(QStringLiteral("frmMergeDlg"));
    setWindowTitle(KTr("Объединение элементов"));
    m_centerOnOpen = true;

    codParams = new TCoatedObjDataSet(this);
    codParams->setObjectName(QStringLiteral("codParams"));
    dsParams = new TDataSource(this);
    dsParams->setObjectName(QStringLiteral("dsParams"));
    dsParams->SetDataSet(codParams);

    auto *grid = new QGridLayout();
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setVerticalSpacing(8);
    // The first and third editors are bound to the same field, so the result row shows the record
    // that stays. Only the middle one is for input.
    const struct
    {
        TDBEditorLookup **Editor;
        const char *Name;
        const char *LabelName;
        const char *Caption;
        const char *Field;
    } rows[] = {{&edMergeSource, "edMergeSource", "lblMergeSource", "Объединить:", "MergeSource"},
                {&edMergeWith, "edMergeWith", "lblMergeWith", "Удалить:", "MergeWith"},
                {&edMergeResult, "edMergeResult", "lblMergeResult", "В результате:", "MergeSource"}};
    int row = 0;
    for (const auto &r : rows) {
        auto *editor = new TDBEditorLookup(pnlClient);
        editor->setObjectName(QLatin1String(r.Name));
        editor->SetDataSource(dsParams);
        editor->SetDataField(QLatin1String(r.Field));
        editor->setMinimumWidth(260);
        *r.Editor = editor;
        QLabel *label = NewLabel(pnlClient, r.LabelName, KTr(r.Caption), editor);
        grid->addWidget(label, row, 0);
        grid->addWidget(editor, row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    ClientLayout()->addLayout(grid);
    ClientLayout()->addStretch(1);
    for (TDBEditorLookup *e : {edMergeSource, edMergeResult}) {
        e->SetReadOnly(true);
        e->SetDropDownButton(false);
        e->setFocusPolicy(Qt::NoFocus);
    }
    btnOK->setText(KTr("Объединить"));
    setTabOrder(edMergeWith, btnOK);
    setTabOrder(btnOK, btnCancel);
}

TfrmMergeDlg::~TfrmMergeDlg()
{
    // The data set is a child of the dialog and is deleted after the dialog's own members. It must
    // let go of m_params here, while that object still exists.
    codParams->Close();
}

// Has to run before AfterConstruction, which uses the reference type prepared here.
void TfrmMergeDlg::InitForm()
{
    TfrmGenericMDIDlg::InitForm();
    setWindowIcon(ImageListIcon(GetKernelImages().siMerge16));
    if (auto ref = std::dynamic_pointer_cast<TMergeActionRef>(GetParam(0).AsInterface()))
        m_action = ref->Action;
    KernelAssert(m_action != nullptr, QStringLiteral("TfrmMergeDlg: no merge action"));
    // The key is the decimal text of the id that ExecuteMerge passed, which makes the list's
    // current row the one to keep.
    m_params->SetAttrValue(QStringLiteral("MergeSource"), Key().toLongLong());
    m_refType = std::make_shared<TRegistryReferenceType>();
    m_refType->LookupDisplay = QStringLiteral("Name");
    m_refType->SetLookupRepository(RegistryItemPtrOf(m_action->GetMergedClass()));
}

void TfrmMergeDlg::AfterConstruction()
{
    TfrmGenericMDIDlg::AfterConstruction();
    TDataSource *list = ListSourceOf(m_refType->LookupRepository());
    for (TDBEditorLookup *e : {edMergeSource, edMergeWith, edMergeResult}) {
        e->LookupParams().SetKeyField(QStringLiteral("Id"));
        e->LookupParams().SetLookupField(m_refType->LookupDisplay);
        if (list)
            e->LookupParams().SetDataSource(list);
    }
    // Only this editor gets a picker, since the other two are read-only and just display the kept
    // row.
    GetDBEditorLookupPickManager().AttachPicker(edMergeWith, m_refType.get(), false, false);
    // The editors work on m_params through this data set, and DoOK later passes the same object to
    // the merge.
    codParams->SetObject(m_params.get());
    codParams->Open();
    adjustSize();
}

void TfrmMergeDlg::DoOK()
{
    TfrmGenericMDIDlg::DoOK();
    // A value still being edited has to reach m_params before the checks below read it.
    codParams->CheckBrowseMode();
    for (const char *field : {"MergeSource", "MergeWith"})
        if (m_params->IsAttrNull(QLatin1String(field)))
            throw EFieldRequired(QString(), m_params.get(), QLatin1String(field));
    // The action is a child of the list, so closing the list while this dialog is open destroys
    // it. InitForm's check covers only the moment of opening.
    if (!m_action)
        throw EKernel(QStringLiteral("TfrmMergeDlg: the list is closed"));
    m_action->Merge(*m_params);
}

// ---------------------------------------------------------------------------

void RegisterMergeDlg(TFormManager &manager)
{
    TRegInfo info;
    info.Id = QStringLiteral("MergeDlg");
    info.FormClass = FormClassOf<TfrmMergeDlg>();
    info.Register(manager);
}

namespace {
// Runs during static initialisation, so the dialog can be opened by id and lists get their merge
// button without any explicit call. The constant exists only to make the lambda run.
const bool UVLMergeDlgRegistered = [] {
    RegisterMergeDlg(GetFormManager());
    GetFormManager().AddFormListener(GetMergeListListener());
    return true;
}();
} // namespace

#include "moc_UVLMergeDlg.cpp"
