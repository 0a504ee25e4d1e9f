/*
 * Keeps the check marks of a tree in a hash from node key to state, where a missing entry means
 * unchecked, and answers the tree view's questions about icons and marks through callbacks. A
 * click or a new selection changes the hash first and then refreshes the view; OnChange follows
 * for user actions. LoadTree has to come before SetSelection, because the walks start at m_root
 * and find nothing without it.
 */
#include "UVLItemSelectTree.h"

#include "UKException.h"
#include "UKKernelImages.h"
#include "UKTranslate.h"
#include "UKTree.h"
#include "UKTreeLoader.h"
#include "UKUtil.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeView>
#include <QVBoxLayout>

TfrItemSelectTree::TfrItemSelectTree(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TfrItemSelectTree"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frItems = new TfrTreeLoader(this);
    frItems->setObjectName(QStringLiteral("frItems"));
    layout->addWidget(frItems, 1);
    auto *buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("pnlButtons"));
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    btnAllItems = new QPushButton(KTr("Все"), buttons);
    btnAllItems->setObjectName(QStringLiteral("btnAllItems"));
    btnClearItems = new QPushButton(KTr("Очистить"), buttons);
    btnClearItems->setObjectName(QStringLiteral("btnClearItems"));
    row->addWidget(btnAllItems);
    row->addWidget(btnClearItems);
    row->addStretch(1);
    layout->addWidget(buttons);
    connect(btnAllItems, &QPushButton::clicked, this, [this] { SelectAll(); });
    connect(btnClearItems, &QPushButton::clicked, this, [this] { ClearSelection(); });

    // An object type outside the image list gets an empty icon.
    frItems->ObjectIcon = [this](TObjTreeObject *obj) { return ilItems.value(obj->ObjectType); };
    frItems->ObjectCheckState = [this](TObjTreeObject *obj) { return NodeState(obj); };
    frItems->OnCheckClicked = [this](TObjTreeObject *obj) { ToggleNode(obj); };
}

TfrItemSelectTree::~TfrItemSelectTree() = default;

QString TfrItemSelectTree::NodeKey(int objectType, TId id)
{
    // The zero character keeps the two numbers apart: type 1 with id 23 and type 12 with id 3
    // would otherwise both give "123".
    return QString::number(objectType) + QChar(0) + IdToStr(id);
}

QString TfrItemSelectTree::NodeKey(const TObjTreeObject *node)
{
    return NodeKey(node->ObjectType, node->Id());
}

void TfrItemSelectTree::LoadTree(TObjTreeObject *root, bool showRoot, bool cascade, const QList<QIcon> &images)
{
    ilItems = images;
    m_cascade = cascade;
    // Marks of the former tree go, and the images and mode are in place, before frItems loads,
    // since its callbacks read them.
    m_states.clear();
    m_root = root;
    m_showRoot = showRoot;
    frItems->LoadTree(root, showRoot);
}

Qt::CheckState TfrItemSelectTree::NodeState(TObjTreeObject *node) const
{
    // -1 stands for "no entry". UncheckedIndex is not stored: unchecking removes the key.
    switch (m_states.value(NodeKey(node), -1)) {
    case CheckedIndex: return Qt::Checked;
    case GrayedIndex: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
    }
}

bool TfrItemSelectTree::IsTopOrAbove(const TObjTreeObject *node) const
{
    // A null parent ends a climb as well as m_root does, so the loops over ancestors stop at
    // whichever comes first.
    return !node || node == m_root;
}

void TfrItemSelectTree::WriteState(TObjTreeObject *node, bool checked)
{
    if (checked)
        m_states.insert(NodeKey(node), CheckedIndex);
    else
        m_states.remove(NodeKey(node));
    if (!m_cascade)
        return;
    // In cascade mode the mark goes down to every descendant, and unchecking clears grayed entries
    // there too.
    TObjTree *children = node->Children();
    for (int i = 0; children->HasItem(i); ++i)
        WriteState(children->GetNode(i), checked);
}

void TfrItemSelectTree::ToggleNode(TObjTreeObject *node)
{
    if (m_updating > 0 || !node)
        return;
    // The counter stays raised until the method returns, Changed() included, so a toggle made from
    // inside OnChange is ignored. The scope guard lowers it even if something throws.
    ++m_updating;
    const auto done = qScopeGuard([this] { --m_updating; });
    const QString key = NodeKey(node);
    // A click on a grayed node checks it.
    if (m_cascade && m_states.value(key, -1) == GrayedIndex)
        m_states.remove(key);
    const bool checked = m_states.value(key, -1) != CheckedIndex;
    WriteState(node, checked);
    if (m_cascade) {
        GrayAncestors(node);
        // Ancestors are worked out from the bottom up, because each one looks at its direct
        // children, whose entries must be settled first. If A is checked with children B and C,
        // unchecking C turns A gray, and unchecking B then removes A's entry. Checking all the
        // children again leaves A gray, not checked.
        for (TObjTreeObject *a = node->GetParentNode(); !IsTopOrAbove(a); a = a->GetParentNode()) {
            bool any = false;
            TObjTree *children = a->Children();
            for (int i = 0; !any && children->HasItem(i); ++i)
                any = m_states.contains(NodeKey(children->GetNode(i)));
            if (any)
                m_states.insert(NodeKey(a), GrayedIndex);
            else
                m_states.remove(NodeKey(a));
        }
    }
    frItems->Model()->RefreshNodes();
    Changed();
}

