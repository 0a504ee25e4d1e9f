/*
 * Shows a tree of TObjTreeObject in a QTreeView and makes its nodes level by level. LoadTree fills
 * the top level and the one below; each expansion then loads one level more, so the view knows
 * beforehand which nodes can be opened. The model owns the nodes and finds them by object through
 * m_byObject, but the objects belong to the caller's tree and must outlive their nodes or have
 * them removed. Searches walk the objects, and GetNodeOfObject makes the nodes still lacking on
 * the way to a hit. Adding, deleting, moving and dropping change the objects first and then bring
 * the nodes in line.
 */
#include "UKTreeLoader.h"
#include "UKApplication.h"
#include "UKDelayedCursor.h"
#include <QDataStream>
#include <QHeaderView>
#include <QIODevice>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
const int TreeCursorDelay = 200;
// A node dragged inside one tree: the model and the object, valid only in this process.
const char *const TreeNodeMimeType = "application/x-velmora-tree-node";

class TFindWalker : public TObjTreeWalker
{
public:
    TFindWalker(const TfrTreeLoader::TMatch &match, bool firstOnly)
        : m_match(match)
        , m_firstOnly(firstOnly)
    {
    }
    bool Visit(TObjTreeObject *node, bool &cont) override
    {
        if (!m_match(node))
            return false;
        Found << node;
        if (m_firstOnly)
            cont = false;
        return true;
    }
    QList<TObjTreeObject *> Found;

private:
    // Held by reference, so a walker must not outlive the match it was given; FindObjects and
    // FindObject use it within one call.
    const TfrTreeLoader::TMatch &m_match;
    bool m_firstOnly;
};
} // namespace

// Writes the count as 32 bits and then each id as 64 bits, so two ids take 4 + 16 = 20 bytes.
// DecodeObjectIds reads the same layout, and the two have to change together.
QByteArray EncodeObjectIds(const TIdArray &ids)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << qint32(ids.size());
    for (TId id : ids)
        out << qint64(id);
    return data;
}

// Data cut short gives the ids that are complete: a count of 3 followed by 16 bytes yields two
// ids. Empty data or a negative count yields none.
TIdArray DecodeObjectIds(const QByteArray &data)
{
    QDataStream in(data);
    qint32 count = 0;
    in >> count;
    TIdArray ids;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i)
    {
        qint64 id = 0;
        in >> id;
        // The read may have failed just now, and the id would then be a 0 that was never written.
        if (in.status() == QDataStream::Ok)
            ids << id;
    }
    return ids;
}

// ---- model

TTreeLoaderModel::TTreeLoaderModel(TfrTreeLoader *frame)
    : QAbstractItemModel(frame)
    , m_frame(frame)
{
}

TTreeLoaderModel::~TTreeLoaderModel() = default;

// An invalid index stands for m_top, the invisible node above the first level, as Qt uses it for
// the root. m_top has no object, so code that needs one must test the index first.
TTreeLoaderModel::TNode *TTreeLoaderModel::NodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TNode *>(index.internalPointer()) : const_cast<TNode *>(&m_top);
}

// The row is looked up among the siblings and not stored in the node, so inserting and removing
// need no renumbering; the price is a search through the level. Null, m_top and a node not found
// give an invalid index.
QModelIndex TTreeLoaderModel::IndexOf(const TNode *node) const
{
    if (!node || node == &m_top || !node->Parent)
        return QModelIndex();
    const auto &siblings = node->Parent->Children;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node)
            return createIndex(int(i), 0, const_cast<TNode *>(node));
    return QModelIndex();
}

TObjTreeObject *TTreeLoaderModel::ObjectOf(const QModelIndex &index) const
{
    return index.isValid() ? NodeOf(index)->Object : nullptr;
}

void TTreeLoaderModel::Clear()
{
    beginResetModel();
    m_top.Children.clear();
    // The map points into the nodes just freed, so both are emptied within the same reset.
    m_byObject.clear();
    endResetModel();
}

