#pragma once
// Budgets: the period settings and operation filters of a budget, its plan as
// two trees (income and expense side) of named nodes with commodity groups and
// commodities placed under them, the constraints that say how each element's
// planned value is found, and the period arithmetic.

#include "UKParentedObject.h"
#include "UKSysTypes.h"
#include "UKVersionedObject.h"
#include "UVLType.h"

#include <QHash>
#include <QList>

enum TBudgetPeriodType : qint32 { bptDay = 0, bptWeek, bptMonth, bptQuarter, bptYear, bptCustom };
enum TBudgetConstraintType : qint32 { bctNone = 0, bctAmount, bctSummary, bctPart };
enum TBudgetConstraintCalendar : qint32 { bccInherited = 0, bccYes, bccNo };
enum TBudgetElementType : qint32 { betComm = 0, betCommGroup, betNode, betRoot };
enum TBudgetNodeItemType : qint32 { bnitCommGroup = 0, bnitComm };

class TBudget;
class TBudgetNode;
class TBudgetNodeChildBasic;

class TBudgetItem : public TStoredObject
{
    K_STORED_RECORD(TBudgetItem, TStoredObject)
public:
    // The budget that owns the collection holding the item.
    TBudget *GetBudget() const;
};

class TBudgetNodeChildBasic : public TBudgetItem
{
    K_STORED_RECORD(TBudgetNodeChildBasic, TBudgetItem)
public:
    bool IsIncome = false;

    static void Published(TPublisher<TBudgetNodeChildBasic> &p) { p.Field("IsIncome", &TBudgetNodeChildBasic::IsIncome); }

    virtual QString ParentAttrName() const { return QString(); }
    virtual bool HasParentNode() const { return true; }
    virtual void ParentNodeChanged() {}

    // Nil directly under the root of the side.
    TBudgetNode *GetParentNode();
    // Before save the reference stands for the id, so that new nodes can be parents.
    void SetParentNode(TBudgetNode *node);
    // The node is the item itself or one of its ancestors.
    bool IsInSubtreeOf(const TBudgetNodeChildBasic *node);

    void AttrChanged(int index) override;
    void DoBeforeSave() override;

protected:
    int ParentAttrIndex() const;

private:
    void ResolveParentNode();

    TBudgetNode *m_parentNode = nullptr;
    bool m_parentValid = true;
    mutable int m_parentAttr = -1;
};

class TBudgetNodeChild : public TBudgetNodeChildBasic
{
    K_STORED_RECORD(TBudgetNodeChild, TBudgetNodeChildBasic)
public:
    TId Parent = 0;

    static void Published(TPublisher<TBudgetNodeChild> &p)
    {
        p.Field<pt::TBudgetNodeId>("Parent", &TBudgetNodeChild::Parent);
    }
    QString ParentAttrName() const override { return QStringLiteral("Parent"); }
};

class TBudgetNode : public TBudgetNodeChild
{
    K_STORED_RECORD(TBudgetNode, TBudgetNodeChild)
public:
    QString Name;

    static void Published(TPublisher<TBudgetNode> &p) { p.Field("Name", &TBudgetNode::Name); }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("BudgetNode"); }

    void BeforeRemove() override;
};

class TBudgetNodeItem : public TBudgetNodeChild
{
    K_STORED_RECORD(TBudgetNodeItem, TBudgetNodeChild)
public:
    bool Deleted = false;
    TId Item = 0;
    TBudgetNodeItemType ItemType = bnitCommGroup;

    static void Published(TPublisher<TBudgetNodeItem> &p)
    {
        p.Field("Deleted", &TBudgetNodeItem::Deleted);
        p.Field<pt::TId>("Item", &TBudgetNodeItem::Item);
        p.Field("ItemType", &TBudgetNodeItem::ItemType);
    }
    static QString GetTableName() { return QStringLiteral("BudgetNodeItem"); }

    void DoBeforeSave() override;
};

class TBudgetConstraint : public TBudgetNodeChildBasic
{
    K_STORED_RECORD(TBudgetConstraint, TBudgetNodeChildBasic)
public:
    TBudgetConstraintCalendar ConstraintCalendar = bccInherited;
    TBudgetConstraintType ConstraintType = bctNone;
    double ConstrValue = 0;
    bool Excluded = false;
    QString Remarks;
    TId Target = 0;
    TBudgetElementType TargetType = betComm;

    static void Published(TPublisher<TBudgetConstraint> &p)
    {
        p.Field("ConstraintCalendar", &TBudgetConstraint::ConstraintCalendar);
        p.Field("ConstraintType", &TBudgetConstraint::ConstraintType);
        p.Field("ConstrValue", &TBudgetConstraint::ConstrValue);
        p.Field("Excluded", &TBudgetConstraint::Excluded);
        p.Field("Remarks", &TBudgetConstraint::Remarks);
        p.Field<pt::TId>("Target", &TBudgetConstraint::Target);
        p.Field("TargetType", &TBudgetConstraint::TargetType);
    }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("BudgetConstraint"); }

    QString ParentAttrName() const override { return QStringLiteral("Target"); }
    bool HasParentNode() const override { return TargetType == betNode || TargetType == betRoot; }
    void ParentNodeChanged() override { UpdateKey(); }
    void AttrChanged(int index) override;
    void AttrEdited(int index) override;
    void BeforeRemove() override;

    // Side, element kind and target: the identity of the element the constraint belongs to.
    QString GetKey();
    const QString &IndexedKey() const { return m_key; }
    void UpdateKey();

private:
    friend class TBudgetConstraints;
    QString m_key;
};

