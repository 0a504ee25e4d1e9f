#pragma once
// The classifier: a tree of groups with two virtual folders above it, "Все"
// (-12345, whose children are the top-level groups) and "Неклассифицированные"
// (0, without groups), and the integrity rules that keep classified objects
// in leaf groups only.

#include "UKAutoRefreshCollection.h"
#include "UKTree.h"

#include <QHash>

class TClassifier;
class TClassifierGroup;

// Shows a group for editing; False: cancelled.
class IEditClassifierGroup : public IInterface
{
public:
    virtual bool EditGroup(TClassifierGroup *group, const QString &nameAttr) = 0;
};
using IEditClassifierGroupPtr = std::shared_ptr<IEditClassifierGroup>;

class TClassifierGroupBasic : public TObjTreeObject
{
    K_STORED_RECORD(TClassifierGroupBasic, TObjTreeObject)
public:
    QString Name;
    static void Published(TPublisher<TClassifierGroupBasic> &p) { p.Field("Name", &TClassifierGroupBasic::Name); }
    QString GetNameAttr() const override { return QStringLiteral("Name"); }
    TId AddChildNode() override;

    // The classifier at the root of the node's tree; nil outside a classifier.
    TClassifier *GetClassifier();
};

// The base of the program's group classes.
class TClassifierGroup : public TClassifierGroupBasic
{
    K_STORED_RECORD(TClassifierGroup, TClassifierGroupBasic)
public:
    TId Parent = 0;
    static void Published(TPublisher<TClassifierGroup> &p) { p.Field<pt::TId>("Parent", &TClassifierGroup::Parent); }

    // The Parent of the last load or save.
    TId SavedParent() const { return m_savedParent; }

    std::unique_ptr<TObjTree> CreateChildren() override;
    TId AddSiblingNode() override;
    bool CanMoveUnder(TObjTreeObject *newParent) override;
    void DoMoveTo(TObjTreeObject *newParent) override;
    void EditNode() override;
    void DeleteNode() override;
    bool CanAddSibling() override { return true; }
    bool CanAddChild() override { return true; }
    bool CanDeleteNode() override { return true; }
    bool CanEditNode() override { return true; }

    void DoAfterSave(bool wasNew) override;
    void WriteState(TStoredRecordStateWriter &writer) override;

private:
    qint64 m_savedParent = 0;
};

class TClassifierFolder : public TClassifierGroupBasic
{
    K_STORED_RECORD(TClassifierFolder, TClassifierGroupBasic)
public:
    static QString GetTableName() { return QString(); }
    bool IsAllFolder() const { return Id() == AllFolderId; }

    std::unique_ptr<TObjTree> CreateChildren() override;
    // The group class of the folder's classifier.
    const TCoatedClass *GetChildClass() const override;
    bool CanMoveUnder(TObjTreeObject *) override { return IsAllFolder(); }
    bool CanAddChild() override { return IsAllFolder(); }
    bool CanDeleteNode() override { return false; }

    static constexpr TId AllFolderId = -12345;
    static constexpr TId UnclassifiedFolderId = 0;
};

class TClassifierGroups : public TObjTree
{
    K_COATED_COLLECTION(TClassifierGroups, TObjTree, TClassifierGroupBasic)
public:
    void GetLoadQuery(IQueryPtr &query) override;
    QList<int> GetSortAttrs() const override;
};

class TClassiferFolders : public TObjTree
{
    K_COATED_COLLECTION(TClassiferFolders, TObjTree, TClassifierFolder)
public:
    void GetLoadQuery(IQueryPtr &query) override;
};

// All groups of the group class ordered by Parent, reloaded when the group
// table changes, with an index from a parent id to its first group.
class TClassifierGroupsPlain : public TAutoRefreshCollection
{
    K_CLASS(TClassifierGroupsPlain, TAutoRefreshCollection)
public:
    using TAutoRefreshCollection::TAutoRefreshCollection;
    void GetLoadQuery(IQueryPtr &query) override;
    void Refresh() override;
    // The groups whose Parent (Null read as 0) is the id, in list order.
    QList<TClassifierGroup *> GroupsWithParent(TId parentId);

private:
    QHash<TId, int> m_firstOfParent;
    int m_scanPos = 0;
};

class TClassifier : public TObjTreeObject
{
    K_STORED_RECORD(TClassifier, TObjTreeObject)
public:
    static QString GetTableName() { return QString(); }
    // A classifier of the group class with its folders loaded.
    static std::unique_ptr<TClassifier> Create(const TClass *groupClass, IEditClassifierGroupPtr groupEditor);
    // The folder id "Все" is no group: it maps to 0; other ids are returned unchanged.
    static TId FolderIdToGroupId(TId id) { return id == TClassifierFolder::AllFolderId ? 0 : id; }

    QString GetNameAttr() const override { return QString(); }
    std::unique_ptr<TObjTree> CreateChildren() override;

    const TClass *GroupClass() const { return m_groupClass; }
    const IEditClassifierGroupPtr &GroupEditor() const { return m_editor; }
    TClassifierGroupsPlain *PlainGroups() const { return m_plain.get(); }
    TClassifierFolder *Folder(TId id);

protected:
    // Takes the group class and loads its groups; a derived classifier calls it once after construction.
    void Init(const TClass *groupClass, IEditClassifierGroupPtr groupEditor);

private:
    const TClass *m_groupClass = nullptr;
    IEditClassifierGroupPtr m_editor;
    std::unique_ptr<TClassifierGroupsPlain> m_plain;
};

struct TClassifierRegistryItem
{
    const TClass *ObjectClass = nullptr;
    QString AttrName;
};

class TClassifierRegistry : public TObject
{
    K_CLASS(TClassifierRegistry, TObject)
public:
    // Records the pair and guards the object class's saves.
    void Register(const TClass *objectClass, const QString &attrName, const TClass *groupClass);
    QString GetGroupAttr(const TClass *objectClass, const TClass *groupClass) const;
    // The items registered for exactly this group class.
    QList<TClassifierRegistryItem> GetClassifiedClasses(const TClass *groupClass) const;

private:
    QHash<const TClass *, QList<TClassifierRegistryItem>> m_items;
};

TClassifierRegistry &GetClassifierRegistry();

// Refuses a save that puts an object into a group that has subgroups.
class TClassifiedObjectChangeHandler : public TBasicStoredRecordOperationHandler
{
public:
    TClassifiedObjectChangeHandler(QString attrName, const TClass *groupClass)
        : m_attrName(std::move(attrName))
        , m_groupClass(groupClass)
    {
    }
    std::unique_ptr<TStoredRecordState> CreateState(TStoredRecord *record) override;
    void AfterSave(TStoredRecord *record, bool wasNew, TStoredRecordState *state) override;

private:
    QString m_attrName;
    const TClass *m_groupClass;
};