// Equal positions put the new node before the one already there. With siblings at 0, 2 and 5, an
// object at 3 gets row 2, and one at 2 gets row 1.
TTreeLoaderModel::TNode *TTreeLoaderModel::Insert(TNode *parent, TObjTreeObject *obj)
{
    // Siblings keep the order of their collection.
    int row = 0;
    const int index = obj->Index();
    while (row < int(parent->Children.size()) && parent->Children[size_t(row)]->Object->Index() < index)
        ++row;
    auto node = std::make_unique<TNode>();
    node->Object = obj;
    node->Parent = parent;
    // The plain pointer is taken before the node moves into the vector. It stays good when rows
    // shift, since the vector holds pointers and the node itself does not move.
    TNode *raw = node.get();
    // Qt wants the announcement before the change and with the row the node will get. For m_top,
    // IndexOf gives the invalid index that means the root.
    beginInsertRows(IndexOf(parent), row, row);
    parent->Children.insert(parent->Children.begin() + row, std::move(node));
    m_byObject.insert(obj, raw);
    endInsertRows();
    return raw;
}

void TTreeLoaderModel::ForgetSubtree(const TNode *node)
{
    // The objects may be gone already: their addresses serve as keys only.
    m_byObject.remove(node->Object);
    for (const auto &c : node->Children)
        ForgetSubtree(c.get());
}

// Frees the node with everything below it, so pointers to any of these nodes are dead afterwards.
// The object itself is not touched.
void TTreeLoaderModel::Remove(TNode *node)
{
    TNode *parent = node->Parent;
    // The row has to be found while the node is still among its siblings; the announcement and the
    // erase both use it.
    const QModelIndex index = IndexOf(node);
    beginRemoveRows(IndexOf(parent), index.row(), index.row());
    // Must come before the erase, which frees the nodes that this walk goes through.
    ForgetSubtree(node);
    parent->Children.erase(parent->Children.begin() + index.row());
    endRemoveRows();
}

QModelIndex TTreeLoaderModel::index(int row, int column, const QModelIndex &parent) const
{
    const TNode *p = NodeOf(parent);
    if (column != 0 || row < 0 || row >= int(p->Children.size()))
        return QModelIndex();
    // The index carries the node's address, which lets NodeOf get back to the node without a
    // search.
    return createIndex(row, 0, p->Children[size_t(row)].get());
}

QModelIndex TTreeLoaderModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    return IndexOf(NodeOf(child)->Parent);
}

int TTreeLoaderModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only the first column has children.
    if (parent.column() > 0)
        return 0;
    return int(NodeOf(parent)->Children.size());
}

int TTreeLoaderModel::columnCount(const QModelIndex &) const
{
    return 1;
}

// An icon chosen per object through ObjectIcon wins over the common NodeIcon. Without
// ObjectCheckState no check state is returned, and the view draws no check box.
QVariant TTreeLoaderModel::data(const QModelIndex &index, int role) const
{
    TObjTreeObject *obj = ObjectOf(index);
    if (!obj)
        return QVariant();
    if (role == Qt::DisplayRole)
    {
        // The attribute shown as the name is asked of each object, as the objects in one tree may
        // differ in it. An object that names none shows an empty text.
        const QString attr = obj->GetNameAttr();
        return attr.isEmpty() ? QString() : obj->GetAttrValue(attr).AsString();
    }
    if (role == Qt::DecorationRole && m_frame->ObjectIcon)
        return m_frame->ObjectIcon(obj);
    if (role == Qt::DecorationRole && !m_frame->NodeIcon.isNull())
        return m_frame->NodeIcon;
    if (role == Qt::CheckStateRole && m_frame->ObjectCheckState)
        return m_frame->ObjectCheckState(obj);
    return QVariant();
}

// The state Qt proposes is ignored; a click is merely reported with its object. Without a handler
// the click is refused.
bool TTreeLoaderModel::setData(const QModelIndex &index, const QVariant &, int role)
{
    TObjTreeObject *obj = ObjectOf(index);
    if (!obj || role != Qt::CheckStateRole || !m_frame->OnCheckClicked)
        return false;
    // The owner decides the new states (its own rules, not Qt's tristate) and refreshes.
    m_frame->OnCheckClicked(obj);
    return true;
}

