#pragma once
// The printed expense plan: its lines without a trade place first, then
// grouped by trade place, each group in line order; "CommName" and
// "TradePlaceName" name the line's commodity and trade place, "PlanName" the plan,
// "PlanMoneySign" the sign of its money type.

#include "UKCoatedCollectionReport.h"
#include "UVLExpensePlan.h"

class TExpensePlanReport : public TCoatedCollectionReport
{
public:
    explicit TExpensePlanReport(const TExpensePlan &plan);
    TExpensePlanReport(const IReportTemplatePtr &reportTemplate, const TExpensePlan &plan);
    ~TExpensePlanReport() override;

    // The report's own copy of the plan and its lines in printing order.
    TExpensePlanItems *SortedItems() const { return m_items.get(); }

protected:
    void GetValue(const QString &name, TVariant &value) override;

private:
    TExpensePlanReport(const IReportTemplatePtr &reportTemplate, std::unique_ptr<TExpensePlan> &&copy);
    TExpensePlanReport(const IReportTemplatePtr &reportTemplate, std::unique_ptr<TExpensePlan> &&copy,
                       std::unique_ptr<TExpensePlanItems> &&items);

    std::unique_ptr<TExpensePlan> m_plan;
    std::unique_ptr<TExpensePlanItems> m_items;
};
