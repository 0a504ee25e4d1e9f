/*
 * Prints an expense plan from a private copy, so sorting does not touch the plan itself. The
 * public constructors delegate step by step: copy the plan, build a sorted collection from the
 * copy, then hand that collection to the base report. While printing, GetValue resolves the names
 * the template asks for, from the current line or from the copied plan.
 */
#include "UVLExpensePlanReport.h"

#include "UKRegistryItemDM.h"
#include "UVLRefBookRegistry.h"

#include <algorithm>

namespace {

std::unique_ptr<TExpensePlan> UVLExpensePlanReportCopy(const TExpensePlan &plan)
{
    // The lines are fetched before Assign, so the copy does not depend on how many had been read
    // so far.
    plan.Items->LoadAll();
    auto copy = TStoredRecord::CreateInStorage<TExpensePlan>(plan.Storage());
    copy->Assign(plan);
    return copy;
}

// The copy's lines sorted by the text of their trade place id (none: empty), then by position.
std::unique_ptr<TExpensePlanItems> UVLExpensePlanReportSorted(TExpensePlan *plan)
{
    QList<TEarnSpendItem *> lines;
    for (int i = 0; plan->Items->HasItem(i); ++i)
        lines << plan->Items->Line(i);
    // Ids are compared as text, so 10 comes before 9. That is enough for grouping, and the empty
    // key puts lines without a trade place first.
    const auto key = [](const TEarnSpendItem *l) {
        return l->TradePlace() == 0 ? QString() : QString::number(l->TradePlace());
    };
    std::stable_sort(lines.begin(), lines.end(), [&key](const TEarnSpendItem *a, const TEarnSpendItem *b) {
        const QString ka = key(a), kb = key(b);
        // Equal keys fall back to the position in the document, which keeps the line order inside
        // a group.
        return ka != kb ? ka < kb : a->Idx() < b->Idx();
    });
    auto sorted = std::make_unique<TExpensePlanItems>();
    for (const TEarnSpendItem *line : std::as_const(lines))
        sorted->Add()->Assign(*line);
    return sorted;
}

} // namespace

// The base is initialized before the members, so it takes the raw pointer while items still owns
// the collection. Moving the ownership into m_items afterwards leaves that pointer valid.
TExpensePlanReport::TExpensePlanReport(const IReportTemplatePtr &reportTemplate, std::unique_ptr<TExpensePlan> &&copy,
                                       std::unique_ptr<TExpensePlanItems> &&items)
    : TCoatedCollectionReport(reportTemplate, nullptr, items.get())
    , m_plan(std::move(copy))
    , m_items(std::move(items))
{
}

// The target takes copy by rvalue reference, so std::move moves nothing yet and copy.get() is
// valid in whatever order the arguments are evaluated. With a by-value parameter it could be null
// here.
TExpensePlanReport::TExpensePlanReport(const IReportTemplatePtr &reportTemplate, std::unique_ptr<TExpensePlan> &&copy)
    : TExpensePlanReport(reportTemplate, std::move(copy), UVLExpensePlanReportSorted(copy.get()))
{
}

TExpensePlanReport::TExpensePlanReport(const IReportTemplatePtr &reportTemplate, const TExpensePlan &plan)
    : TExpensePlanReport(reportTemplate, UVLExpensePlanReportCopy(plan))
{
}

TExpensePlanReport::TExpensePlanReport(const TExpensePlan &plan)
    : TExpensePlanReport(std::make_shared<TFileFreeRepTemplate>(QStringLiteral("Reports\\ExpensePlan.frf")), plan)
{
}

TExpensePlanReport::~TExpensePlanReport() = default;

void TExpensePlanReport::GetValue(const QString &name, TVariant &value)
{
    const auto is = [&name](const char *n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("CommName") || is("TradePlaceName")) {
        // The id stays empty without a data source or when the line has no value, and the printed
        // name is then an empty string.
        TVariant id;
        if (IReportDataSource *data = DataSource())
            data->GetFieldValue(is("CommName") ? QStringLiteral("Comm") : QStringLiteral("TradePlace"), id);
        value = id.IsNullOrEmpty()
                    ? QString()
                    : (is("CommName") ? DataModule<TdmCommodityRegistry>()->rrtCommodityName
                                      : DataModule<TdmOrganizationRegistry>()->rrtOrganization)
                          ->DisplayText(id);
        return;
    }
    if (is("PlanName")) {
        value = m_plan->Name;
        return;
    }
    if (is("PlanMoneySign")) {
        value = MoneyTypeSignText(m_plan->MoneyType());
        return;
    }
    if (is("PlanTotal")) {
        value = m_plan->Total().ToDouble();
        return;
    }
    TCoatedCollectionReport::GetValue(name, value);
}