// Tells the view to ask again for icons and check states, not for the names. The dataChanged
// signal covers rows under one parent, so every level that has nodes sends its own.
void TTreeLoaderModel::RefreshNodes()
{
    std::function<void(const TNode *)> walk = [&](const TNode *parent) {
        if (parent->Children.empty())
            return;
        const QModelIndex first = parent == &m_top ? index(0, 0) : index(0, 0, IndexOf(parent));
        const QModelIndex last = first.siblingAtRow(int(parent->Children.size()) - 1);
        emit dataChanged(first, last, {Qt::DecorationRole, Qt::CheckStateRole});
        for (const auto &child : parent->Children)
            walk(child.get());
    };
    walk(&m_top);
}

// Any node can be dragged or dropped on as far as the flags go; whether a particular drop is
// allowed is decided in canDropMimeData.
Qt::ItemFlags TTreeLoaderModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    if (index.isValid())
        f |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.isValid() && m_frame->ObjectCheckState)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// Both formats are accepted in a drop, but mimeData produces only the first. A list of ids has to
// come from a drag started elsewhere.
QStringList TTreeLoaderModel::mimeTypes() const
{
    return {QLatin1String(TreeNodeMimeType), QLatin1String(ObjectIdsMimeType)};
}

QMimeData *TTreeLoaderModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty() || !ObjectOf(indexes.first()))
        return nullptr;
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    // The model's address tells drags of this tree from those of another, and the object's address
    // tells which node was taken. Only the first index is carried, which suits the tree's single
    // selection.
    out << quint64(quintptr(this)) << quint64(quintptr(ObjectOf(indexes.first())));
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(TreeNodeMimeType), data);
    return mime;
}

// The address from the drag is compared as a number and not followed. An object whose node has
// gone during the drag is therefore not found, and the result is null.
TObjTreeObject *TTreeLoaderModel::DraggedObject(const QMimeData *data) const
{
    if (!data || !data->hasFormat(QLatin1String(TreeNodeMimeType)))
        return nullptr;
    QDataStream in(data->data(QLatin1String(TreeNodeMimeType)));
    quint64 model = 0, object = 0;
    in >> model >> object;
    if (in.status() != QDataStream::Ok || model != quint64(quintptr(this)))
        return nullptr;
    // Only an object that still has a node of this tree counts.
    for (auto it = m_byObject.cbegin(); it != m_byObject.cend(); ++it)
        if (quint64(quintptr(it.key())) == object)
            return it.value()->Object;
    return nullptr;
}

// Empty space below the nodes has no target object and refuses every drop. Ids are accepted on any
// node once OnItemsDropped is set; a node of the tree itself needs the consent of CanMoveTo.
bool TTreeLoaderModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int,
                                       const QModelIndex &parent) const
{
    TObjTreeObject *target = ObjectOf(parent);
    if (!target || !data)
        return false;
    if (data->hasFormat(QLatin1String(ObjectIdsMimeType)))
        return bool(m_frame->OnItemsDropped);
    TObjTreeObject *dragged = DraggedObject(data);
    return dragged && dragged->CanMoveTo(target);
}

bool TTreeLoaderModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                    const QModelIndex &parent)
{
    // The test is repeated here so that the code below can rely on a target and, for a node of
    // this tree, on a dragged object.
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    TObjTreeObject *target = ObjectOf(parent);
    bool done = false;
    RunGuarded(nullptr, [&] {
        if (data->hasFormat(QLatin1String(ObjectIdsMimeType)))
        {
            const ICursorHolderPtr cursor = GetDelayedCursor(Qt::WaitCursor, TreeCursorDelay);
            m_frame->OnItemsDropped(DecodeObjectIds(data->data(QLatin1String(ObjectIdsMimeType))), target);
        }
        else
        {
            const QModelIndex node = IndexOf(m_byObject.value(DraggedObject(data)));
            // Persistent, so the target is still the right node if WrapTreeDrop changes rows
            // before it runs the move.
            const QPersistentModelIndex to(parent);
            // The move refers to local variables, so WrapTreeDrop has to run it before it returns
            // and must not keep it for later.
            auto move = [&] { m_frame->MoveNode(node, to); };
            if (m_frame->WrapTreeDrop)
                m_frame->WrapTreeDrop(move);
            else
                move();
        }
        done = true;
    });
    // The tree moved the node itself; the view must not remove anything.
    Q_UNUSED(done);
    return false;
}

