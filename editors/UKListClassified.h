#pragma once
// Lists of objects that belong to classifier groups: the group tree on the
// left filters the grid, groups are added, edited, deleted and moved in the
// tree, and rows dragged onto a group move into it.
#include "UKCard.h"
#include "UKClassifier.h"
#include "UKGenericDialog.h"
#include "UKList.h"
#include "UKTreeLoader.h"

class QLabel;
class QLineEdit;
class TDBEditor;
class TDBEditorLookup;
class TTreeDropDown;

class TListClassifiedRegInfo : public TListRegInfo
{
    K_COATED(TListClassifiedRegInfo, TListRegInfo)
public:
    QString GroupCardFormId;
    // The classifier's group class, a TClassifierGroup descendant.
    const TStoredRecordClass *GroupClass = nullptr;
    static void Published(TPublisher<TListClassifiedRegInfo> &p)
    {
        p.Field("GroupCardFormId", &TListClassifiedRegInfo::GroupCardFormId);
    }
    void AssignTo(TCoatedObject &target) const override;
    void Clear()
    {
        TListRegInfo::Clear();
        GroupClass = nullptr;
    }
};

class TExpandedNode : public TCoatedObject
{
    K_COATED(TExpandedNode, TCoatedObject)
public:
    qint64 NodeId = 0;
    static void Published(TPublisher<TExpandedNode> &p) { p.Field("NodeId", &TExpandedNode::NodeId); }
};

class TExpandedNodes : public TCoatedCollection
{
    K_COATED_COLLECTION(TExpandedNodes, TCoatedCollection, TExpandedNode)
};

class TListClassifiedSettings : public TListSettings
{
    K_COATED(TListClassifiedSettings, TListSettings)
public:
    std::unique_ptr<TExpandedNodes> ExpandedNodes = std::make_unique<TExpandedNodes>(this);
    qint64 LastSelectedNode = 0;
    static void Published(TPublisher<TListClassifiedSettings> &p)
    {
        p.Field("ExpandedNodes", &TListClassifiedSettings::ExpandedNodes);
        p.Field("LastSelectedNode", &TListClassifiedSettings::LastSelectedNode);
    }
    void ApplyToForm() override;
    void ReadFromForm() override;
};

// Edits a group's name in a small modal dialog.
class TfrmClassifierGroupNameDlg : public TfrmGenericDialog
{
    Q_OBJECT
public:
    explicit TfrmClassifierGroupNameDlg(QWidget *parent = nullptr);
    QLabel *lblGroupName;
    TDBEditor *edGroupName;
    TCoatedObjDataSet *codGroup;
    TDataSource *dsGroup;

protected:
    void DoOK() override;
};

class TEditClassifierGroup : public IEditClassifierGroup
{
public:
    bool EditGroup(TClassifierGroup *group, const QString &nameAttr) override;
};

class TfrmListClassified : public TfrmList
{
    Q_OBJECT
public:
    explicit TfrmListClassified(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmListClassified() override;

    QSplitter *spTree;
    QFrame *pnlTree;
    QToolBar *tlbTree;
    TfrTreeLoader *frTree;
    QAction *aAddSibling;
    QAction *aAddChild;
    QAction *aEditNode;
    QAction *aDeleteNode;

    TListClassifiedRegInfo *GetClassifiedRegInfo() const;
    TClassifier *Classifier() const { return m_classifier.get(); }
    // The group the grid was last loaded for.
    TId LoadedGroupId() const { return m_loadedGroupId; }
    // The node selected after loading; the stored settings set it.
    void SetNodeToSelect(TId id) { m_selectId = id; }
    void SetExpandedIds(const TIdArray &ids) { m_expanded = ids; }

    virtual void LoadGroupTree();
    IQueryTextPtr BuildQuery() override;
    void LoadItems() override;
    void OpenCard(int mode) override;
    // Moves the objects into the group of the target node, each in its own transaction.
    void DropItems(const TIdArray &ids, TObjTreeObject *target);
    void GroupsChanged(const TNotification &n);

protected:
    void InitForm() override;
    void AfterConstruction() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void TreeChanged();
    void OpenGroupCard(TId id, TId parent, bool setParent);
    void DeleteGroup();
    QString GroupAttr() const;
    void SubscribeGroups(bool subscribe);

    std::unique_ptr<TClassifier> m_classifier;
    TIdArray m_expanded;
    TId m_selectId = 0;
    TId m_loadedGroupId = 0;
    int m_loading = 0;
    int m_suppressGroupChange = 0;
    QString m_groupTable;
    QPoint m_dragStart;
};

class TfrmNamedObjectListClassified : public TfrmListClassified
{
    Q_OBJECT
public:
    explicit TfrmNamedObjectListClassified(const TFormContext &context, QWidget *parent = nullptr);
    QFrame *pnlFilter;
    QLabel *lblName;
    QLineEdit *edName;

    IQueryTextPtr BuildQuery() override;
    void SetQueryParams(IQuery &query) override;
    // The LIKE pattern of a typed text: upper-cased, "\", "%" and "_" escaped with "\", wrapped in "%".
    static QString NamePattern(const QString &text);

protected:
    void AfterConstruction() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString NameColumn() const;
};

// The card of a group: its name and, chosen from the group tree, its parent.
// Descendants name the group class (ObjectClass).
class TfrmClassifiedGroupCard : public TfrmCard
{
    Q_OBJECT
public:
    explicit TfrmClassifiedGroupCard(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmClassifiedGroupCard() override;

    QLabel *lblName;
    QLabel *lblParent;
    TDBEditor *edName;
    TDBEditorLookup *edParent;
    TTreeDropDown *ParentDropDown() const { return m_dropDown; }

protected:
    void InitForm() override;

private:
    TTreeDropDown *m_dropDown = nullptr;
    TCoatedColDataSet *m_groups = nullptr;
    TDataSource *m_groupsSource = nullptr;
};
