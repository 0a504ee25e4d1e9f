/*
 * Lets the user pick a budget and tick its income and expense lines, and writes both into the
 * module. TBudgetPartNode and its children collection present the budget's line sources as an
 * object tree whose rows are built in memory rather than read from storage. ModuleChanged notes
 * the module's stored lines, then RebuildTrees loads the budget, builds a tree for each side and
 * restores the ticks; TreeChecked carries later ticks back. The choice made for each budget is
 * remembered while the same module is edited, so switching budgets back and forth does not lose
 * it.
 */
#include "UVLInfoBudgetSettingsFrame.h"

#include "UDBEditorLookup.h"
#include "UKApplication.h"
#include "UKCoatedDataSet.h"
#include "UKCoatedObjectRegistry.h"
#include "UKDBEditorLookupPick.h"
#include "UKRegistry.h"
#include "UKRegistryBinding.h"
#include "UKDelayedCursor.h"
#include "UKGUIUtils.h"
#include "UKKernelImages.h"
#include "UKStorage.h"
#include "UKStorageUtil.h"
#include "UKStoredObject.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKTreeLoader.h"
#include "UVLBudget.h"
#include "UVLBudgetLineSource.h"
#include "UVLBudgetRegistry.h"
#include "UVLInfoBudgetFrame.h"
#include "UVLItemSelectTree.h"

#include <QGridLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <atomic>

namespace {
// Registered at static initialisation, because CreateChildren names the node type only by its
// coated class.
const TCoatedClassRegistrar<TBudgetPartNode> UVLInfoBudgetSettingsFrameNodeRegistered;

// The pictures of the line kinds, by their element type.
QList<QIcon> UVLInfoBudgetSettingsImages()
{
    TdmKernelImages &images = GetKernelImages();
    // A picture that is not found gives an empty icon instead of being left out, so the ones after
    // it keep their places, which are the element types.
    const auto icon = [](const TStoredImage *image) { return image ? image->GetIcon() : QIcon(); };
    const QIcon budget = icon(images.Find(TdmBudgetRegistry::siBudget16));
    return {icon(images.Find(TdmBudgetRegistry::siBudgetComm)), icon(images.siFolder), budget, budget};
}

// Every node of the subtree, loading the children on the way.
void UVLInfoBudgetSettingsWalk(TBudgetPartNode *node, const std::function<void(TBudgetPartNode *)> &visit)
{
    visit(node);
    TObjTree *children = node->Children();
    // Each place is asked for in turn until there is none, so no count is needed before the
    // children are loaded.
    for (int i = 0; children->HasItem(i); ++i)
        UVLInfoBudgetSettingsWalk(static_cast<TBudgetPartNode *>(children->GetNode(i)), visit);
}
} // namespace

// ---- tree adapter

qint64 TBudgetPartNode::NextNodeId()
{
    // Ids start at 1 and are unique within the running program only. Each rebuild gives the same
    // line a new id, so settings must keep PersistentId, never this one.
    static std::atomic<qint64> counter{0};
    return ++counter;
}

std::unique_ptr<TObjTree> TBudgetPartNode::CreateChildren()
{
    return std::make_unique<TBudgetPartNodeChildren>(this, TBudgetPartNode::CoatedClass());
}

const TCoatedClass *TBudgetPartNode::GetChildClass() const
{
    return TBudgetPartNode::CoatedClass();
}

// Also collects the line's children at once. They must be there before the node's own children
// load, since GetLoadQuery makes its rows from them. A null source leaves the node without
// children.
void TBudgetPartNode::SetSource(const IBudgetLineSourcePtr &source)
{
    m_source = source;
    m_children.clear();
    if (m_source)
        m_source->GetChildren(m_children);
}

// Matching by place works because GetLoadQuery makes one row for each child source in the same
// order; filtering or sorting the rows would give nodes the wrong lines. A root has no parent
// node, so CreateRoot sets its source itself.
void TBudgetPartNode::DoAfterLoad(const IReadDBObjectPtr &row)
{
    // A child takes its line from the parent's children by its place, before
    // the inherited step reads its own children from it.
    if (auto *parent = dynamic_cast<TBudgetPartNode *>(GetParentNode()); parent && Index() >= 0 &&
                                                                          Index() < parent->ChildSources().size())
        SetSource(parent->ChildSources().at(Index()));
    TObjTreeObject::DoAfterLoad(row);
}

