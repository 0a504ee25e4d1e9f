/*
 * Prints, charts and exports income and expense totals by commodity, organization, account or
 * user. The reports open the query of a shared data object, build nested groups from it, and
 * answer the template's function calls with texts taken from those groups. Two settings of the
 * data shape the results: whether rows are split into incomes and expenses, and whether they stand
 * for single references or for their parent groups. The chart descriptions and exporters read the
 * same settings to choose their fields and columns.
 */
#include "UVLIncomeExpenseByReferenceReport.h"

#include "UKRegistryItemDM.h"
#include "UVLDocumentRegistry.h"
#include "UVLIncomeExpenseByReferenceReportData.h"
#include "UVLIncomeExpenseDynamicsReport.h"
#include "UVLReportUtil.h"

namespace {
// Used where one row holds both sides, so income, expense and balance stand in separate columns.
const QStringList UVLIncomeExpenseByReferenceValueColumns = {QStringLiteral("Income"), QStringLiteral("Expense"),
                                                             QStringLiteral("Balance")};

bool UVLIncomeExpenseByReferenceIs(const QString &name, const char *function)
{
    return name.compare(QLatin1String(function), Qt::CaseInsensitive) == 0;
}
} // namespace

// ---- reports

TIncomeExpenseByReferenceReport::TIncomeExpenseByReferenceReport(TIncomeExpenseByReferenceReportData *data,
                                                                 const QString &fieldTemplate,
                                                                 const QString &groupTemplate)
    : TIncomeExpenseReport(TemplateFileName(data->ReferenceFilter()->Groupping == ierrgGroup ? groupTemplate
                                                                                             : fieldTemplate),
                           data)
    , m_data(data)
{
}

QString TIncomeExpenseByReferenceReport::TemplateFileName(const QString &name)
{
    return QStringLiteral("Reports\\") + name + QStringLiteral(".frf");
}

// Any grouping other than ierrgGroup counts as one row per reference; the constructor picks the
// template by the same test.
bool TIncomeExpenseByReferenceReport::ByField() const
{
    return m_data->ReferenceFilter()->Groupping != ierrgGroup;
}

TVariant TIncomeExpenseByReferenceReport::Quoted(const QString &text)
{
    // The text goes back into the template as a literal, so it is not read as an expression.
    return ReportTemplateLiteral(text);
}

void TIncomeExpenseByReferenceReport::BeforePrepare(TReportDocument &document)
{
    // Set before the base prepares the query. The chart description sets the same flag to false,
    // so each user of the data must set it anew.
    m_data->ForReport = true;
    TIncomeExpenseReport::BeforePrepare(document);
}

void TIncomeExpenseByReferenceReport::AfterOpenQuery(TReportDocument &document)
{
    // The groups are built from the opened query, so the base call must come first.
    TIncomeExpenseReport::AfterOpenQuery(document);
    const QString parent = m_data->GetReferenceField() + QStringLiteral(".Parent");
    const QString moneyType = QStringLiteral("MoneyType");
    const bool split = m_data->IsSplitByIncome();
    // The order of the names is the nesting order, and DoUserFunction passes its key values in
    // that order. Money type comes last, so amounts in different currencies are not added
    // together.
    m_totals = m_data->CreateGroups(split ? QStringList{QStringLiteral("IsIncome"), moneyType} : QStringList{moneyType});
    // Cleared first, because the same report may run again with the grouping changed and must not
    // keep groups of the earlier query.
    m_groupTotals = nullptr;
    if (ByField())
        m_groupTotals = m_data->CreateGroups(split ? QStringList{QStringLiteral("IsIncome"), parent, moneyType}
                                                   : QStringList{parent, moneyType});
}

void TIncomeExpenseByReferenceReport::DoUserFunction(const QString &name, const TVariant &arg1, const TVariant &arg2,
                                                     const TVariant &arg3, TVariant &value)
{
    // The base class answers first, and a value it has set is final. A name unknown here as well
    // leaves the value empty for a derived report to try.
    TIncomeExpenseReport::DoUserFunction(name, arg1, arg2, arg3, value);
    if (!value.IsEmpty())
        return;
    const bool split = m_data->IsSplitByIncome();
    const auto is = [&name](const char *function) { return UVLIncomeExpenseByReferenceIs(name, function); };
    // Without the split the side is not read: the totals are those of all rows.
    if (is("GetTotals") || is("GetTotalSigns")) {
        // Both functions walk the same groups and differ in the column, so the amounts and the
        // money types come out in matching order.
        const QString column = is("GetTotals") ? QStringLiteral("Total") : QStringLiteral("MoneyType");
        // The number after the keys is the position of the last key given: 0 for one key, -1 for
        // none.
        value = Quoted(split ? GroupTexts(m_totals, {arg1}, 0, column) : GroupTexts(m_totals, {}, -1, column));
        return;
    }
    // Maps the template's function names to columns of the group totals; a further column needs
    // just another pair.
    static const QList<QPair<const char *, const char *>> groupFunctions = {{"GetGroupTotals", "Total"},
                                                                            {"GetGroupTotalSigns", "MoneyType"},
                                                                            {"GetGroupIncome", "Income"},
                                                                            {"GetGroupExpense", "Expense"},
                                                                            {"GetGroupBalance", "Balance"}};
    for (const auto &[function, column] : groupFunctions)
        if (is(function)) {
            // With the split, arg1 is the income side and arg2 the parent, so the last key has
            // position 1. Without it, arg1 is already the parent and has position 0.
            value = Quoted(split ? GroupTexts(m_groupTotals, {arg1, arg2}, 1, QLatin1String(column))
                                 : GroupTexts(m_groupTotals, {arg1}, 0, QLatin1String(column)));
            return;
        }
}

