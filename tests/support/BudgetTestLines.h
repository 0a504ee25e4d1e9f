/*
 * Builds a budget tree node by node and serves it through the line source interface, each node
 * answering from its own plain fields. A test makes the root with make_shared, grows it with Add,
 * AddComm or Adopt, adjusts lines with Set, and may call Flatten to get the report's list. Parents
 * own their children, while the TBudget is a raw pointer handed down the tree and never deleted by
 * it, so it must outlive the lines' use of it.
 */
#pragma once
// Budget lines standing in for the line sources of the budget windows: a tree
// built in memory, for the tests and benchmarks of the calculators and reports.

#include "UKStoredImage.h"
#include "UKUtil.h"
#include "UVLBudget.h"
#include "UVLBudgetLineIntf.h"

#include <memory>

// A new budget of the name in the money type, with the defaults otherwise.
inline std::unique_ptr<TBudget> NewTestBudget(const QString &name, TId moneyType)
{
    auto b = std::make_unique<TBudget>();
    b->SetAttrValue("Name", name);
    b->SetAttrValue("MoneyType", moneyType);
    return b;
}

// Lines must be held by a shared_ptr: on a stack object Adopt would store an empty parent, and
// Flatten would throw from shared_from_this.
class TTestBudgetLine : public IBudgetLineSource, public std::enable_shared_from_this<TTestBudgetLine>
{
public:
    TTestBudgetLine(const QString &name, TBudgetElementType type, TBudget *budget = nullptr, bool isIncome = false)
        : Name(name)
        , Type(type)
        , Budget(budget)
        , IsIncome(isIncome)
        , ConstraintType(type == betComm ? bctNone : bctSummary)
    {
    }

    // A child of the same side and budget.
    std::shared_ptr<TTestBudgetLine> Add(const QString &name, TBudgetElementType type)
    {
        // Makes a plain line even for betComm; only AddComm gives one that implements
        // IBudgetLineComm.
        return Adopt(std::make_shared<TTestBudgetLine>(name, type, Budget, IsIncome));
    }
    std::shared_ptr<TTestBudgetLine> AddComm(const QString &name, TId comm);
    std::shared_ptr<TTestBudgetLine> Adopt(const std::shared_ptr<TTestBudgetLine> &child)
    {
        // A former parent is not told, so pass a child that is not in a tree yet.
        child->Parent = weak_from_this();
        Children << child;
        return child;
    }
    TTestBudgetLine &Set(TBudgetConstraintType type, double value)
    {
        ConstraintType = type;
        Value = value;
        return *this;
    }

    QString GetName() override { return Name; }
    QString GetKey() override { return PointerToHex(this); }
    TBudgetElementType GetElementType() override { return Type; }
    TStoredImage GetImage() override { return TStoredImage(); }
    TBudget *GetBudget() override { return Budget; }
    bool GetIsIncome() override { return IsIncome; }
    QString GetRemarks() override { return Remarks; }
    void SetRemarks(const QString &text) override { Remarks = text; }
    // The zero character keeps type and name apart: type 1 with "2x" and type 12 with "x" would
    // otherwise both give "12x". Unlike GetKey, lines of equal type and name share this key.
    QString GetTargetKey() override { return QString::number(Type) + QChar(0) + Name; }
    TBudgetConstraintCalendar GetConstraintCalendar() override { return Calendar; }
    void SetConstraintCalendar(TBudgetConstraintCalendar value) override { Calendar = value; }
    bool GetExcluded() override { return Excluded; }
    void SetExcluded(bool value) override { Excluded = value; }
    void SetConstraint(TBudgetConstraintType type, double value) override { Set(type, value); }
    void GetConstraint(TBudgetConstraintType &type, double &value) override
    {
        type = ConstraintType;
        value = Value;
    }
    void GetChildren(TBudgetLineSourceArray &children) override
    {
        children.clear();
        for (const auto &c : std::as_const(Children))
            children << c;
    }
    // Null for a root, and for a line whose parent is gone.
    void GetParent(IBudgetLineSourcePtr &parent) override { parent = Parent.lock(); }
    void Delete() override {}
    bool CanDelete() override { return Type != betRoot; }

    // The lines of the tree in shown order with their depth.
    void Flatten(TBudgetReportLines &lines, int level = 0)
    {
        // Appends without clearing, parent before children: a root gets level 0, its child 1, a
        // grandchild 2. An excluded line is still listed, with false as its last field, and so are
        // its children.
        lines << TBudgetReportLine{shared_from_this(), level, !Excluded};
        for (const auto &c : std::as_const(Children))
            c->Flatten(lines, level + 1);
    }

    QString Name;
    TBudgetElementType Type;
    TBudget *Budget;
    bool IsIncome;
    TBudgetConstraintType ConstraintType;
    double Value = 0;
    TBudgetConstraintCalendar Calendar = bccInherited;
    bool Excluded = false;
    QString Remarks;
    QList<std::shared_ptr<TTestBudgetLine>> Children;
    // Weak, since a strong pointer back to the parent would form a cycle and keep the tree from
    // being freed.
    std::weak_ptr<TTestBudgetLine> Parent;
};
using TTestBudgetLinePtr = std::shared_ptr<TTestBudgetLine>;

class TTestBudgetCommLine : public TTestBudgetLine, public IBudgetLineComm
{
public:
    TTestBudgetCommLine(const QString &name, TId comm, TBudget *budget, bool isIncome)
        : TTestBudgetLine(name, betComm, budget, isIncome)
        , Comm(comm)
    {
    }
    TId GetCommId() override { return Comm; }
    TId Comm;
};

// Defined down here because make_shared needs the complete TTestBudgetCommLine.
inline std::shared_ptr<TTestBudgetLine> TTestBudgetLine::AddComm(const QString &name, TId comm)
{
    return Adopt(std::make_shared<TTestBudgetCommLine>(name, comm, Budget, IsIncome));
}