namespace {
// The columns of a node's row built in memory.
IMetaDataPtr UVLInfoBudgetSettingsNodeColumns()
{
    // The names, the types and the values in UVLInfoBudgetSettingsNodeRow go together by position,
    // so a new column has to be added at the same place in all three.
    return std::make_shared<TUserDefinedMetaData>(
        QStringList{QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("ObjectType"),
                    QStringLiteral("PersistentId")},
        QList<TAttrType>{atInt64, atString, atInteger, atString});
}

TVariantDynArray UVLInfoBudgetSettingsNodeRow(const IBudgetLineSourcePtr &source)
{
    return {TVariant(TBudgetPartNode::NextNodeId()), source->GetName(), TVariant(qint32(source->GetElementType())),
            source->GetTargetKey()};
}
} // namespace

std::unique_ptr<TBudgetPartNode> TBudgetPartNode::CreateRoot(const IBudgetLineSourcePtr &source)
{
    auto root = std::make_unique<TBudgetPartNode>();
    // The source is set before the row is loaded, so the child lines are already known when the
    // inherited loading step runs.
    root->SetSource(source);
    TStoredRecordStateWriter writer;
    root->LoadFromRow(
        std::make_shared<TUserDefinedReadDBObject>(UVLInfoBudgetSettingsNodeColumns(), UVLInfoBudgetSettingsNodeRow(source)),
        writer);
    return root;
}

void TBudgetPartNodeChildren::GetLoadQuery(IQueryPtr &query)
{
    // With an owner of another type the rows stay empty and the node simply has no children.
    TVariantDynMatrix rows;
    if (auto *owner = dynamic_cast<TBudgetPartNode *>(GetOwnerNode()))
        for (const IBudgetLineSourcePtr &source : owner->ChildSources())
            rows.append(UVLInfoBudgetSettingsNodeRow(source));
    query = std::make_shared<TUserDefinedQuery>(UVLInfoBudgetSettingsNodeColumns(), rows);
}

// ---- frame

