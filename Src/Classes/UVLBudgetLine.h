#pragma once
// One side of a budget as the flat list of rows a grid shows: the tree of
// line sources in pre-order, each row with its depth, its expanded state and
// its values for the shown period, asked from the calculators at every read.

#include "UKCoatedObject.h"
#include "UVLBudgetCalculator.h"
#include "UVLBudgetLineSource.h"

#include <QSet>
#include <functional>

class TBudgetLines;

class TBudgetLine : public TCoatedObject
{
    K_COATED(TBudgetLine, TCoatedObject)
public:
    IBudgetLineSourcePtr Source;
    // Nil for line 0.
    TBudgetLine *ParentLine = nullptr;

    // Nil once the line left its collection.
    TBudgetLines *Lines() const;
    void GetVisibleChildren(TBudgetLineSourceArray &children) const;
    // Last = First - 1 when the line shows no children.
    void GetChildRange(int &first, int &last) const;
    // Rebuilds the subtree for the source, moving the rows that stay and keeping their expansion.
    void Refresh(const IBudgetLineSourcePtr &source);

    QString GetName() const;
    bool GetExpanded() const { return m_expanded; }
    void SetExpanded(bool value);
    bool GetIsExpandable() const;
    qint32 GetLevel() const;
    bool GetTopBranch() const { return GetLevel() > 0; }
    bool GetBottomBranch() const;
    double GetConstraintSum() const;
    qint32 GetConstraintType() const;
    QString GetConstraintValue() const;
    double GetConstraintPlanned() const;
    double GetConstraintCalendar() const;
    double GetFactVal() const;
    double GetProgress() const;
    double GetDiffVal() const;
    bool GetIncluded() const;
    void SetIncluded(bool value);
    QString GetRemarks() const;
    double GetConstraintTodaySum() const;
    double GetProgressToday() const;
    double GetDiffTodayVal() const;

    static void Published(TPublisher<TBudgetLine> &p)
    {
        p.Property("Name", &TBudgetLine::GetName);
        p.Property("Expanded", &TBudgetLine::GetExpanded, &TBudgetLine::SetExpanded);
        p.Property("IsExpandable", &TBudgetLine::GetIsExpandable);
        p.Property("Level", &TBudgetLine::GetLevel);
        p.Property("TopBranch", &TBudgetLine::GetTopBranch);
        p.Property("BottomBranch", &TBudgetLine::GetBottomBranch);
        p.Property("ConstraintSum", &TBudgetLine::GetConstraintSum);
        p.Property("ConstraintType", &TBudgetLine::GetConstraintType);
        p.Property("ConstraintValue", &TBudgetLine::GetConstraintValue);
        p.Property("ConstraintPlanned", &TBudgetLine::GetConstraintPlanned);
        p.Property("ConstraintCalendar", &TBudgetLine::GetConstraintCalendar);
        p.Property("FactVal", &TBudgetLine::GetFactVal);
        p.Property("Progress", &TBudgetLine::GetProgress);
        p.Property("DiffVal", &TBudgetLine::GetDiffVal);
        p.Property("Included", &TBudgetLine::GetIncluded, &TBudgetLine::SetIncluded);
        p.Property("Remarks", &TBudgetLine::GetRemarks);
        p.Property("ConstraintTodaySum", &TBudgetLine::GetConstraintTodaySum);
        p.Property("ProgressToday", &TBudgetLine::GetProgressToday);
        p.Property("DiffTodayVal", &TBudgetLine::GetDiffTodayVal);
    }

    bool IsCalcAttrNull(const QString &name) const override;
    void BeforeRemove() override;

private:
    bool PlannedNull() const;
    bool CalendarNull() const;
    bool SumNull() const;
    bool TodaySumNull() const;
    double Sign() const;

    bool m_expanded = false;
};

class TBudgetLines : public TCoatedCollection
{
    K_COATED_COLLECTION(TBudgetLines, TCoatedCollection, TBudgetLine)
public:
    // The part data of the budget's side is made here; the calculators are shared.
    TBudgetLines(TBudget *budget, const IBudgetFactCalculatorPtr &factCalculator,
                 const IBudgetConstraintCalculatorPtr &constraintCalculator, bool isIncome,
                 TCoatedCollection *commodities = nullptr, TCoatedCollection *commGroups = nullptr);
    ~TBudgetLines() override;

    // Keys of the lines the user expanded.
    QSet<QString> ExpandedKeys;
    bool HideZeroLines = false;
    IBudgetConstraintCalculatorPtr ConstraintCalculator;
    IBudgetFactCalculatorPtr FactCalculator;

    TBudgetPartData *PartData() const { return m_partData.get(); }
    TBudget *GetBudget() const;
    bool GetIsIncome() const;
    TDateTime Date() const { return m_date; }
    // A new date makes views re-read every value.
    void SetDate(TDateTime date);
    // Line 0 alone, with a new root source, not expanded.
    void Reset();
    TBudgetLine *GetLine(int index) const { return static_cast<TBudgetLine *>(GetItem(index)); }
    TBudgetLine *InsertLine(int index) { return static_cast<TBudgetLine *>(Insert(index)); }
    // The line with that key, nil when none is shown.
    TBudgetLine *FindLine(const QString &key) const;
    // What the reports of a line need: the budget, the side, the shown date.
    void FillReportParams(TBudgetLineReportParams &params) const;

private:
    std::unique_ptr<TBudgetPartData> m_partData;
    TDateTime m_date;
};

// The commodities of the line and of every line below it, shown or not.
void CollectBudgetLineComms(const IBudgetLineSourcePtr &line, QSet<TId> &commIds);

// The reports of the current line of a grid: its subtree's commodities.
class TBudgetGridParamsGetter : public IBudgetLineReportParamsGetter
{
public:
    // The current line is asked at each call; nil: no commodities.
    TBudgetGridParamsGetter(TBudgetLines *lines, std::function<TBudgetLine *()> currentLine)
        : m_lines(lines)
        , m_currentLine(std::move(currentLine))
    {
    }
    void GetParams(TBudgetLineReportParams &params) override;

private:
    TBudgetLines *m_lines;
    std::function<TBudgetLine *()> m_currentLine;
};

// The reports of the commodities with facts that no line of the side covers.
class TBudgetUnplannedParamsGetter : public IBudgetLineReportParamsGetter
{
public:
    explicit TBudgetUnplannedParamsGetter(TBudgetLines *lines)
        : m_lines(lines)
    {
    }
    void GetParams(TBudgetLineReportParams &params) override;

private:
    TBudgetLines *m_lines;
};

// A line's target key as settings keep it: the key holds #0, which an XML text cannot.
QString StoredBudgetLineKey(const QString &targetKey);
QString BudgetLineKeyOfStored(const QString &stored);
