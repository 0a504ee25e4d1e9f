/*
 * Opens income and expense reports for a budget line from menu items: as a print preview, a graph
 * or the report's own dialog with the options filled in. Every item shares one path in Run, which
 * fetches the line's parameters, finds the budget period, fills a report filter from the budget,
 * prepares the data and hands it to the item's RunReport. The line's commodities are first
 * compressed into whole groups where possible, so the filter names a group instead of all its
 * members.
 */
#include "UVLBudgetLineReport.h"

#include "UKApplication.h"
#include "UKDateRange.h"
#include "UKDateRangeFilter.h"
#include "UKGraph.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLDM.h"
#include "UVLIncomeExpenseReportData.h"
#include "UVLIncomeExpenseReportFrame.h"
#include "UVLStoredReportRegistry.h"

#include <QMenu>
#include <algorithm>

namespace {

// The second starting node for the compression, used after node 0 by CompressBudgetLineComms.
const TId UVLBudgetLineReportAllGroups = -12345;

// Replaces the children of a node by the node itself when all of them are chosen, working from the
// bottom up. Say group 5 holds commodities 11 and 12 and group 6, which holds 13. With 11, 12 and
// 13 chosen, 6 first replaces 13, then 5 replaces 6, 11 and 12. Without 12, the result is group 6
// and commodity 11.
bool UVLBudgetLineReportCompress(const TBudgetCommIndex &index, TId node, QSet<TId> &groups, QSet<TId> &comms)
{
    const TIdArray childGroups = index.ChildGroups(node), childComms = index.ChildComms(node);
    // A node without children never counts as whole, so an empty group also keeps its parent from
    // being compressed.
    bool whole = !childGroups.isEmpty() || !childComms.isEmpty();
    for (TId g : childGroups) {
        UVLBudgetLineReportCompress(index, g, groups, comms); // always, to compress deeper groups too
        whole = whole && groups.contains(g);
    }
    for (TId c : childComms)
        whole = whole && comms.contains(c);
    // Children are removed only once all of them have passed; a partly chosen node keeps its
    // chosen children listed one by one.
    if (whole) {
        for (TId g : childGroups)
            groups.remove(g);
        for (TId c : childComms)
            comms.remove(c);
        groups.insert(node);
    }
    return whole;
}

// A QSet has no defined order, so the ids are sorted to make equal sets give equal text.
QString UVLBudgetLineReportIdText(const QSet<TId> &set)
{
    TIdArray ids(set.begin(), set.end());
    std::sort(ids.begin(), ids.end());
    return IdsToText(ids);
}

// A chart description that owns the report data its inner description reads, so that the chart window
// can rebuild its chart after the menu item that made it has returned.
class TUVLBudgetLineReportOwningGraph : public IGraphDataDescription
{
public:
    TUVLBudgetLineReportOwningGraph(std::unique_ptr<TIncomeExpenseReportData> data,
                                    const IGraphDataDescriptionPtr &inner)
        : m_data(std::move(data))
        , m_inner(inner)
    {
    }
    ~TUVLBudgetLineReportOwningGraph() override
    {
        m_inner.reset(); // it reads the data
    }
    // This and the calls below pass straight to the inner description; the wrapper adds nothing
    // but the lifetime of the data.
    void GetGraphInfo(const TVariantDynArray &keyValues, const QString &valueField, QString &title, quint32 &color,
                      TChartTypes &chartTypes) override
    {
        m_inner->GetGraphInfo(keyValues, valueField, title, color, chartTypes);
    }
    void GetKeyFields(QStringList &names) override { m_inner->GetKeyFields(names); }
    void GetValueFields(QStringList &names) override { m_inner->GetValueFields(names); }
    void GetLabelFields(QStringList &names) override { m_inner->GetLabelFields(names); }
    bool GetXField(QString &name, bool &isNumeric) override { return m_inner->GetXField(name, isNumeric); }
    void GetValueFormats(QStringList &formats) override { m_inner->GetValueFormats(formats); }
    QString GetCaption() override { return m_inner->GetCaption(); }
    QString GetSettingsId() override { return m_inner->GetSettingsId(); }
    bool AllowColors() override { return m_inner->AllowColors(); }
    bool AllowGraphSelection() override { return m_inner->AllowGraphSelection(); }
    TChartTypes GetChartTypes() override { return m_inner->GetChartTypes(); }
    void GetQuery(IQueryPtr &query) override { m_inner->GetQuery(query); }
    bool ColorsByPoint() override { return m_inner->ColorsByPoint(); }
    bool LegendShowsPercent() override { return m_inner->LegendShowsPercent(); }
    bool StackedBars() override { return m_inner->StackedBars(); }
    void GraphsBuilt(TGraphBuilder *builder) override { m_inner->GraphsBuilt(builder); }

private:
    std::unique_ptr<TIncomeExpenseReportData> m_data;
    IGraphDataDescriptionPtr m_inner;
};

} // namespace

