/*
 * Builds list forms whose items are filed under a tree of groups, along with the dialog and card
 * that edit those groups. Selecting a tree node leads through TreeChanged to LoadItems, and
 * BuildQuery then turns the selected node into a WHERE condition. InitForm has to run before
 * AfterConstruction, because it creates the classifier and the node icon that the tree load uses.
 * Two counters are shared by the methods: m_loading holds back item loads while the tree is
 * rebuilt, and m_suppressGroupChange mutes group notifications during the form's own moves and
 * deletions. The derived form for named objects adds a text filter on top of the group condition.
 */
#include "UKListClassified.h"
#include "UDBEditor.h"
#include "UDBEditorLookup.h"
#include "UKTreeDropDown.h"
#include "UKApplication.h"
#include "UKCoatedObjectRegistry.h"
#include "UKDelayedCursor.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKKernelImages.h"
#include "UKQueryWorks.h"
#include "UKRegistry.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include <QApplication>
#include <QDrag>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
const int GroupCursorDelay = 200;
// Long leaf lists are split into several IN lists.
const int MaxInListLength = 8000;
// This constant and the next exist for the side effects of their initialisers. Within one source
// file these run in the order written, so the registrar is constructed before the settings are
// tied to the form.
const TCoatedClassRegistrar<TListClassifiedSettings> UKListClassifiedRegListClassifiedSettings;
// The comma operator discards the call's result and yields true, which lets a function call run at
// namespace scope.
const bool ClassifiedSettingsAssociated =
    (AssociateFormSettings<TfrmListClassified, TListClassifiedSettings>(), true);

// The ids of the groups in the node's subtree that have no child groups; the node itself when it has none.
void CollectLeafIds(TObjTreeObject *node, TIdArray &ids)
{
    // Ids are appended, so the caller passes in an empty array. If group 5 holds 6 and 7, and 7
    // holds 8 and 9, starting at 5 gives 6, 8, 9; the inner groups 5 and 7 are left out.
    TObjTree *children = node->Children();
    if (!children->HasItem(0))
    {
        ids << node->Id();
        return;
    }
    for (int i = 0; children->HasItem(i); ++i)
        CollectLeafIds(children->GetNode(i), ids);
}

// The action belongs to the parent object, and the text serves as both caption and tooltip.
QAction *MakeTreeAction(QObject *parent, const char *name, const QString &text)
{
    auto *a = new QAction(text, parent);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(text);
    a->setProperty("Category", QStringLiteral("TreeEdit"));
    return a;
}
} // namespace

void TListClassifiedRegInfo::AssignTo(TCoatedObject &target) const
{
    TListRegInfo::AssignTo(target);
    // A target of another registration type still receives the base part; the group class is
    // skipped for it.
    if (auto *reg = dynamic_cast<TListClassifiedRegInfo *>(&target))
        reg->GroupClass = GroupClass;
}

// ---- settings

void TListClassifiedSettings::ApplyToForm()
{
    TListSettings::ApplyToForm();
    auto *list = dynamic_cast<TfrmListClassified *>(Form());
    // Without found settings the form keeps the defaults set in InitForm.
    if (!list || !Found())
        return;
    // ReadFromForm stores null when no node was selected, and in that case the default node
    // stands.
    if (!IsAttrNull(QStringLiteral("LastSelectedNode")))
        list->SetNodeToSelect(LastSelectedNode);
    // The ids are just handed over here; AfterConstruction expands the nodes once the tree has
    // been loaded.
    TIdArray ids;
    for (int i = 0; i < ExpandedNodes->Count(); ++i)
        ids << static_cast<TExpandedNode *>(ExpandedNodes->GetItem(i))->NodeId;
    list->SetExpandedIds(ids);
}

void TListClassifiedSettings::ReadFromForm()
{
    TListSettings::ReadFromForm();
    auto *list = dynamic_cast<TfrmListClassified *>(Form());
    if (!list)
        return;
    if (TObjTreeObject *obj = list->frTree->SelectedObject())
        SetAttrValue(QStringLiteral("LastSelectedNode"), obj->Id());
    else
        SetAttrValue(QStringLiteral("LastSelectedNode"), TVariant::Null());
    // Cleared first, otherwise the ids of earlier saves would pile up with the current ones.
    ExpandedNodes->Clear();
    for (TId id : list->frTree->ExpandedIds())
        static_cast<TExpandedNode *>(ExpandedNodes->Add())->NodeId = id;
}