class TBudgetNodes : public TParentedCollection
{
    K_COATED_COLLECTION(TBudgetNodes, TParentedCollection, TBudgetNode)
public:
    TBudgetNode *GetNode(int index) const { return static_cast<TBudgetNode *>(GetItem(index)); }
    TBudgetNode *AddNode() { return static_cast<TBudgetNode *>(Add()); }
    // EUniqueIndexViolation ("BudgetNode", "Name") when another node of the side has the name, whatever its case.
    void CheckNameUnique(const QString &name, bool isIncome, const TBudgetNode *except);
};

class TBudgetNodeItems : public TParentedCollection
{
    K_COATED_COLLECTION(TBudgetNodeItems, TParentedCollection, TBudgetNodeItem)
public:
    TBudgetNodeItem *GetNodeItem(int index) const { return static_cast<TBudgetNodeItem *>(GetItem(index)); }
    TBudgetNodeItem *AddNodeItem() { return static_cast<TBudgetNodeItem *>(Add()); }
};

class TBudgetConstraints : public TParentedCollection
{
    K_COATED_COLLECTION(TBudgetConstraints, TParentedCollection, TBudgetConstraint)
public:
    TBudgetConstraint *GetConstraint(int index) const { return static_cast<TBudgetConstraint *>(GetItem(index)); }
    TBudgetConstraint *AddConstraint() { return static_cast<TBudgetConstraint *>(Add()); }
    // The indexed constraint with the pattern's key (the pattern need not belong here); nil when none.
    TBudgetConstraint *FindSame(TBudgetConstraint *pattern);
    // Constraints whose key another one already had.
    const QList<TBudgetConstraint *> &Duplicates() const { return m_duplicates; }

    void OnBeforeSave() override;

private:
    friend class TBudgetConstraint;
    void Reindex(TBudgetConstraint *c, const QString &newKey);
    void Unindex(TBudgetConstraint *c);

    QHash<QString, TBudgetConstraint *> m_index;
    QList<TBudgetConstraint *> m_duplicates;
};

class TBudget : public TVersionedObject
{
    K_STORED_RECORD(TBudget, TVersionedObject)
public:
    TBudget();
    ~TBudget() override;

    QString Accounts;
    TDateTime AnchorDate;
    TDateTime EndDate;
    bool IncludeCreditPrincipal = false;
    bool IncludeCreditInterest = false;
    bool IncludeExchangeFee = false;
    bool IncludeExchanges = false;
    bool IncludeExpenses = false;
    bool IncludeIncome = false;
    bool IncludeTransferFee = false;
    bool IncludeTransfers = false;
    TId MoneyType = 0;
    QString Name;
    QString Organizations;
    qint32 PeriodicityDays = 0;
    // An integer rather than the enumeration, so that it can be Null.
    qint32 PeriodType = bptMonth;
    QString UsersVL;
    std::unique_ptr<TBudgetNodes> Nodes;
    std::unique_ptr<TBudgetConstraints> Constraints;
    std::unique_ptr<TBudgetNodeItems> Items;

    static void Published(TPublisher<TBudget> &p)
    {
        p.Field<pt::TAccountIdList>("Accounts", &TBudget::Accounts);
        p.Field<pt::TDate>("AnchorDate", &TBudget::AnchorDate);
        p.Field<pt::TDate>("EndDate", &TBudget::EndDate);
        p.Field("IncludeCreditPrincipal", &TBudget::IncludeCreditPrincipal);
        p.Field("IncludeCreditInterest", &TBudget::IncludeCreditInterest);
        p.Field("IncludeExchangeFee", &TBudget::IncludeExchangeFee);
        p.Field("IncludeExchanges", &TBudget::IncludeExchanges);
        p.Field("IncludeExpenses", &TBudget::IncludeExpenses);
        p.Field("IncludeIncome", &TBudget::IncludeIncome);
        p.Field("IncludeTransferFee", &TBudget::IncludeTransferFee);
        p.Field("IncludeTransfers", &TBudget::IncludeTransfers);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TBudget::MoneyType);
        p.Field("Name", &TBudget::Name);
        p.Field<pt::TOrganizationIdList>("Organizations", &TBudget::Organizations);
        p.Field("PeriodicityDays", &TBudget::PeriodicityDays);
        p.Field("PeriodType", &TBudget::PeriodType);
        p.Field<pt::TUserVLIdList>("UsersVL", &TBudget::UsersVL);
        p.Field("Nodes", &TBudget::Nodes);
        p.Field("Constraints", &TBudget::Constraints);
        p.Field("Items", &TBudget::Items);
    }
    static void InitAttrInfo(TAttrInfo *info);
    static QString GetTableName() { return QStringLiteral("Budget"); }

    // The period that contains the date; False (bounds untouched) without complete period settings.
    bool GetPeriod(TDateTime date, TDateTime &begin, TDateTime &end) const;
    // The period of the end date when there is one, else of the date.
    bool GetCurrentPeriod(TDateTime &begin, TDateTime &end, TDateTime date) const;
    int PeriodsBetween(TDateTime from, TDateTime to) const;
    TDateTime IncPeriod(int n, TDateTime date) const;
    // The first missing period setting, empty when none.
    QString GetRequiredField() const;
    // The elements of one side directly under the node (nil: the root), node items marked deleted left out.
    QList<TBudgetNodeChild *> GetChildren(const TBudgetNode *parent, bool isIncome);

    void AttrEdited(int index) override;
    void DoBeforeSave() override;
    void AfterAssignFrom(const TCoatedObject &source, TBitArray &values, TBitArray &collections) override;

private:
    bool PeriodTypeValid() const;
};

// One character for the side (code 1 income, 0 expense) and the node's name; empty for nil.
QString BudgetNodeKey(const TBudgetNode *node);

// Refuses a planned amount the model's money attributes could not hold, or below zero,
// with the kernel's messages.
void CheckBudgetPlanAmount(double value);