// Returns the groups and changes commIds in place, leaving just the commodities that no returned
// group covers. Node 0 is walked first, so its result is already in the set when the second walk
// tests its own child groups.
QSet<TId> CompressBudgetLineComms(const TBudgetCommIndex &index, QSet<TId> &commIds)
{
    QSet<TId> groups;
    UVLBudgetLineReportCompress(index, 0, groups, commIds);
    UVLBudgetLineReportCompress(index, UVLBudgetLineReportAllGroups, groups, commIds);
    return groups;
}

// Copies the attributes that budget and report filter have under the same name, then sets the
// side, the period and the commodities. The dates go in as a custom range cut to whole days.
void SetBudgetLineReportFilter(TIncomeExpenseReportFilter &filter, const TBudget &budget, bool isIncome,
                               TDateTime begin, TDateTime end, const TBudgetCommIndex &index,
                               const QSet<TId> &commIds)
{
    for (const char *name : {"Accounts", "IncludeCreditInterest", "IncludeCreditPrincipal", "IncludeExchangeFee",
                             "IncludeExchanges", "IncludeExpenses", "IncludeIncome", "IncludeTransferFee",
                             "IncludeTransfers", "MoneyType", "Organizations", "UsersVL"})
        filter.SetAttrValue(QLatin1String(name), budget.GetAttrValue(QLatin1String(name)));
    filter.Sides = isIncome ? iesIncome : iesExpense;
    filter.DateRange->SetAttrValue(QStringLiteral("DateRangeType"), qint32(drtCustom));
    filter.DateRange->SetAttrValue(QStringLiteral("BeginDate"), DateOf(begin));
    filter.DateRange->SetAttrValue(QStringLiteral("EndDate"), DateOf(end));
    // The compression removes ids from the set it is given, so it works on a copy and the caller's
    // set stays whole.
    QSet<TId> comms = commIds;
    QSet<TId> groups = CompressBudgetLineComms(index, comms);
    // Node 0 stands for the unclassified commodities and has a flag of its own, so it is read and
    // then taken out before the ids are written. Groups 0 and 5 thus become the flag set and 5
    // alone in CommGroups.
    filter.SetAttrValue(QStringLiteral("ShowUnclassifiedComms"), groups.contains(0));
    groups.remove(0);
    filter.SetAttrValue(QStringLiteral("CommGroups"), UVLBudgetLineReportIdText(groups));
    filter.SetAttrValue(QStringLiteral("Comms"), UVLBudgetLineReportIdText(comms));
}

TBudgetLineReportItem::TBudgetLineReportItem(const QString &caption,
                                             const IBudgetLineReportParamsGetterPtr &paramsGetter,
                                             const QString &formId, QObject *parent)
    : QAction(caption, parent)
    , ParamsGetter(paramsGetter)
    , FormId(formId)
{
    // The parameters are asked for when the item is clicked, not when the menu is built, so the
    // report follows the line as it is at that moment.
    connect(this, &QAction::triggered, this, [this] { RunGuarded(nullptr, [this] { Run(); }); });
}

// Without a budget, or without a period for the shown date, the click does nothing. An unknown
// form id, by contrast, is a programming error and asserts.
void TBudgetLineReportItem::Run()
{
    TBudgetLineReportParams params;
    ParamsGetter->GetParams(params);
    TDateTime begin, end;
    if (!params.Budget || !params.Budget->GetCurrentPeriod(begin, end, params.ShownDate))
        return;
    TDialogClass dialogClass;
    KernelAssert(TfrmIncomeExpenseReportDlg::ClassOf(FormId, dialogClass),
                 QStringLiteral("TBudgetLineReportItem: %1 is no income and expense report dialog").arg(FormId));
    // Held here and passed to RunReport by reference, so that an override may either just use the
    // data, which is then freed when Run ends, or move it out and keep it.
    std::unique_ptr<TIncomeExpenseReportData> data = dialogClass.ReportData();
    KernelAssert(DM() != nullptr, QStringLiteral("TBudgetLineReportItem: no data module"));
    const TBudgetCommIndex index(DM()->CollectionOf(DM()->ccdCommodities), DM()->CollectionOf(DM()->ccdCommGroups));
    SetBudgetLineReportFilter(*data->Filter(), *params.Budget,
                              params.IsIncome, begin, end, index, params.CommIds);
    // Comes after the filter is complete, since it prepares the data for the options set so far.
    data->Prepare();
    RunReport(dialogClass, data);
}

