#pragma once
// The budget tree of one side as line sources: the root, the budget groups,
// the placed commodity groups and commodities and, below a placed group, the
// implicit lines of its reference subtree that have no node item of their own.
// Sources are cheap and made anew at every call; lines are identified by key.

#include "UVLBudgetLineIntf.h"

#include <memory>

class TBudgetCommIndex;
class TCoatedCollection;
class TCoatedCollectionIndex;
class TCoatedObject;

// Only the root and budget-group lines accept dropped lines.
class IBudgetNodeTarget : public virtual IInterface
{
public:
    // Nil for the root.
    virtual TBudgetNode *GetNode() = 0;
};
using IBudgetNodeTargetPtr = std::shared_ptr<IBudgetNodeTarget>;

class IBudgetDragSource : public virtual IInterface
{
public:
    virtual void MoveTo(const IBudgetNodeTargetPtr &target) = 0;
    virtual bool CanMoveTo(const IBudgetNodeTargetPtr &target) = 0;
};
using IBudgetDragSourcePtr = std::shared_ptr<IBudgetDragSource>;

class IBudgetNodeCreate : public virtual IInterface
{
public:
    // A second call on the same object renames the group it created.
    virtual void CreateNode(const QString &name, IBudgetLineSourcePtr &source) = 0;
};
using IBudgetNodeCreatePtr = std::shared_ptr<IBudgetNodeCreate>;

class IBudgetNodeRename : public virtual IInterface
{
public:
    virtual void SetName(const QString &name) = 0;
};

// What every source of one side shares.
class TBudgetPartData : public TObject
{
    K_CLASS(TBudgetPartData, TObject)
public:
    // Nil collections: those of the application data module.
    TBudgetPartData(TBudget *budget, bool isIncome, TCoatedCollection *commodities = nullptr,
                    TCoatedCollection *commGroups = nullptr);
    ~TBudgetPartData() override;

    TBudget *Budget;
    bool IsIncome;

    // Deleted or not.
    TBudgetNodeItem *FindNodeItem(TBudgetNodeItemType itemType, TId id) const;
    TBudgetNodeItem *PlaceItem(TBudgetNodeItemType itemType, TBudgetNode *node, bool keep, TId id);
    // The reference children of a group id without a node item of their own on this side.
    QList<TObject *> GetFreeReferenceChildren(TId id) const;
    TCoatedObject *FindReference(bool isComm, TId id) const;
    // The name a node item of the id shows: the folders' names for -12345 and 0.
    QString ItemName(bool isComm, TId id) const;
    // Every reference child of a group id, placed or not.
    const TBudgetCommIndex &CommIndex() const { return *m_parents; }

private:
    std::unique_ptr<TCoatedCollectionIndex> m_items;
    std::unique_ptr<TBudgetCommIndex> m_parents;
    std::unique_ptr<TCoatedCollectionIndex> m_commIds, m_groupIds;
};

class TBudgetBasicSource : public IBudgetLineSource
{
public:
    explicit TBudgetBasicSource(TBudgetPartData *data)
        : m_data(data)
    {
    }
    TBudgetPartData *PartData() const { return m_data; }

    QString GetName() override = 0;
    QString GetKey() override;
    TBudgetElementType GetElementType() override = 0;
    TStoredImage GetImage() override;
    TBudget *GetBudget() override { return m_data->Budget; }
    bool GetIsIncome() override { return m_data->IsIncome; }
    QString GetRemarks() override;
    void SetRemarks(const QString &text) override;
    QString GetTargetKey() override;
    TBudgetConstraintCalendar GetConstraintCalendar() override;
    void SetConstraintCalendar(TBudgetConstraintCalendar value) override;
    bool GetExcluded() override;
    void SetExcluded(bool value) override;
    void SetConstraint(TBudgetConstraintType type, double value) override;
    void GetConstraint(TBudgetConstraintType &type, double &value) override;
    void GetChildren(TBudgetLineSourceArray &children) override;
    void GetParent(IBudgetLineSourcePtr &parent) override = 0;
    void Delete() override;
    bool CanDelete() override { return true; }

protected:
    virtual QString GetIdentText() = 0;
    virtual QList<TObject *> GetChildObjects() = 0;
    virtual void DeleteElement() = 0;
    virtual QString GetTargetIdentText() = 0;
    virtual void FillConstraintTarget(TBudgetConstraint *constraint) = 0;

    TBudgetConstraint *FindConstraint(bool create);
    void SetConstraintData(TBudgetConstraintType type, TBudgetConstraintCalendar calendar, const QString &remarks,
                           bool excluded, double value);

    TBudgetPartData *m_data;
};

class TBudgetRootSource : public TBudgetBasicSource,
                          public IBudgetNodeTarget,
                          public IBudgetNodeCreate,
                          public IBudgetLineAddChildComms
{
public:
    using TBudgetBasicSource::TBudgetBasicSource;
    QString GetName() override;
    TBudgetElementType GetElementType() override { return betRoot; }
    void GetParent(IBudgetLineSourcePtr &parent) override { parent.reset(); }
    bool CanDelete() override { return false; }
    TBudgetNode *GetNode() override { return nullptr; }
    void CreateNode(const QString &name, IBudgetLineSourcePtr &source) override;
    void AddChildComms(const TIdArray &commGroupIds, const TIdArray &commIds) override;

protected:
    QString GetIdentText() override;
    QList<TObject *> GetChildObjects() override;
    void DeleteElement() override {}
    QString GetTargetIdentText() override { return QString(); }
    void FillConstraintTarget(TBudgetConstraint *) override {}
};