void TfrItemSelectTree::GrayAncestors(TObjTreeObject *node)
{
    // An entry already there is left alone, so a checked ancestor is not turned gray at this step.
    for (TObjTreeObject *a = node->GetParentNode(); !IsTopOrAbove(a); a = a->GetParentNode())
        if (!m_states.contains(NodeKey(a)))
            m_states.insert(NodeKey(a), GrayedIndex);
}

QList<TObjTreeObject *> TfrItemSelectTree::TopNodes() const
{
    QList<TObjTreeObject *> nodes;
    if (!m_root)
        return nodes;
    if (m_showRoot)
        return {m_root};
    TObjTree *children = m_root->Children();
    for (int i = 0; children->HasItem(i); ++i)
        nodes << children->GetNode(i);
    return nodes;
}

void TfrItemSelectTree::GetSelection(TIdArray &ids, QList<int> &objectTypes) const
{
    ids.clear();
    objectTypes.clear();
    std::function<void(TObjTreeObject *)> visit = [&](TObjTreeObject *node) {
        const int state = m_states.value(NodeKey(node), -1);
        if (m_cascade && state < 0)
            return;
        // In cascade mode the walk stops at a checked node, so a checked group with five children
        // gives one id, its own. Without cascade each node is judged by itself, and checked nodes
        // are also found below unchecked or checked ones.
        if (state == CheckedIndex) {
            ids << node->Id();
            objectTypes << node->ObjectType;
            if (m_cascade)
                return;
        }
        TObjTree *children = node->Children();
        for (int i = 0; children->HasItem(i); ++i)
            visit(children->GetNode(i));
    };
    for (TObjTreeObject *top : TopNodes())
        visit(top);
}

void TfrItemSelectTree::GetSelectedIdList(TIdArray &ids) const
{
    QList<int> types;
    GetSelection(ids, types);
}

void TfrItemSelectTree::SetSelection(const TIdArray &ids, const QList<int> &objectTypes)
{
    KernelAssert(ids.size() == objectTypes.size(), QStringLiteral("SetSelection: arrays of different length"));
    ++m_updating;
    const auto done = qScopeGuard([this] { --m_updating; });
    m_states.clear();
    // The set makes one walk over the tree enough, however long the list is. Repeated ids
    // collapse, and ids that the tree does not hold leave no mark.
    QSet<QString> keys;
    for (int i = 0; i < ids.size(); ++i)
        keys.insert(NodeKey(objectTypes.at(i), ids.at(i)));
    std::function<void(TObjTreeObject *)> visit = [&](TObjTreeObject *node) {
        // An object type of -1 in the list matches the id under any type: the pair -1 and 7 checks
        // a node with id 7 whatever its type.
        if (keys.contains(NodeKey(node)) || keys.contains(NodeKey(-1, node->Id()))) {
            WriteState(node, true);
            if (m_cascade) {
                GrayAncestors(node);
                // WriteState has marked the subtree, so listed ids below this node add nothing.
                return;
            }
        }
        TObjTree *children = node->Children();
        for (int i = 0; children->HasItem(i); ++i)
            visit(children->GetNode(i));
    };
    for (TObjTreeObject *top : TopNodes())
        visit(top);
    frItems->Model()->RefreshNodes();
}

void TfrItemSelectTree::SetSelection(const TIdArray &ids, int objectType)
{
    SetSelection(ids, QList<int>(ids.size(), objectType));
}

void TfrItemSelectTree::SelectAll()
{
    TIdArray ids;
    QList<int> types;
    // A hidden root has no check box, so its id is left out. SetSelection does not fire OnChange,
    // which is why Changed() is called here, once for the whole change.
    for (TObjTreeObject *obj : frItems->FindObjects([](TObjTreeObject *) { return true; }))
        if (obj != m_root || m_showRoot) {
            ids << obj->Id();
            types << obj->ObjectType;
        }
    SetSelection(ids, types);
    Changed();
}

void TfrItemSelectTree::ClearSelection()
{
    SetSelection(TIdArray(), QList<int>());
    Changed();
}

void TfrItemSelectTree::Changed()
{
    if (OnChange)
        OnChange(this);
}

#include "moc_UVLItemSelectTree.cpp"