// ---- group name dialog

TfrmClassifierGroupNameDlg::TfrmClassifierGroupNameDlg(QWidget *parent)
    : TfrmGenericDialog(parent)
{
    setObjectName(QStringLiteral("frmClassifierGroupNameDlg"));
    setWindowTitle(KTr("Группа"));
    lblGroupName = new QLabel(KTr("Имя группы:"), pnlClient);
    lblGroupName->setObjectName(QStringLiteral("lblGroupName"));
    edGroupName = new TDBEditor(pnlClient);
    edGroupName->setObjectName(QStringLiteral("edGroupName"));
    lblGroupName->setBuddy(edGroupName);
    ClientLayout()->addWidget(lblGroupName);
    ClientLayout()->addWidget(edGroupName);
    codGroup = new TCoatedObjDataSet(this);
    codGroup->setObjectName(QStringLiteral("codGroup"));
    dsGroup = new TDataSource(this);
    dsGroup->setObjectName(QStringLiteral("dsGroup"));
    dsGroup->SetDataSet(codGroup);
    edGroupName->SetDataSource(dsGroup);
    resize(300, 110);
}

void TfrmClassifierGroupNameDlg::DoOK()
{
    codGroup->CheckBrowseMode();
}

bool TEditClassifierGroup::EditGroup(TClassifierGroup *group, const QString &nameAttr)
{
    // The dialog lives just for this call. Its data set is opened on the caller's own group
    // object, and nameAttr chooses which attribute the editor is bound to. The result is true if
    // the user accepted.
    std::unique_ptr<TfrmClassifierGroupNameDlg> dlg(CreateForm<TfrmClassifierGroupNameDlg>());
    dlg->codGroup->SetObject(group);
    dlg->codGroup->Open();
    dlg->edGroupName->SetDataField(nameAttr);
    return dlg->exec() == QDialog::Accepted;
}

// ---- classified list