// ---- frame

TfrTreeLoader::TfrTreeLoader(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frTree"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tvTree = new QTreeView(this);
    tvTree->setObjectName(QStringLiteral("tvTree"));
    tvTree->header()->hide();
    // A long group name scrolls sideways rather than end in "…".
    tvTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvTree->header()->setStretchLastSection(false);
    tvTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvTree->setSelectionMode(QAbstractItemView::SingleSelection);
    tvTree->setDragEnabled(true);
    tvTree->setAcceptDrops(true);
    tvTree->setDropIndicatorShown(true);
    tvTree->setDragDropMode(QAbstractItemView::DragDrop);
    // After a drop with a move action the view deletes the dragged rows itself. MoveNode has
    // already dealt with them, so the drag is declared a copy.
    tvTree->setDefaultDropAction(Qt::CopyAction);
    tvTree->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tvTree);
    m_model = new TTreeLoaderModel(this);
    tvTree->setModel(m_model);
    pmTree = new QMenu(this);
    pmTree->setObjectName(QStringLiteral("pmTree"));
    // The popup's node counts only for the actions it runs.
    connect(pmTree, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, [this] { m_popupNode = QModelIndex(); }); });
    connect(tvTree, &QTreeView::expanded, this, [this](const QModelIndex &i) { RunGuarded(nullptr, [&] { Expanded(i); }); });
    connect(tvTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // Remembered so that the actions of the menu work on this node even if the selection
        // changes while the menu is open.
        m_popupNode = SelectedNode();
        if (!pmTree->actions().isEmpty())
            pmTree->popup(tvTree->viewport()->mapToGlobal(pos));
    });
}

// The view must let go of the model before the frame's members are destroyed: data and flags read
// NodeIcon, ObjectIcon and ObjectCheckState from the frame, while the child widgets are deleted
// only later.
TfrTreeLoader::~TfrTreeLoader()
{
    tvTree->setModel(nullptr);
}

void TfrTreeLoader::NodeUpdate(const QModelIndex &node)
{
    if (m_nodeUpdate)
        m_nodeUpdate(node);
}

void TfrTreeLoader::LoadTree(TObjTreeObject *root, bool showRoot, TNodeUpdateEvent nodeUpdate)
{
    m_nodeUpdate = std::move(nodeUpdate);
    // Stays null until the nodes are made, so a search started from the nodeUpdate callback finds
    // nothing and does not walk a tree still being loaded.
    m_root = nullptr;
    m_showRoot = showRoot;
    // The old nodes go before anything else, which makes LoadTree(nullptr, false) the way to
    // detach the frame from objects about to be destroyed.
    m_model->Clear();
    if (!root)
        return;
    if (showRoot)
        m_model->Insert(&m_model->m_top, root);
    else
    {
        TObjTree *children = root->Children();
        for (int i = 0; children->HasItem(i); ++i)
            m_model->Insert(&m_model->m_top, children->GetNode(i));
    }
    // The second level is loaded at once because the view draws an expand arrow only where the
    // model already has children.
    for (int i = 0; i < m_model->rowCount(); ++i)
        LoadChildren(m_model->index(i, 0));
    m_root = root;
    if (m_model->rowCount() > 0)
        tvTree->setCurrentIndex(m_model->index(0, 0));
}

// Makes a node's level once. Later calls return at the first test, and a node that already has
// child nodes counts as loaded too.
void TfrTreeLoader::LoadChildren(const QModelIndex &node)
{
    TTreeLoaderModel::TNode *n = m_model->NodeOf(node);
    if (!node.isValid() || n->Loaded || !n->Children.empty())
        return;
    const ICursorHolderPtr cursor = GetDelayedCursor(Qt::WaitCursor, TreeCursorDelay);
    // Set before the loop, so a NodeUpdate handler that comes back to this node does not load the
    // level twice. It also marks nodes without children, whose empty collection is then not asked
    // again.
    n->Loaded = true;
    TObjTree *children = n->Object->Children();
    for (int i = 0; children->HasItem(i); ++i)
    {
        m_model->Insert(n, children->GetNode(i));
        NodeUpdate(m_model->IndexOf(n->Children.back().get()));
    }
}