TIncomeExpenseByCommReport::TIncomeExpenseByCommReport(TIncomeExpenseByReferenceReportData *data)
    : TIncomeExpenseByReferenceReport(data, QStringLiteral("IncomeExpenseByComm"),
                                      QStringLiteral("IncomeExpenseByCommGroup"))
{
}

// The unit type must be in the query before it opens, since AfterOpenQuery groups by it. Rows of
// parent groups can mix units, so it is added just for single commodities.
void TIncomeExpenseByCommReport::BeforeOpenQuery(TReportDocument &document)
{
    TIncomeExpenseByReferenceReport::BeforeOpenQuery(document);
    if (ByField())
        ReferenceData()->AddFields({QStringLiteral("Comm.UnitType"), QStringLiteral("Comm.UnitType.ShortName")});
}

void TIncomeExpenseByCommReport::AfterOpenQuery(TReportDocument &document)
{
    TIncomeExpenseByReferenceReport::AfterOpenQuery(document);
    m_qtyGroups = nullptr;
    // Quantities are kept apart by unit type, so pieces and kilograms under one parent do not end
    // up in one sum.
    if (ByField())
        m_qtyGroups = ReferenceData()->CreateGroups(
            {QStringLiteral("IsIncome"), QStringLiteral("Comm.Parent"), QStringLiteral("Comm.UnitType")});
}

// Adds two functions to those of the base report. Both take the income side and the parent of the
// commodity, and they list quantities and their units in the same group order.
void TIncomeExpenseByCommReport::DoUserFunction(const QString &name, const TVariant &arg1, const TVariant &arg2,
                                                const TVariant &arg3, TVariant &value)
{
    TIncomeExpenseByReferenceReport::DoUserFunction(name, arg1, arg2, arg3, value);
    if (!value.IsEmpty())
        return;
    if (UVLIncomeExpenseByReferenceIs(name, "GetGroupQty"))
        value = Quoted(GroupTexts(m_qtyGroups, {arg1, arg2}, 1, QStringLiteral("Qty")));
    else if (UVLIncomeExpenseByReferenceIs(name, "GetGroupUnitTypes"))
        value = Quoted(GroupTexts(m_qtyGroups, {arg1, arg2}, 1, QStringLiteral("Comm.UnitType")));
}

// Differs from the base report by its two templates, one for single organizations and one for
// their groups.
TIncomeExpenseByOrganizationReport::TIncomeExpenseByOrganizationReport(TIncomeExpenseByReferenceReportData *data)
    : TIncomeExpenseByReferenceReport(data, QStringLiteral("IncomeExpenseByOrganization"),
                                      QStringLiteral("IncomeExpenseByOrganizationGroup"))
{
}

TIncomeExpenseByAccountReport::TIncomeExpenseByAccountReport(TIncomeExpenseByReferenceReportData *data)
    : TIncomeExpenseByReferenceReport(data, QStringLiteral("IncomeExpenseByAccount"),
                                      QStringLiteral("IncomeExpenseByAccountGroup"))
{
}

// Has a single template and derives from the general report, so the parent grouping and the group
// functions above do not apply.
TIncomeExpenseByUserVLReport::TIncomeExpenseByUserVLReport(TIncomeExpenseReportData *data)
    : TIncomeExpenseReport(TIncomeExpenseByReferenceReport::TemplateFileName(QStringLiteral("IncomeExpenseByUserVL")),
                           data)
{
}

// ---- charts

TIncomeExpenseByReferenceGraphDataDescription::TIncomeExpenseByReferenceGraphDataDescription(
    TIncomeExpenseByReferenceReportData *data)
    : TIncomeExpenseGraphDataDescription(data)
    , m_data(data)
{
}

