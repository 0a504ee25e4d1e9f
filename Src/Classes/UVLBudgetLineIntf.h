#pragma once
// What the calculators, reports and windows see of a budget tree: one line
// source per element (the root of a side, a budget node, a placed commodity
// group or commodity), identified by key text, never by object.

#include "UKObject.h"
#include "UKSysTypes.h"
#include "UKType.h"
#include "UVLBudget.h"

#include <QList>
#include <QSet>
#include <memory>

class TStoredImage;
class IBudgetLineSource;
using IBudgetLineSourcePtr = std::shared_ptr<IBudgetLineSource>;
using TBudgetLineSourceArray = QList<IBudgetLineSourcePtr>;

class IBudgetLineSource : public virtual IInterface
{
public:
    virtual QString GetName() = 0;
    // Unique within one side and one run.
    virtual QString GetKey() = 0;
    virtual TBudgetElementType GetElementType() = 0;
    virtual TStoredImage GetImage() = 0;
    virtual TBudget *GetBudget() = 0;
    virtual bool GetIsIncome() = 0;
    virtual QString GetRemarks() = 0;
    virtual void SetRemarks(const QString &text) = 0;
    // Ids only: stays valid from run to run.
    virtual QString GetTargetKey() = 0;
    // bccInherited without a constraint.
    virtual TBudgetConstraintCalendar GetConstraintCalendar() = 0;
    virtual void SetConstraintCalendar(TBudgetConstraintCalendar value) = 0;
    // False without a constraint.
    virtual bool GetExcluded() = 0;
    virtual void SetExcluded(bool value) = 0;
    virtual void SetConstraint(TBudgetConstraintType type, double value) = 0;
    // Without a constraint the default type of the element kind and 0.
    virtual void GetConstraint(TBudgetConstraintType &type, double &value) = 0;
    virtual void GetChildren(TBudgetLineSourceArray &children) = 0;
    // Nil at the root.
    virtual void GetParent(IBudgetLineSourcePtr &parent) = 0;
    virtual void Delete() = 0;
    virtual bool CanDelete() = 0;
};

// Answered by the lines that stand for one commodity.
class IBudgetLineComm : public virtual IInterface
{
public:
    virtual TId GetCommId() = 0;
};

// Places commodity groups and commodities under a line (a node or the root).
class IBudgetLineAddChildComms : public virtual IInterface
{
public:
    virtual void AddChildComms(const TIdArray &commGroupIds, const TIdArray &commIds) = 0;
};

// One shown line of a budget side: its source and its depth below the first line.
struct TBudgetReportLine
{
    IBudgetLineSourcePtr Source;
    int Level = 0;
    // Lines left out of the budget are shown grey.
    bool Included = true;
};
using TBudgetReportLines = QList<TBudgetReportLine>;

// What a report opened for a selected budget line needs of the window that shows the lines.
struct TBudgetLineReportParams
{
    TBudget *Budget = nullptr;
    bool IsIncome = false;
    // The date whose budget period the window shows.
    TDateTime ShownDate;
    // The commodities of the selected line and every line below it.
    QSet<TId> CommIds;
};

class IBudgetLineReportParamsGetter : public virtual IInterface
{
public:
    virtual void GetParams(TBudgetLineReportParams &params) = 0;
};
using IBudgetLineReportParamsGetterPtr = std::shared_ptr<IBudgetLineReportParamsGetter>;