// The nodes go before the collection is reloaded, since the reload may replace the objects they
// point to. The index passed in stays good, as only rows below it change.
void TfrTreeLoader::ReloadChildren(const QModelIndex &node)
{
    TTreeLoaderModel::TNode *n = m_model->NodeOf(node);
    if (!node.isValid())
        return;
    // Taking the last child each time avoids shifting the remaining ones.
    while (!n->Children.empty())
        m_model->Remove(n->Children.back().get());
    // Without this LoadChildren would take the emptied node for loaded and leave it without
    // children.
    n->Loaded = false;
    n->Object->Children()->Reload();
    LoadChildren(node);
}

// Keeps the tree one level ahead: the rows coming into view get their own children now. The
// updates follow in a second loop, so a handler finds the children of every row in this level in
// place.
void TfrTreeLoader::Expanded(const QModelIndex &node)
{
    const int rows = m_model->rowCount(node);
    for (int i = 0; i < rows; ++i)
        LoadChildren(m_model->index(i, 0, node));
    for (int i = 0; i < rows; ++i)
        NodeUpdate(m_model->index(i, 0, node));
}

// Climbs to the nearest ancestor that has a node and loads the levels on the way back. If A has a
// node and C lies under B under A, loading A makes B and loading B makes C. The result is invalid
// when no ancestor has a node.
QModelIndex TfrTreeLoader::GetNodeOfObject(TObjTreeObject *obj)
{
    if (!obj)
        return QModelIndex();
    if (TTreeLoaderModel::TNode *n = m_model->m_byObject.value(obj))
        return m_model->IndexOf(n);
    TObjTreeObject *parent = obj->GetParentNode();
    if (!parent)
        return QModelIndex();
    const QModelIndex parentNode = GetNodeOfObject(parent);
    if (!parentNode.isValid())
        return QModelIndex();
    LoadChildren(parentNode);
    // The object may be absent even from the loaded level; the lookup then gives null, which
    // IndexOf turns into an invalid index.
    return m_model->IndexOf(m_model->m_byObject.value(obj));
}

// Searches the objects and not the nodes, so a group in a branch never opened is found as well,
// and its node is made on the way.
QModelIndex TfrTreeLoader::FindNodeById(TId id)
{
    // A root without a node of its own is never the answer.
    TObjTreeObject *obj =
        FindObject([this, id](TObjTreeObject *o) { return o->Id() == id && (m_showRoot || o != m_root); });
    return GetNodeOfObject(obj);
}

QList<TObjTreeObject *> TfrTreeLoader::FindObjects(const TMatch &match)
{
    if (!m_root)
        return {};
    TFindWalker walker(match, false);
    walker.Walk(m_root, false);
    return walker.Found;
}

TObjTreeObject *TfrTreeLoader::FindObject(const TMatch &match)
{
    if (!m_root)
        return nullptr;
    TFindWalker walker(match, true);
    walker.Walk(m_root, false);
    // Gives null when nothing matched, as value does not fail on an empty list.
    return walker.Found.value(0);
}

QModelIndex TfrTreeLoader::SelectedNode() const
{
    return tvTree->currentIndex();
}

// A call from the popup menu or one of its actions gets the node the menu was opened for, any
// other sender the current one. The menu hides before its action runs; m_popupNode is still there
// because it is cleared by a zero timer, after the action.
QModelIndex TfrTreeLoader::GetActionNode(QObject *sender) const
{
    const bool fromPopup = sender == pmTree || (qobject_cast<QAction *>(sender) &&
                                                pmTree->actions().contains(static_cast<QAction *>(sender)));
    return fromPopup && m_popupNode.isValid() ? QModelIndex(m_popupNode) : SelectedNode();
}

TObjTreeObject *TfrTreeLoader::GetActionObject(QObject *sender) const
{
    return m_model->ObjectOf(GetActionNode(sender));
}

// Opens the node and, if asked, the branches above and below it. The recursion passes false for
// the parents, which are open by then. A recursive call loads the whole subtree, so it can take
// long on a large tree.
void TfrTreeLoader::ExpandNode(const QModelIndex &node, bool recursive, bool withParents)
{
    if (!node.isValid())
        return;
    const ICursorHolderPtr cursor = GetDelayedCursor(Qt::WaitCursor, TreeCursorDelay);
    if (withParents)
        for (QModelIndex p = node.parent(); p.isValid(); p = p.parent())
            tvTree->expand(p);
    tvTree->expand(node);
    // The view tells nothing for a node it counts as expanded already.
    Expanded(node);
    if (recursive)
        for (int i = 0; i < m_model->rowCount(node); ++i)
            ExpandNode(m_model->index(i, 0, node), true, false);
}