// With the split there is one graph per side, titled with the caption of the matching registry.
// Without it each value column gets its own graph and title.
void TIncomeExpenseByReferenceGraphDataDescription::GetGraphInfo(const TVariantDynArray &keyValues,
                                                                 const QString &valueField, QString &title,
                                                                 quint32 &, TChartTypes &chartTypes)
{
    if (!m_data->IsSplitByIncome()) {
        IncomeExpenseValueGraphInfo(valueField, title, chartTypes);
        return;
    }
    // The first key is the IsIncome value requested by GetKeyFields. A missing or null key, or a
    // value other than 1, selects the expense title.
    const bool income = !keyValues.isEmpty() && !keyValues.first().IsNullOrEmpty() && keyValues.first().AsInteger() == 1;
    title = income ? DataModule<TdmIncomeRegistry>()->riRepository->RepositoryCaption
                   : DataModule<TdmExpenseRegistry>()->riRepository->RepositoryCaption;
}

// The key fields and GetValueFields must agree: a split gives the key IsIncome with one value,
// Total; no split gives no key and three values.
void TIncomeExpenseByReferenceGraphDataDescription::GetKeyFields(QStringList &names)
{
    names.clear();
    if (m_data->IsSplitByIncome())
        names << QStringLiteral("IsIncome");
}

void TIncomeExpenseByReferenceGraphDataDescription::GetValueFields(QStringList &names)
{
    names = m_data->IsSplitByIncome() ? QStringList{QStringLiteral("Total")} : UVLIncomeExpenseByReferenceValueColumns;
}

// Labels show the name, while GetXField uses the reference itself, so two entries with the same
// name remain separate points.
void TIncomeExpenseByReferenceGraphDataDescription::GetLabelFields(QStringList &names)
{
    const bool byField = m_data->ReferenceFilter()->Groupping != ierrgGroup;
    names = {m_data->GetReferenceField() + (byField ? QStringLiteral(".Name") : QStringLiteral(".Parent.Name"))};
}

bool TIncomeExpenseByReferenceGraphDataDescription::GetXField(QString &name, bool &isNumeric)
{
    const bool byField = m_data->ReferenceFilter()->Groupping != ierrgGroup;
    name = m_data->GetReferenceField() + (byField ? QString() : QStringLiteral(".Parent"));
    // The x values are references and not quantities, so they are treated as categories.
    isNumeric = false;
    return true;
}

void TIncomeExpenseByReferenceGraphDataDescription::BeforeCreateQuery()
{
    // Undoes the setting a printed report may have left on the same data object, before the query
    // is created.
    m_data->ForReport = false;
}

// User charts have no split, so the title depends on the value column alone.
void TIncomeExpenseByUserVLGraphDataDescription::GetGraphInfo(const TVariantDynArray &, const QString &valueField,
                                                              QString &title, quint32 &, TChartTypes &chartTypes)
{
    IncomeExpenseValueGraphInfo(valueField, title, chartTypes);
}

void TIncomeExpenseByUserVLGraphDataDescription::GetValueFields(QStringList &names)
{
    names = UVLIncomeExpenseByReferenceValueColumns;
}

// ---- exporters

TIncomeExpenseByReferenceReportTableExporter::TIncomeExpenseByReferenceReportTableExporter(
    TIncomeExpenseByReferenceReportData *data)
    : TIncomeExpenseReportTableExporter(data)
    , m_data(data)
{
}

// The reference or its parent comes first, as in the chart, and the columns of the concrete
// exporter follow.
QStringList TIncomeExpenseByReferenceReportTableExporter::GetColumns()
{
    const bool byField = m_data->ReferenceFilter()->Groupping != ierrgGroup;
    const QString field = m_data->GetReferenceField();
    return QStringList{byField ? field : field + QStringLiteral(".Parent")} + GetVariantColumns(byField);
}

QStringList TIncomeExpenseByCommReportTableExporter::GetVariantColumns(bool byField) const
{
    QStringList columns{QStringLiteral("IsIncome")};
    // Quantity and unit appear for single commodities. The columns are then IsIncome, Qty,
    // Comm.UnitType, Total and MoneyType; for groups the middle two drop out.
    if (byField)
        columns << QStringLiteral("Qty") << QStringLiteral("Comm.UnitType");
    return columns << QStringLiteral("Total") << QStringLiteral("MoneyType");
}

QStringList TIncomeExpenseByOrganizationReportTableExporter::GetVariantColumns(bool) const
{
    // The side is a column of its own, so one Total column serves incomes and expenses; the
    // grouping makes no difference.
    return {QStringLiteral("IsIncome"), QStringLiteral("Total"), QStringLiteral("MoneyType")};
}

QStringList TIncomeExpenseByAccountReportTableExporter::GetVariantColumns(bool) const
{
    // Has no IsIncome column: each row shows income, expense and balance side by side, followed by
    // their money type.
    return UVLIncomeExpenseByReferenceValueColumns + QStringList{QStringLiteral("MoneyType")};
}

QStringList TIncomeExpenseByUserVLReportTableExporter::GetColumns()
{
    // Same layout as for accounts, with the user as the first column in place of a reference.
    return QStringList{QStringLiteral("UserVL")} + UVLIncomeExpenseByReferenceValueColumns +
        QStringList{QStringLiteral("MoneyType")};
}