TfrmListClassified::TfrmListClassified(const TFormContext &context, QWidget *parent)
    : TfrmList(context, parent)
{
    setObjectName(QStringLiteral("TfrmListClassified"));
    // The cast is unchecked, so the base form must give pnlWorkArea a vertical layout.
    auto *workLayout = static_cast<QVBoxLayout *>(pnlWorkArea->layout());
    // The grid, or the splitter of the grid and the chosen objects, goes right of the tree.
    QWidget *body = spSelection ? static_cast<QWidget *>(spSelection) : pnlCenter;
    // The body leaves the old layout before the splitter takes it over as a child; the splitter
    // then fills the freed place in the work area.
    workLayout->removeWidget(body);
    spTree = new QSplitter(Qt::Horizontal, pnlWorkArea);
    spTree->setObjectName(QStringLiteral("spTree"));
    spTree->setChildrenCollapsible(false);
    pnlTree = new QFrame(spTree);
    pnlTree->setObjectName(QStringLiteral("pnlTree"));
    auto *treeLayout = new QVBoxLayout(pnlTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    treeLayout->setSpacing(0);
    tlbTree = new QToolBar(pnlTree);
    tlbTree->setObjectName(QStringLiteral("tlbTree"));
    tlbTree->setIconSize(QSize(16, 16));
    // The same four action objects go into the toolbar and the context menu, so TreeChanged can
    // enable or disable both places at once.
    aAddSibling = MakeTreeAction(this, "aAddSibling", KTr("Добавить группу на том же уровне"));
    aAddChild = MakeTreeAction(this, "aAddChild", KTr("Добавить группу уровнем ниже"));
    aEditNode = MakeTreeAction(this, "aEditNode", KTr("Редактировать группу"));
    aDeleteNode = MakeTreeAction(this, "aDeleteNode", KTr("Удалить группу и ее подгруппы"));
    const QStyle *st = style();
    aAddSibling->setIcon(st->standardIcon(QStyle::SP_FileDialogNewFolder));
    aAddChild->setIcon(st->standardIcon(QStyle::SP_FileDialogDetailedView));
    aEditNode->setIcon(st->standardIcon(QStyle::SP_FileDialogInfoView));
    aDeleteNode->setIcon(st->standardIcon(QStyle::SP_TrashIcon));
    tlbTree->addAction(aAddSibling);
    tlbTree->addAction(aAddChild);
    tlbTree->addAction(aEditNode);
    tlbTree->addSeparator();
    tlbTree->addAction(aDeleteNode);
    treeLayout->addWidget(tlbTree);
    frTree = new TfrTreeLoader(pnlTree);
    frTree->pmTree->addAction(aAddSibling);
    frTree->pmTree->addAction(aAddChild);
    frTree->pmTree->addAction(aEditNode);
    frTree->pmTree->addSeparator();
    frTree->pmTree->addAction(aDeleteNode);
    treeLayout->addWidget(frTree, 1);
    spTree->addWidget(pnlTree);
    spTree->addWidget(body);
    // The indexes follow the order of the two addWidget calls: 0 is the tree, 1 the list. Extra
    // width goes to the list, and the starting sizes 220 and 540 add up to the form width of 760.
    spTree->setStretchFactor(0, 0);
    spTree->setStretchFactor(1, 1);
    spTree->setSizes({220, 540});
    workLayout->addWidget(spTree);
    resize(760, 440);
}

TfrmListClassified::~TfrmListClassified()
{
    // Unsubscribing comes first so that no group notification reaches a form being torn down. The
    // tree then lets go of the classifier, because it works on a raw pointer to it and the tree
    // widget, a child, is destroyed later than this class's members.
    SubscribeGroups(false);
    frTree->LoadTree(nullptr, false);
}

TListClassifiedRegInfo *TfrmListClassified::GetClassifiedRegInfo() const
{
    // Gives null for a registration of another type. InitForm throws in that case, which is why
    // GroupAttr and OpenGroupCard use the result without a check.
    return dynamic_cast<TListClassifiedRegInfo *>(Registration());
}

void TfrmListClassified::SubscribeGroups(bool subscribe)
{
    // The name is empty until InitForm has set it, so destroying a form whose initialisation
    // failed early does not try to unsubscribe.
    if (m_groupTable.isEmpty())
        return;
    const TNotificationHandler handler = TNotificationHandler::Of(this, &TfrmListClassified::GroupsChanged);
    if (subscribe)
        GetNotifier().Subscribe(m_groupTable, handler);
    else
        GetNotifier().Unsubscribe(m_groupTable, handler);
}

void TfrmListClassified::InitForm()
{
    TfrmList::InitForm();
    TListClassifiedRegInfo *reg = GetClassifiedRegInfo();
    if (!reg || !reg->GroupClass)
        throw EKernel(QStringLiteral("TfrmListClassified: the registration names no group class"));
    m_classifier = TClassifier::Create(reg->GroupClass->Class(), std::make_shared<TEditClassifierGroup>());
    m_groupTable = reg->GroupClass->GetTableName();
    // The group class's own small picture, else the framework's folder.
    const TRegistryItem *groupItem = GetRegistryItemOfClass(reg->GroupClass);
    // The picture is searched in two steps: a group class without a registry item, or with an item
    // whose image is not found, falls back to the folder.
    TStoredImage *groupImage = groupItem ? GetKernelImages().Find(groupItem->ObjectSmallIcon) : nullptr;
    frTree->NodeIcon = ImageListIcon(groupImage ? groupImage : GetKernelImages().siFolder);
    // Must follow the assignment of m_groupTable, since SubscribeGroups does nothing while that
    // name is empty.
    SubscribeGroups(true);
    m_selectId = TClassifierFolder::AllFolderId;

    frTree->OnItemsDropped = [this](const TIdArray &ids, TObjTreeObject *target) { DropItems(ids, target); };
    // The tree performs the move through this wrapper, and GroupsChanged ignores what arrives
    // meanwhile. The counter is lowered on the exception path too; otherwise one failed move would
    // leave the form deaf to later group changes.
    frTree->WrapTreeDrop = [this](const std::function<void()> &move) {
        ++m_suppressGroupChange;
        try
        {
            move();
        }
        catch (...)
        {
            --m_suppressGroupChange;
            throw;
        }
        --m_suppressGroupChange;
    };
    // The connection is to the view's present selection model. Qt creates a new one when a view is
    // given another model, so the tree has to keep its model after this point.
    connect(frTree->tvTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { RunGuarded(nullptr, [this] { TreeChanged(); }); });
    connect(aAddChild, &QAction::triggered, this, Guarded([this] {
                const TObjTreeObject *obj = frTree->GetActionObject(aAddChild);
                // The first 0 asks for a new group. A parent of 0 means there is no group above,
                // and OpenGroupCard then leaves Parent alone.
                OpenGroupCard(0, obj ? TClassifier::FolderIdToGroupId(obj->Id()) : 0, true);
            }));
    connect(aAddSibling, &QAction::triggered, this, Guarded([this] {
                const QModelIndex node = frTree->GetActionNode(aAddSibling);
                // A sibling shares the parent of the clicked node, so the parent's id is passed on
                // and not the node's own.
                const TObjTreeObject *parent = frTree->Model()->ObjectOf(node.parent());
                OpenGroupCard(0, parent ? TClassifier::FolderIdToGroupId(parent->Id()) : 0, true);
            }));
    connect(aEditNode, &QAction::triggered, this, Guarded([this] {
                if (const TObjTreeObject *obj = frTree->GetActionObject(aEditNode))
                    OpenGroupCard(obj->Id(), 0, false);
            }));
    connect(aDeleteNode, &QAction::triggered, this, Guarded([this] { DeleteGroup(); }));
    // Mouse events of an item view arrive at its viewport, so a filter on the grid itself would
    // miss them.
    ugItems->viewport()->installEventFilter(this);
}

void TfrmListClassified::LoadGroupTree()
{
    // Rebuilding the tree moves the current node about. While the counter is above zero
    // TreeChanged still updates the actions but loads no items.
    ++m_loading;
    try
    {
        m_classifier->Children()->Reload();
        frTree->LoadTree(m_classifier.get(), false);
    }
    catch (...)
    {
        --m_loading;
        throw;
    }
    --m_loading;
}

void TfrmListClassified::AfterConstruction()
{
    // The order matters: load the tree, expand, select, and then let the base class finish, so
    // that a query built there already sees the restored node in BuildQuery.
    LoadGroupTree();
    ++m_loading;
    try
    {
        for (TId id : m_expanded)
        {
            const QModelIndex node = frTree->FindNodeById(id);
            frTree->ExpandNode(node, false, false);
        }
        // When a single object is to be picked, the saved node is overridden and the list starts
        // unfiltered.
        if (PickListKind() == plkSingle)
            m_selectId = TClassifierFolder::AllFolderId;
        frTree->SelectNode(frTree->FindNodeById(m_selectId));
        m_selectId = 0;
    }
    catch (...)
    {
        --m_loading;
        throw;
    }
    --m_loading;
    TfrmList::AfterConstruction();
    // Selection changes made above were held back by m_loading. This call sets the actions and
    // loads the items, unless the base class has already loaded them for the same node.
    TreeChanged();
}

void TfrmListClassified::TreeChanged()
{
    TObjTreeObject *obj = frTree->SelectedObject();
    // The fixed folders are not groups, so the cast gives null for them and editing stays
    // disabled.
    auto *group = dynamic_cast<TClassifierGroup *>(obj);
    aAddSibling->setEnabled(obj && obj->CanAddSibling());
    aAddChild->setEnabled(obj && obj->CanAddChild());
    aDeleteNode->setEnabled(obj && obj->CanDeleteNode());
    aEditNode->setEnabled(group && group->CanEditNode());
    const TId id = obj ? obj->Id() : 0;
    // Reloads when the selection really differs from what is shown. With group 12 loaded, moving
    // to 15 loads and records 15; a tree rebuild that ends on 15 again costs no query.
    if (id != m_loadedGroupId && m_loading == 0 && Collection())
        LoadItems();
}

void TfrmListClassified::LoadItems()
{
    TObjTreeObject *obj = frTree->SelectedObject();
    // Recorded before the load, so a TreeChanged call during it sees the node as loaded and does
    // not start a second one. Loads started elsewhere, such as by the name filter, keep the value
    // current as well.
    m_loadedGroupId = obj ? obj->Id() : 0;
    TfrmList::LoadItems();
}

QString TfrmListClassified::GroupAttr() const
{
    const TListClassifiedRegInfo *reg = GetClassifiedRegInfo();
    // Asks the classifier registry which attribute of the item class refers to the group class;
    // filtering and dropping both rely on it.
    return GetClassifierRegistry().GetGroupAttr(reg->ItemClass->Class(), reg->GroupClass->Class());
}

IQueryTextPtr TfrmListClassified::BuildQuery()
{
    IQueryTextPtr text = TfrmList::BuildQuery();
    // Both pointers share one query object, so the condition set through select is also in the
    // returned text. A query that is no select passes through unchanged.
    auto select = std::dynamic_pointer_cast<ISelectQueryText>(text);
    TObjTreeObject *obj = frTree->SelectedObject();
    if (!select || !obj || obj->Id() == TClassifierFolder::AllFolderId)
        return text;
    const QString attr = GroupAttr();
    QString condition;
    // A group is matched through the leaf groups below it: selecting 5 with leaves 6, 8 and 9 asks
    // for those three ids. The unclassified folder has no id in the data and is matched by NULL.
    if (obj->Id() != TClassifierFolder::UnclassifiedFolderId)
    {
        TIdArray leaves;
        CollectLeafIds(obj, leaves);
        AddInListCondition(condition, attr, IdsToText(leaves), MaxInListLength);
    }
    else
        condition = QStringLiteral("%1 IS NULL").arg(attr);
    select->SetWhere(AndConditions(select->Where(), condition));
    return text;
}

void TfrmListClassified::OpenCard(int mode)
{
    TfrmList::OpenCard(mode);
    TfrmCard *card = OpenedCard();
    if (mode != 0 || !card)
        return;
    card->codCardData->Edit();
    TObjTreeObject *obj = frTree->SelectedObject();
    // Nothing is prefilled for a node with child groups. Since BuildQuery looks up leaf groups, an
    // item filed directly under an inner group would not appear in that group's list.
    if (!obj || obj->Id() == TClassifierFolder::AllFolderId || obj->Children()->HasItem(0))
        return;
    const TVariant value = obj->Id() == TClassifierFolder::UnclassifiedFolderId ? TVariant::Null() : TVariant(obj->Id());
    if (TField *f = card->codCardData->FindField(QStringLiteral("Parent")))
        f->SetValue(value);
}

void TfrmListClassified::OpenGroupCard(TId id, TId parent, bool setParent)
{
    TFormManager &manager = Manager() ? *Manager() : GetFormManager();
    TfrmCard *card = nullptr;
    TfrmCard::OpenCard(manager, GetClassifiedRegInfo()->GroupCardFormId, id, nullptr, &card);
    // Parent is set on the card's object after opening, and just for the add actions. Editing
    // passes setParent as false, so an existing group's parent is not overwritten.
    if (card && setParent && parent != 0)
        card->Object()->SetAttrValue(QStringLiteral("Parent"), parent);
}

void TfrmListClassified::DeleteGroup()
{
    const QModelIndex node = frTree->GetActionNode(aDeleteNode);
    if (!node.isValid())
        return;
    if (!AskYesNo(Format(KTr("Вы действительно хотите удалить выбранную группу \"%s\" и ее подгруппы?"),
                         {node.data().toString()}),
                  mikQuestion, true))
        Abort();
    // The tree deals with the deleted nodes itself, so notifications caused by this deletion must
    // not trigger a reload halfway through it.
    ++m_suppressGroupChange;
    try
    {
        frTree->DeleteActionObject(aDeleteNode);
    }
    catch (...)
    {
        --m_suppressGroupChange;
        throw;
    }
    --m_suppressGroupChange;
}

void TfrmListClassified::DropItems(const TIdArray &ids, TObjTreeObject *target)
{
    const ICursorHolderPtr cursor = GetDelayedCursor(Qt::WaitCursor, GroupCursorDelay);
    const QString attr = GroupAttr();
    const TId group = TClassifier::FolderIdToGroupId(target->Id());
    for (TId id : ids)
    {
        std::unique_ptr<TObject> created(GetObjectClass()->Class()->Create());
        auto *obj = dynamic_cast<TStoredObject *>(created.get());
        if (!obj)
            return;
        obj->LoadById(id);
        // A target folder that stands for no group converts to 0, which is stored as NULL, the
        // value BuildQuery looks for under the unclassified folder.
        obj->SetAttrValue(attr, group == 0 ? TVariant::Null() : TVariant(group));
        obj->Save();
    }
}

// Brings the tree in line with a group change made elsewhere. A notice about one known object
// reloads just the branches it left and entered; a notice with several objects, none, or a zero id
// reloads the whole tree.
void TfrmListClassified::GroupsChanged(const TNotification &n)
{
    if (m_suppressGroupChange > 0)
        return;
    RunGuarded(nullptr, [&] {
        if (n.Objects.size() != 1 || n.Objects.first().Id == 0)
        {
            LoadGroupTree();
            return;
        }
        const TId id = n.Objects.first().Id;
        TTreeLoaderModel *model = frTree->Model();
        // Where the group stood, without making nodes.
        QModelIndex node;
        // Searches depth first and keeps the parent of the matching row, not the row itself. The
        // result stays invalid if the group has no node yet, for example because it was just
        // added.
        std::function<void(const QModelIndex &)> find = [&](const QModelIndex &parent) {
            for (int i = 0; i < model->rowCount(parent) && !node.isValid(); ++i)
            {
                const QModelIndex idx = model->index(i, 0, parent);
                if (model->ObjectOf(idx)->Id() == id)
                    node = idx.parent();
                else
                    find(idx);
            }
        };
        find(QModelIndex());
        const bool hadNode = node.isValid();
        // The tree knows the old place; the database tells the new one. A deleted group returns no
        // row, so node2 stays invalid and the reload starts from the top folder. A NULL parent
        // means the group hangs directly under that folder.
        const IQueryPtr q = GetStorage(Collection()->Storage())
                                ->CreateQuery(QStringLiteral("SELECT Parent FROM %1 WHERE Id = :Id").arg(m_groupTable));
        q->SetParamValueByName(QStringLiteral("Id"), id);
        q->Execute();
        QPersistentModelIndex node2;
        if (q->Next())
        {
            const TId parent = q->GetValue(0).IsNull() ? TClassifierFolder::AllFolderId : q->GetValue(0).AsInt64();
            node2 = frTree->FindNodeById(parent);
        }
        // A persistent index follows its row when others are inserted or removed. Reloading one
        // branch below may shift the other, and a plain index would then be stale.
        const QPersistentModelIndex pnode = node;
        const TIdArray expanded = frTree->ExpandedIds();
        const TObjTreeObject *selected = frTree->SelectedObject();
        // Kept as an id, because the reload can replace the node object that the pointer refers
        // to.
        const TId selectedId = selected ? selected->Id() : TClassifierFolder::AllFolderId;
        // True if a is b itself or lies anywhere below it, found by climbing from a to the root.
        auto inSubtree = [](QModelIndex a, const QModelIndex &b) {
            for (; a.isValid(); a = a.parent())
                if (a == b)
                    return true;
            return false;
        };
        ++m_loading;
        try
        {
            // Picks the smallest reload that covers both places. A renamed group has the same old
            // and new parent, so that parent is reloaded once. If a group moves from 5 to 7 and 7
            // lies under 5, reloading 5 covers both; unrelated parents are reloaded one after the
            // other.
            if (!hadNode || !node2.isValid())
                frTree->ReloadChildren(frTree->FindNodeById(TClassifierFolder::AllFolderId));
            else if (inSubtree(pnode, node2))
                frTree->ReloadChildren(node2);
            else if (inSubtree(node2, pnode))
                frTree->ReloadChildren(pnode);
            else
            {
                frTree->ReloadChildren(pnode);
                frTree->ReloadChildren(node2);
            }
            for (TId e : expanded)
                frTree->ExpandNode(frTree->FindNodeById(e), false, false);
            frTree->SelectNode(frTree->FindNodeById(selectedId));
        }
        catch (...)
        {
            --m_loading;
            throw;
        }
        --m_loading;
        // Called by hand after the counter has dropped, since the selection changes above loaded
        // nothing. Items are fetched again if the selected node ended up different.
        TreeChanged();
    });
}

bool TfrmListClassified::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ugItems->viewport())
    {
        // The position is noted and the event passed on, so the grid still handles the click and
        // its selection.
        if (event->type() == QEvent::MouseButtonPress)
            m_dragStart = static_cast<QMouseEvent *>(event)->position().toPoint();
        else if (event->type() == QEvent::MouseMove)
        {
            auto *me = static_cast<QMouseEvent *>(event);
            // The distance adds both axes: with a threshold of 10, moving 6 right and 5 down makes
            // 11 and starts the drag. Smaller movements stay ordinary mouse moves.
            if ((me->buttons() & Qt::LeftButton) &&
                (me->position().toPoint() - m_dragStart).manhattanLength() >= QApplication::startDragDistance())
            {
                const TIdArray ids = GetGridSelectedIds();
                if (ids.isEmpty())
                    return false;
                auto *drag = new QDrag(ugItems);
                auto *mime = new QMimeData;
                mime->setData(QLatin1String(ObjectIdsMimeType), EncodeObjectIds(ids));
                // The drag takes ownership of the data, and Qt disposes of the drag object after
                // the drop, so neither is deleted here.
                drag->setMimeData(mime);
                drag->exec(Qt::CopyAction);
                return true;
            }
        }
    }
    return TfrmList::eventFilter(watched, event);
}