// Opens the branches above the node but not the node itself. An invalid index leaves the selection
// as it is.
void TfrTreeLoader::SelectNode(const QModelIndex &node)
{
    if (!node.isValid())
        return;
    for (QModelIndex p = node.parent(); p.isValid(); p = p.parent())
        tvTree->expand(p);
    tvTree->setCurrentIndex(node);
}

// For an object already placed in its parent's collection, as Insert reads its position there. An
// invalid parent puts the node on the top level. The parent is updated too, since its look may
// depend on having children.
QModelIndex TfrTreeLoader::AddObjectNode(const QModelIndex &parent, TObjTreeObject *obj)
{
    TTreeLoaderModel::TNode *p = m_model->NodeOf(parent);
    TTreeLoaderModel::TNode *n = m_model->Insert(p, obj);
    const QModelIndex index = m_model->IndexOf(n);
    NodeUpdate(index);
    if (parent.isValid())
        NodeUpdate(parent);
    LoadChildren(index);
    return index;
}

void TfrTreeLoader::DeleteActionObject(QObject *sender)
{
    const QModelIndex node = GetActionNode(sender);
    TObjTreeObject *obj = m_model->ObjectOf(node);
    if (!obj)
        return;
    // The parent is noted before the node goes, because it can no longer be asked for afterwards.
    const QPersistentModelIndex parent = node.parent();
    TTreeLoaderModel::TNode *n = m_model->NodeOf(node);
    TObjTreeObject::DeleteWithChildren(obj);
    // DeleteWithChildren clears the pointer when the object is gone. If it is still set, nothing
    // was deleted and the node has to stay.
    if (obj)
        return;
    // The node's object no longer exists here; Remove uses its address just as a key of the map.
    m_model->Remove(n);
    if (parent.isValid())
        NodeUpdate(parent);
}

void TfrTreeLoader::MoveNode(const QModelIndex &node, const QModelIndex &target)
{
    TObjTreeObject *obj = m_model->ObjectOf(node);
    TObjTreeObject *to = m_model->ObjectOf(target);
    if (!obj || !to)
        return;
    const QPersistentModelIndex oldParent = node.parent();
    // Removing the node can shift the target. If the node is row 1 and the target row 3 under the
    // same parent, the target becomes row 2, and only a persistent index follows that.
    const QPersistentModelIndex targetNode = target;
    TTreeLoaderModel::TNode *n = m_model->NodeOf(node);
    TObjTreeObject *const before = obj;
    TObjTreeObject::MoveTo(obj, to);
    // A move shows itself by MoveTo putting another object into obj. The same pointer as before
    // means that nothing moved, and the nodes are left alone.
    if (obj == before)
        return;
    // The old node still refers to the object from before the move, so it is dropped and a new one
    // is made under the target.
    m_model->Remove(n);
    if (oldParent.isValid())
        NodeUpdate(oldParent);
    TTreeLoaderModel::TNode *t = m_model->NodeOf(targetNode);
    // Under a target whose level is not made yet, the level brings the object along.
    if (!t->Loaded && t->Children.empty())
        LoadChildren(targetNode);
    else
        AddObjectNode(targetNode, obj);
}

// Gives a parent's id before those of its children, so the branches can be opened again in the
// order of the list. Nodes that are open inside a closed branch are left out, as the walk goes
// down only through open ones.
TIdArray TfrTreeLoader::ExpandedIds() const
{
    TIdArray ids;
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int i = 0; i < m_model->rowCount(parent); ++i)
        {
            const QModelIndex idx = m_model->index(i, 0, parent);
            if (tvTree->isExpanded(idx))
            {
                ids << m_model->ObjectOf(idx)->Id();
                walk(idx);
            }
        }
    };
    walk(QModelIndex());
    return ids;
}

#include "moc_UKTreeLoader.cpp"
