#pragma once
// The consolidated report of one budget side: for every finished budget
// period of a range (and the unfinished ones when asked), each line's plan,
// fact, difference and progress, with optional averages, as a spreadsheet.

#include "UKExcelData.h"
#include "UKSysUtils.h"
#include "UVLBudgetCalculator.h"

// The value kinds in column order.
enum TBudgetConsolidatedKind { bckPlan = 0, bckFact, bckDiff, bckProgress };
using TBudgetConsolidatedKinds = QList<TBudgetConsolidatedKind>;

class TBudgetConsolidatedReport : public TObject
{
    K_CLASS(TBudgetConsolidatedReport, TObject)
public:
    // Lines: the side's rows in shown order; the first is the element the tree is computed from.
    // Reads the sources at once: what cannot be read (a missing rate) stops it with its error.
    TBudgetConsolidatedReport(const TBudgetReportLines &lines, bool includeFuturePeriod, TDateTime beginDate,
                              TDateTime endDate, TDateTime today = Date());
    ~TBudgetConsolidatedReport() override;

    // The periods' starts and, last, the first day after them.
    const QList<TDateTime> &PeriodStarts() const { return m_starts; }
    int PeriodCount() const { return int(m_starts.size()) - 1; }
    std::unique_ptr<TExcelData> BuildSheet(const TBudgetConsolidatedKinds &kinds, bool showAverage);
    // The caption of a period by the budget's period type.
    QString PeriodText(int period) const;

private:
    TBudget *Budget() const;
    bool IsIncome() const;

    TBudgetReportLines m_lines;
    QList<TDateTime> m_starts;
    std::unique_ptr<TBudgetFactDataLoader> m_factLoader;
    std::unique_ptr<TBudgetCalendarDataLoader> m_calendarLoader;
    QList<TBudgetCalcData *> m_facts, m_calendar;
};