TBudgetLineReportPrintFormItem::TBudgetLineReportPrintFormItem(const IBudgetLineReportParamsGetterPtr &paramsGetter,
                                                               const QString &formId, QObject *parent)
    : TBudgetLineReportItem(KTr("Отчет"), paramsGetter, formId, parent)
{
}

void TBudgetLineReportPrintFormItem::RunReport(const TDialogClass &dialogClass,
                                               std::unique_ptr<TIncomeExpenseReportData> &data)
{
    // A made report holds its prepared pages, which is all its preview reads.
    dialogClass.Report(data.get())->Preview();
}

TBudgetLineReportGraphItem::TBudgetLineReportGraphItem(const IBudgetLineReportParamsGetterPtr &paramsGetter,
                                                       const QString &formId, QObject *parent)
    : TBudgetLineReportItem(KTr("График"), paramsGetter, formId, parent)
{
}

void TBudgetLineReportGraphItem::RunReport(const TDialogClass &dialogClass,
                                           std::unique_ptr<TIncomeExpenseReportData> &data)
{
    // The inner description must be made while data still holds the object. Moving the pointer
    // into the wrapper afterwards does not move the object, so what the inner description refers
    // to stays valid.
    IGraphDataDescriptionPtr inner = dialogClass.GraphData(data.get());
    TfrmGraph::ShowGraph(std::make_shared<TUVLBudgetLineReportOwningGraph>(std::move(data), inner), nullptr,
                         QString());
}

TBudgetLineReportDialogItem::TBudgetLineReportDialogItem(const IBudgetLineReportParamsGetterPtr &paramsGetter,
                                                         const QString &formId, QObject *parent)
    : TBudgetLineReportItem(KTr("Настроить..."), paramsGetter, formId, parent)
{
}

// Uses nothing of the prepared data but its filter, which is copied into the dialog; the data
// itself is freed when Run returns.
void TBudgetLineReportDialogItem::RunReport(const TDialogClass &, std::unique_ptr<TIncomeExpenseReportData> &data)
{
    TfrmIncomeExpenseReportDlg *dialog = nullptr;
    GetFormManager().OpenForm(FormId, QString(), nullptr, dialog, {}, true);
    // No dialog came back, so there is nothing to fill in.
    if (!dialog)
        return;
    TIncomeExpenseReportFilter *source = data->Filter();
    auto *filter = static_cast<TIncomeExpenseReportFilter *>(dialog->GetFilter());
    filter->Assign(*source);
    // Sides is carried over by a separate assignment, just as SetBudgetLineReportFilter sets it
    // apart from the named attributes.
    filter->Sides = source->Sides;
    // The dialog is already open when its filter changes, so the tree selection and the date range
    // must be brought up to date with the new values.
    dialog->Frame()->LoadTreeSelection();
    dialog->Frame()->frDateRange->RefreshDisplay();
    dialog->OpenedWithFilter = true;
}

// Adds a submenu for each stored report type whose form id belongs to an income and expense report
// dialog, and skips the rest. The graph item appears only for a type that can supply graph data.
// The actions are children of their submenu and are deleted with it.
void AddBudgetLineReportItems(QMenu *parentMenu, const IBudgetLineReportParamsGetterPtr &paramsGetter)
{
    // The stored report types come sorted by caption.
    const TRegistryEnums &types = DataModule<TdmStoredReportRegistry>()->retReportType->Enums;
    for (int i = 0; i < types.Count(); ++i) {
        const QString formId = types.GetEnum(i)->FieldValue();
        TfrmIncomeExpenseReportDlg::TDialogClass dialogClass;
        if (!TfrmIncomeExpenseReportDlg::ClassOf(formId, dialogClass))
            continue;
        QMenu *menu = parentMenu->addMenu(types.GetEnum(i)->DisplayText);
        menu->addAction(new TBudgetLineReportPrintFormItem(paramsGetter, formId, menu));
        if (dialogClass.GraphData)
            menu->addAction(new TBudgetLineReportGraphItem(paramsGetter, formId, menu));
        menu->addAction(new TBudgetLineReportDialogItem(paramsGetter, formId, menu));
    }
}
