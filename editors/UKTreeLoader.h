#pragma once
// A tree view over stored tree objects that makes nodes only for the levels
// the user can reach: one level below every visible node exists, so expand
// buttons are right, and deeper levels appear as nodes expand. Deletes and
// moves go through the tree objects' own transactions; the model follows
// the object that now stands for the row.
#include "UKTree.h"
#include "UKType.h"
#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QTreeView;

// The mime type of object ids dragged from a list onto a tree.
inline const char *const ObjectIdsMimeType = "application/x-velmora-object-ids";
QByteArray EncodeObjectIds(const TIdArray &ids);
TIdArray DecodeObjectIds(const QByteArray &data);

class TfrTreeLoader;

// Nodes in collection order; every node's data is its tree object.
class TTreeLoaderModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit TTreeLoaderModel(TfrTreeLoader *frame);
    ~TTreeLoaderModel() override;

    TObjTreeObject *ObjectOf(const QModelIndex &index) const;
    int NodeCount() const { return int(m_byObject.size()); }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // Every loaded node repaints (icons and check states changed outside the model).
    void RefreshNodes();
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    friend class TfrTreeLoader;
    struct TNode
    {
        TObjTreeObject *Object = nullptr;
        TNode *Parent = nullptr;
        std::vector<std::unique_ptr<TNode>> Children;
        bool Loaded = false;
    };
    TNode *NodeOf(const QModelIndex &index) const;
    QModelIndex IndexOf(const TNode *node) const;
    void Clear();
    TNode *Insert(TNode *parent, TObjTreeObject *obj);
    void Remove(TNode *node);
    void ForgetSubtree(const TNode *node);
    TObjTreeObject *DraggedObject(const QMimeData *data) const;

    TfrTreeLoader *m_frame;
    TNode m_top; // the invisible parent of the top level
    QHash<const TObjTreeObject *, TNode *> m_byObject;
};

class TfrTreeLoader : public QWidget
{
    Q_OBJECT
public:
    using TNodeUpdateEvent = std::function<void(const QModelIndex &node)>;
    using TMatch = std::function<bool(TObjTreeObject *obj)>;

    explicit TfrTreeLoader(QWidget *parent = nullptr);
    ~TfrTreeLoader() override;

    QTreeView *tvTree;
    QMenu *pmTree;
    TTreeLoaderModel *Model() const { return m_model; }
    TObjTreeObject *Root() const { return m_root; }
    // Shown on every node when set.
    QIcon NodeIcon;
    // When set: the icon of a node's object (instead of NodeIcon), its check
    // state (nodes become checkable), and a user's click on its check box.
    std::function<QIcon(TObjTreeObject *obj)> ObjectIcon;
    std::function<Qt::CheckState(TObjTreeObject *obj)> ObjectCheckState;
    std::function<void(TObjTreeObject *obj)> OnCheckClicked;

    void LoadTree(TObjTreeObject *root, bool showRoot, TNodeUpdateEvent nodeUpdate = {});
    void LoadChildren(const QModelIndex &node);
    void ReloadChildren(const QModelIndex &node);
    QModelIndex GetNodeOfObject(TObjTreeObject *obj);
    QModelIndex FindNodeById(TId id);
    QList<TObjTreeObject *> FindObjects(const TMatch &match);
    TObjTreeObject *FindObject(const TMatch &match);
    // The node the popup opened on when the sender is its menu or an action of it, else the selected node.
    QModelIndex GetActionNode(QObject *sender = nullptr) const;
    TObjTreeObject *GetActionObject(QObject *sender = nullptr) const;
    QModelIndex SelectedNode() const;
    TObjTreeObject *SelectedObject() const { return m_model->ObjectOf(SelectedNode()); }
    void ExpandNode(const QModelIndex &node, bool recursive, bool withParents);
    void SelectNode(const QModelIndex &node);
    QModelIndex AddObjectNode(const QModelIndex &parent, TObjTreeObject *obj);
    void DeleteActionObject(QObject *sender = nullptr);
    // Moves the node's object under the target's in one transaction; the node is made again for the new object.
    void MoveNode(const QModelIndex &node, const QModelIndex &target);
    // The ids of the expanded nodes, in tree order.
    TIdArray ExpandedIds() const;

    // Rows of a list dropped on a node.
    std::function<void(const TIdArray &ids, TObjTreeObject *target)> OnItemsDropped;
    // Runs a drop of the tree's own node (a list holds its group reloads meanwhile).
    std::function<void(const std::function<void()> &move)> WrapTreeDrop;

private:
    friend class TTreeLoaderModel;
    void NodeUpdate(const QModelIndex &node);
    void Expanded(const QModelIndex &node);

    TTreeLoaderModel *m_model;
    TObjTreeObject *m_root = nullptr;
    bool m_showRoot = false;
    TNodeUpdateEvent m_nodeUpdate;
    QPersistentModelIndex m_popupNode;
};