TfrInfoBudgetSettings::TfrInfoBudgetSettings(QWidget *owner)
    : TfrInfoWindowModuleSettings(owner)
{
    setObjectName(QStringLiteral("frInfoBudgetSettings"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ccdBudgets = new TCoatedColDataSet(this);
    ccdBudgets->setObjectName(QStringLiteral("ccdBudgets"));
    dsBudgets = new TDataSource(this);
    dsBudgets->setObjectName(QStringLiteral("dsBudgets"));
    dsBudgets->SetDataSet(ccdBudgets);
    pnlBudget = new QWidget(this);
    pnlBudget->setObjectName(QStringLiteral("pnlBudget"));
    auto *budgetLayout = new QGridLayout(pnlBudget);
    budgetLayout->setContentsMargins(0, 0, 0, 0);
    edBudget = new TDBEditorLookup(pnlBudget);
    edBudget->setObjectName(QStringLiteral("edBudget"));
    edBudget->LookupParams().SetDataSource(dsBudgets);
    edBudget->LookupParams().SetKeyField(QStringLiteral("Id"));
    edBudget->LookupParams().SetLookupField(QStringLiteral("Name"));
    // The editor has two data sources: the chosen id lives in the module's Budget field, while the
    // list to choose from comes from ccdBudgets.
    edBudget->SetDataSource(dsModule);
    edBudget->SetDataField(QStringLiteral("Budget"));
    edBudget->OnGetText = [this](TDBEditor *sender, const TVariant &value, bool displayText, QString &text) {
        edBudgetGetText(sender, value, displayText, text);
    };
    edBudget->AfterPost = [this](TDBEditor *sender, const TVariant &value) { edBudgetAfterPost(sender, value); };
    m_budgetType = std::make_shared<TRegistryReferenceType>();
    m_budgetType->LookupDisplay = QStringLiteral("Name");
    m_budgetType->SetLookupRepository(DataModule<TdmBudgetRegistry>()->riRepository);
    // The picker gets a plain pointer to the reference type, which the frame keeps in a member.
    GetDBEditorLookupPickManager().AttachPicker(edBudget, m_budgetType.get(), false, true);
    lblBudget = new QLabel(KTr("Бюджет:"), pnlBudget);
    lblBudget->setObjectName(QStringLiteral("lblBudget"));
    lblBudget->setBuddy(edBudget);
    budgetLayout->addWidget(lblBudget, 0, 0);
    budgetLayout->addWidget(edBudget, 0, 1);
    budgetLayout->setColumnStretch(1, 1);
    layout->addWidget(pnlBudget);
    pnlElements = new QWidget(this);
    pnlElements->setObjectName(QStringLiteral("pnlElements"));
    auto *elements = new QVBoxLayout(pnlElements);
    elements->setContentsMargins(0, 0, 0, 0);
    pcElements = new QTabWidget(pnlElements);
    pcElements->setObjectName(QStringLiteral("pcElements"));
    // Makes one tab with its tree; both sides go through here so that they differ only in names
    // and caption.
    const auto page = [this](const char *name, const char *treeName, const QString &caption) {
        auto *sheet = new QWidget(pcElements);
        sheet->setObjectName(QLatin1String(name));
        auto *sheetLayout = new QVBoxLayout(sheet);
        auto *tree = new TfrItemSelectTree(sheet);
        tree->setObjectName(QLatin1String(treeName));
        sheetLayout->addWidget(tree);
        pcElements->addTab(sheet, caption);
        return std::pair{sheet, tree};
    };
    std::tie(tsIncome, frIncome) = page("tsIncome", "frIncome", KTr("Доходы"));
    std::tie(tsExpenses, frExpenses) = page("tsExpenses", "frExpenses", KTr("Расходы"));
    frIncome->OnChange = [this](TfrItemSelectTree *) { TreeChecked(true); };
    frExpenses->OnChange = [this](TfrItemSelectTree *) { TreeChecked(false); };
    elements->addWidget(pcElements);
    layout->addWidget(pnlElements, 1);
}

TfrInfoBudgetSettings::~TfrInfoBudgetSettings()
{
    // Child widgets are destroyed by the Qt base class, after this class's own members. The editor
    // is therefore detached and the data set closed while the budget collection still exists.
    edBudget->SetDataSource(nullptr);
    edBudget->LookupParams().SetDataSource(nullptr);
    ccdBudgets->Close();
}

void TfrInfoBudgetSettings::ModuleChanged()
{
    TfrInfoWindowModuleSettings::ModuleChanged();
    auto *module = dynamic_cast<TInfoBudgetModule *>(Module());
    if (!module)
        return;
    // The list of budgets is loaded once for the frame and kept when another module is set.
    if (!m_budgetsLoaded) {
        m_budgetsLoaded = true;
        m_budgets = TStoredRecordCollection::CreateInStorage<TStoredRecordCollection>(DefaultStorage(),
                                                                                      TBudget::CoatedClass());
        // Budgets that have ended are no choice; a chosen one still shows its name.
        m_budgets->LoadWhere(QStringLiteral("Name"), QStringLiteral("EndDate IS NULL OR EndDate >= %1")
                                                         .arg(QLatin1Char('\'') + DefaultStorage()->FormatDate(Date()) + QLatin1Char('\'')));
        ccdBudgets->SetCollection(m_budgets.get());
        ccdBudgets->Open();
    }
    // Remembered choices belong to one module; those of the module shown before must not turn up
    // in this one.
    for (QHash<TId, QStringList> &memory : m_memory)
        memory.clear();
    // Has to come before RebuildTrees, which clears the lines of a budget it has no memory of and
    // would so wipe the stored choice.
    for (bool income : {true, false})
        Remember(module->Budget, income, module->Items(income)->PersistentIdList());
    // Differs from 0 as well as from real budget ids, so the trees are rebuilt even when the new
    // module has the same budget as the last one.
    m_treesBudget = -1;
    RebuildTrees();
}

void TfrInfoBudgetSettings::Remember(TId budget, bool isIncome, const QStringList &ids)
{
    // Index 1 is income and 0 is expense, as in m_parts, m_roots and m_nodes. A later choice for
    // the same budget replaces the earlier one.
    m_memory[isIncome ? 1 : 0].insert(budget, ids);
}

void TfrInfoBudgetSettings::edBudgetGetText(TDBEditor *, const TVariant &value, bool, QString &text)
{
    // With no budget chosen the text is left as it came.
    if (value.IsNullOrEmpty() || value.AsInt64() == 0)
        return;
    const TId id = value.AsInt64();
    // Names are read once per budget and kept. A failed read is kept too, as an empty name, so it
    // is not tried again each time the text is asked for.
    if (!m_names.contains(id)) {
        QString name;
        try {
            name = ReadFieldById(TBudget::StoredClass(), QStringLiteral("Name"), DefaultStorage(), id).AsString();
        } catch (const std::exception &) {
            // An unreadable budget shows no name.
        }
        m_names.insert(id, name);
    }
    text = m_names.value(id);
}

void TfrInfoBudgetSettings::edBudgetAfterPost(TDBEditor *, const TVariant &)
{
    // RebuildTrees takes the budget from the module, not from the posted value, and does nothing
    // if it is the one already shown.
    RebuildTrees();
}

void TfrInfoBudgetSettings::RebuildTrees()
{
    auto *module = dynamic_cast<TInfoBudgetModule *>(Module());
    if (!module || module->Budget == m_treesBudget)
        return;
    m_treesBudget = module->Budget;
    // Taken apart from the user to the used: the tree lets go of the nodes, then the lookup of
    // plain node pointers is emptied, then the root with its nodes goes, then the part its sources
    // point to, and the budget last.
    for (int side = 0; side < 2; ++side) {
        Tree(side == 1)->LoadTree(nullptr, true, false, {});
        m_nodes[side].clear();
        m_roots[side].reset();
        m_parts[side].reset();
    }
    m_budget.reset();
    if (module->Budget == 0)
        return;
    const ICursorHolderPtr cursor = GetDelayedCursor(Qt::WaitCursor, 0);
    auto budget = std::make_unique<TBudget>();
    // If loading fails, the trees stay empty and the module's stored lines are left untouched.
    if (!RunGuarded(nullptr, [&budget, module] { budget->LoadById(module->Budget); }))
        return;
    m_budget = std::move(budget);
    for (bool income : {true, false}) {
        const int side = income ? 1 : 0;
        m_parts[side] = std::make_unique<TBudgetPartData>(m_budget.get(), income);
        m_roots[side] = TBudgetPartNode::CreateRoot(std::make_shared<TBudgetRootSource>(m_parts[side].get()));
        TfrItemSelectTree *tree = Tree(income);
        tree->LoadTree(m_roots[side].get(), true, false, UVLInfoBudgetSettingsImages());
        QHash<QString, TBudgetPartNode *> &nodes = m_nodes[side];
        UVLInfoBudgetSettingsWalk(m_roots[side].get(), [&nodes](TBudgetPartNode *node) {
            // Keyed by type and id together, the same pair TreeChecked gets back from the tree's
            // selection.
            nodes.insert(TfrItemSelectTree::NodeKey(node), node);

        });
        // Say budget 5 has lines A and B. Switching to budget 7 for the first time finds no
        // memory, so the list is cleared, as A and B belong to budget 5. Switching back to 5 finds
        // A and B remembered and restores them.
        QStringList chosen = module->Items(income)->PersistentIdList();
        const auto remembered = m_memory[side].constFind(module->Budget);
        if (remembered == m_memory[side].constEnd())
            chosen.clear();
        else if (*remembered != chosen)
            chosen = *remembered;
        codModule->Edit();
        module->Items(income)->SetPersistentIds(chosen);
        TIdArray ids;
        QList<int> types;
        // A stored key with no node in the tree gets no tick but stays in the module until
        // TreeChecked next writes the list.
        for (const QString &persistentId : std::as_const(chosen))
            if (TBudgetPartNode *node = FindNode(income, persistentId)) {
                ids << node->Id();
                types << node->ObjectType;
                // The parent is opened so that a ticked line can be seen; the root has no parent
                // and needs none opened.
                if (auto *parent = node->GetParentNode())
                    tree->frItems->ExpandNode(tree->frItems->GetNodeOfObject(parent), false, true);
            }
        tree->SetSelection(ids, types);
    }
}

// Searches all nodes of the side, because the lookup is keyed by type and id and not by the
// persistent key. Returns null when the budget no longer has the line.
TBudgetPartNode *TfrInfoBudgetSettings::FindNode(bool isIncome, const QString &persistentId) const
{
    for (TBudgetPartNode *node : m_nodes[isIncome ? 1 : 0])
        if (node->PersistentId == persistentId)
            return node;
    return nullptr;
}

void TfrInfoBudgetSettings::TreeChecked(bool isIncome)
{
    auto *module = dynamic_cast<TInfoBudgetModule *>(Module());
    if (!module)
        return;
    TIdArray ids;
    QList<int> types;
    Tree(isIncome)->GetSelection(ids, types);
    QStringList checked;
    // The two lists run in parallel. A pair without a known node gives null and is skipped.
    for (int i = 0; i < ids.size(); ++i)
        if (TBudgetPartNode *node = m_nodes[isIncome ? 1 : 0].value(TfrItemSelectTree::NodeKey(types.at(i), ids.at(i))))
            checked << node->PersistentId;
    // The elements kept in their order, the new ones after them.
    QStringList kept;
    // With C, A stored and A, B, C ticked, the first loop keeps C, A and the second adds B, giving
    // C, A, B. Unticked lines fall out because the first loop passes only ticked ones.
    TInfoBudgetElements *items = module->Items(isIncome);
    for (const QString &id : items->PersistentIdList())
        if (checked.contains(id))
            kept << id;
    for (const QString &id : std::as_const(checked))
        if (!kept.contains(id))
            kept << id;
    codModule->Edit();
    items->SetPersistentIds(kept);
    // Keeps the memory in step with the module, so that coming back to this budget restores the
    // latest ticks and not those it was opened with.
    Remember(module->Budget, isIncome, kept);
}

#include "moc_UVLInfoBudgetSettingsFrame.cpp"