class TBudgetNodeSource : public TBudgetBasicSource,
                          public IBudgetDragSource,
                          public IBudgetNodeTarget,
                          public IBudgetNodeCreate,
                          public IBudgetLineAddChildComms,
                          public IBudgetNodeRename
{
public:
    TBudgetNodeSource(TBudgetPartData *data, TBudgetNode *node)
        : TBudgetBasicSource(data)
        , m_node(node)
    {
    }
    QString GetName() override;
    TBudgetElementType GetElementType() override { return betNode; }
    void GetParent(IBudgetLineSourcePtr &parent) override;
    TBudgetNode *GetNode() override { return m_node; }
    void MoveTo(const IBudgetNodeTargetPtr &target) override;
    bool CanMoveTo(const IBudgetNodeTargetPtr &target) override;
    void CreateNode(const QString &name, IBudgetLineSourcePtr &source) override;
    void AddChildComms(const TIdArray &commGroupIds, const TIdArray &commIds) override;
    void SetName(const QString &name) override;

protected:
    QString GetIdentText() override;
    QList<TObject *> GetChildObjects() override;
    void DeleteElement() override;
    QString GetTargetIdentText() override;
    void FillConstraintTarget(TBudgetConstraint *constraint) override;

private:
    TBudgetNode *m_node;
};

class TBudgetNodeItemSource : public TBudgetBasicSource, public IBudgetDragSource
{
public:
    TBudgetNodeItemSource(TBudgetPartData *data, TBudgetNodeItem *item);
    QString GetName() override { return m_name; }
    TBudgetElementType GetElementType() override;
    void GetParent(IBudgetLineSourcePtr &parent) override;
    void MoveTo(const IBudgetNodeTargetPtr &target) override;
    bool CanMoveTo(const IBudgetNodeTargetPtr &) override { return true; }
    TBudgetNodeItem *Item() const { return m_item; }

protected:
    QString GetIdentText() override;
    QList<TObject *> GetChildObjects() override;
    void DeleteElement() override;
    QString GetTargetIdentText() override;
    void FillConstraintTarget(TBudgetConstraint *constraint) override;

private:
    TBudgetNodeItem *m_item;
    QString m_name;
};

// A placed commodity: the line answers its commodity's id.
class TBudgetNodeItemCommSource : public TBudgetNodeItemSource, public IBudgetLineComm
{
public:
    using TBudgetNodeItemSource::TBudgetNodeItemSource;
    TId GetCommId() override;
};

class TBudgetCommOrGroupSource : public TBudgetBasicSource, public IBudgetDragSource
{
public:
    TBudgetCommOrGroupSource(TBudgetPartData *data, TId id, bool isComm);
    QString GetName() override { return m_name; }
    TBudgetElementType GetElementType() override { return m_isComm ? betComm : betCommGroup; }
    void GetParent(IBudgetLineSourcePtr &parent) override;
    void MoveTo(const IBudgetNodeTargetPtr &target) override;
    bool CanMoveTo(const IBudgetNodeTargetPtr &) override { return true; }
    bool IsComm() const { return m_isComm; }
    TId Id() const { return m_id; }

protected:
    QString GetIdentText() override;
    QList<TObject *> GetChildObjects() override;
    void DeleteElement() override;
    QString GetTargetIdentText() override { return GetIdentText(); }
    void FillConstraintTarget(TBudgetConstraint *constraint) override;

private:
    TBudgetNodeItemType ItemType() const { return m_isComm ? bnitComm : bnitCommGroup; }

    TId m_id;
    bool m_isComm;
    QString m_name;
};

class TBudgetCommSource : public TBudgetCommOrGroupSource, public IBudgetLineComm
{
public:
    TBudgetCommSource(TBudgetPartData *data, TId id)
        : TBudgetCommOrGroupSource(data, id, true)
    {
    }
    TId GetCommId() override { return Id(); }
};

class TBudgetCommGroupSource : public TBudgetCommOrGroupSource
{
public:
    TBudgetCommGroupSource(TBudgetPartData *data, TId id)
        : TBudgetCommOrGroupSource(data, id, false)
    {
    }
};

// Places commodity groups and commodities under a node (nil: the root); an item placed elsewhere moves, a
// deleted one is revived.
class TBudgetLineAddChildComms : public IBudgetLineAddChildComms
{
public:
    TBudgetLineAddChildComms(TBudgetPartData *data, TBudgetNode *node)
        : m_data(data)
        , m_node(node)
    {
    }
    void AddChildComms(const TIdArray &commGroupIds, const TIdArray &commIds) override;

private:
    TBudgetPartData *m_data;
    TBudgetNode *m_node;
};

// Creates one budget group under a node (nil: the root) and renames it on later calls.
class TBudgetNodeCreate : public IBudgetNodeCreate
{
public:
    TBudgetNodeCreate(TBudgetPartData *data, TBudgetNode *parent)
        : m_data(data)
        , m_parent(parent)
    {
    }
    void CreateNode(const QString &name, IBudgetLineSourcePtr &source) override;
    TBudgetNode *Created() const { return m_created; }

private:
    TBudgetPartData *m_data;
    TBudgetNode *m_parent;
    TBudgetNode *m_created = nullptr;
};

// A new creator for a root or group line; nil for any other line. Each creator makes one group.
IBudgetNodeCreatePtr NewBudgetNodeCreate(const IBudgetLineSourcePtr &line);

// Nil element: the root of the side.
void MakeLineSource(TBudgetPartData *data, TObject *element, IBudgetLineSourcePtr &source);
IBudgetLineSourcePtr MakeLineSource(TBudgetPartData *data, TObject *element);
// Budget groups first, then commodity groups, then commodities, each by name; ties by key.
void MakeSortedLineSources(TBudgetPartData *data, const QList<TObject *> &elements, TBudgetLineSourceArray &sources);
bool CompareLineSources(const IBudgetLineSourcePtr &a, const IBudgetLineSourcePtr &b);