// ---- named objects

TfrmNamedObjectListClassified::TfrmNamedObjectListClassified(const TFormContext &context, QWidget *parent)
    : TfrmListClassified(context, parent)
{
    setObjectName(QStringLiteral("TfrmNamedObjectListClassified"));
    setMinimumWidth(500);
    resize(960, 460);
    pnlFilter = new QFrame(pnlToolRow);
    pnlFilter->setObjectName(QStringLiteral("pnlFilter"));
    auto *layout = new QHBoxLayout(pnlFilter);
    layout->setContentsMargins(8, 0, 0, 0);
    lblName = new QLabel(KTr("Название:"), pnlFilter);
    lblName->setObjectName(QStringLiteral("lblName"));
    edName = new QLineEdit(pnlFilter);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMinimumWidth(140);
    lblName->setBuddy(edName);
    layout->addWidget(lblName);
    layout->addWidget(edName, 1);
    AddToolBarFilter(pnlFilter);
    edName->installEventFilter(this);
    // Typing reloads the list on every change of the text. The check covers changes made before
    // the form has a collection.
    connect(edName, &QLineEdit::textChanged, this, Guarded([this] {
                if (Collection())
                    LoadItems();
            }));
}

void TfrmNamedObjectListClassified::AfterConstruction()
{
    TfrmListClassified::AfterConstruction();
    // Focus starts in the filter, so the user can type at once; eventFilter lets the same field
    // steer the grid.
    edName->setFocus();
}

QString TfrmNamedObjectListClassified::NamePattern(const QString &text)
{
    QString t = text.toUpper();
    // The backslash has to be doubled first, or the ones added for the wildcards would be doubled
    // too. The input 50%_a becomes %50\%\_A%, which finds the typed characters literally anywhere
    // in the name.
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

QString TfrmNamedObjectListClassified::NameColumn() const
{
    try
    {
        TRegistryItem *item = GetRegistryItem();
        const TRegistryAttr *attr = item ? item->FindAttr(QStringLiteral("Name")) : nullptr;
        const auto *type = attr ? dynamic_cast<const TRegistryString *>(attr->AttrType()) : nullptr;
        // The mirror column is used if the attribute ignores case and the table really has that
        // column. It is compared with an upper-case pattern, so its contents must be upper case as
        // well.
        if (type && !type->CaseSensitive)
        {
            const QString mirror = item->MakeMirrorName(QStringLiteral("Name"));
            const IMetaDataPtr meta = GetStorage(Collection()->Storage())->GetMetaData(GetListRegInfo()->ItemClass->GetTableName());
            if (meta && meta->FindFieldIndex(mirror) >= 0)
                return mirror;
        }
    }
    catch (...)
    {
        // A column that cannot be checked counts as missing.
    }
    return QStringLiteral("UPPER(Name)");
}

IQueryTextPtr TfrmNamedObjectListClassified::BuildQuery()
{
    IQueryTextPtr text = TfrmListClassified::BuildQuery();
    auto select = std::dynamic_pointer_cast<ISelectQueryText>(text);
    // The parameter exists in the text just when the filter is filled. SetQueryParams repeats the
    // same test, and the two must be changed together. The escape character is the one NamePattern
    // inserts.
    if (select && !edName->text().isEmpty())
        select->SetWhere(AndConditions(
            select->Where(), QStringLiteral("%1 LIKE UPPER(CAST(:NamePattern AS VARCHAR(1024))) ESCAPE '\\'").arg(NameColumn())));
    return text;
}

void TfrmNamedObjectListClassified::SetQueryParams(IQuery &query)
{
    TfrmListClassified::SetQueryParams(query);
    if (!edName->text().isEmpty())
        query.SetParamValueByName(QStringLiteral("NamePattern"), NamePattern(edName->text()));
}

bool TfrmNamedObjectListClassified::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edName && event->type() == QEvent::KeyPress)
    {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keys on the numeric pad carry an extra modifier; removing it lets Ctrl+Home from the pad
        // match the comparison below.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        switch (key->key())
        {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (ugItems->currentIndex().isValid())
                Guarded([this] { GridPickup(true); })();
            // Enter is consumed even when the grid has no current row, so it does not travel on to
            // the dialog.
            return true;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down:
            // The grid moves its row while the focus, and with it further typing, stays in the
            // filter.
            QApplication::sendEvent(ugItems, event);
            return true;
        case Qt::Key_Home:
        case Qt::Key_End:
            // Plain Home and End move the caret in the text. Just the exact Ctrl combination goes
            // to the grid, so Ctrl+Shift+Home still selects text.
            if (mods == Qt::ControlModifier)
            {
                QApplication::sendEvent(ugItems, event);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return TfrmListClassified::eventFilter(watched, event);
}

// ---- group card

TfrmClassifiedGroupCard::TfrmClassifiedGroupCard(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
{
    setObjectName(QStringLiteral("frmClassifiedGroupCard"));
    auto *form = new QFormLayout();
    lblName = new QLabel(KTr("Название группы:"), pnlCard);
    lblName->setObjectName(QStringLiteral("lblName"));
    edName = new TDBEditor(pnlCard);
    edName->setObjectName(QStringLiteral("edName"));
    edName->SetDataSource(dsCardData);
    edName->SetDataField(QStringLiteral("Name"));
    lblName->setBuddy(edName);
    lblParent = new QLabel(KTr("Родительская группа:"), pnlCard);
    lblParent->setObjectName(QStringLiteral("lblParent"));
    edParent = new TDBEditorLookup(pnlCard);
    edParent->setObjectName(QStringLiteral("edParent"));
    edParent->SetDataSource(dsCardData);
    edParent->SetDataField(QStringLiteral("Parent"));
    lblParent->setBuddy(edParent);
    form->addRow(lblName, edName);
    form->addRow(lblParent, edParent);
    CardLayout()->addLayout(form);
    CardLayout()->addStretch();
    resize(400, 130);
}

TfrmClassifiedGroupCard::~TfrmClassifiedGroupCard()
{
    // The editor is a child widget and outlives this destructor body, so its list is closed and
    // its lookup source detached before the data set is closed. m_groups is null if InitForm did
    // not get that far.
    edParent->CloseUp(false);
    edParent->LookupParams().SetDataSource(nullptr);
    if (m_groups)
        m_groups->Close();
}

void TfrmClassifiedGroupCard::InitForm()
{
    TfrmCard::InitForm();
    // Checked before the drop-down is built, because that builds its tree of groups from this
    // class.
    if (!ObjectClass()->Class()->InheritsFrom(TClassifierGroup::StaticClass()))
        throw EKernel(QStringLiteral("TfrmClassifiedGroupCard: the card's class is no classifier group"));
    m_dropDown = new TTreeDropDown(this, ObjectClass()->Class());
    edParent->SetCustomDropDown(m_dropDown);
    // The parent's name comes from the same groups the tree shows.
    m_groups = new TCoatedColDataSet(this);
    m_groups->setObjectName(QStringLiteral("ccdGroups"));
    m_groups->SetCollection(m_dropDown->Classifier()->PlainGroups());
    m_groups->Open();
    m_groupsSource = new TDataSource(this);
    m_groupsSource->setObjectName(QStringLiteral("dsGroups"));
    m_groupsSource->SetDataSet(m_groups);
    // The lookup turns the stored id into a name: with Parent at 7, the row whose Id is 7 is found
    // in m_groups and its Name is shown.
    edParent->LookupParams().SetDataSource(m_groupsSource);
    edParent->LookupParams().SetKeyField(QStringLiteral("Id"));
    edParent->LookupParams().SetLookupField(QStringLiteral("Name"));
}

#include "moc_UKListClassified.cpp"
