/*
 * Presents one set of price rows in three ways: a template report, a chart and a table for export.
 * Each class keeps a plain pointer to the data object and reads its filter at the moment a text is
 * asked for, so the data must stay alive as long as they are used. The report fills in template
 * names the base class leaves empty, while the chart turns row keys into lines and passes the
 * data's totals on. The helpers at the top are shared, so a line or a commodity reads the same in
 * the report and in the chart.
 */
#include "UVLPriceDynamicsReport.h"

#include "UKGraphBuilder.h"
#include "UKRegistryItemDM.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLDocumentRegistry.h"
#include "UVLPriceDynamicsReportData.h"
#include "UVLRefBookRegistry.h"
#include "UVLReportUtil.h"
#include "UVLTransactionRegistry.h"

namespace {
QString UVLPriceDynamicsPeriod(const TPriceDynamicsReportFilter &filter)
{
    QString text;
    filter.DateRange->GetDisplayText(QString(), text);
    return text;
}

QString UVLPriceDynamicsCommName(TId comm)
{
    return DataModule<TdmCommodityRegistry>()->rrtCommodityName->DisplayText(TVariant(qint64(comm)));
}

// The caption of the class the transfer item list's attribute refers to.
QString UVLPriceDynamicsListCaption(const QString &attrName)
{
    // An attribute that is not found, a type that is not a reference and a reference without a
    // repository all end in the same fallback: the attribute's own name serves as the caption.
    TRegistryAttr *attr = DataModule<TdmTransferItemInListRegistry>()->riRepository->FindAttr(attrName);
    auto *type = attr ? dynamic_cast<TRegistryReferenceType *>(attr->AttrType()) : nullptr;
    TRegistryItem *item = type ? type->LookupRepository() : nullptr;
    return item ? item->RepositoryCaption : attrName;
}
// A trade place's name by its key text; the empty key is the line of all of them.
QString UVLPriceDynamicsLineTitle(const QString &key)
{
    // The key is the trade place id as text, the way DoAfterExecute of the data writes it into
    // GroupTradePlace, so it is parsed back to a number before the lookup.
    return key.isEmpty() ? KTr("Все места покупок")
                         : DataModule<TdmOrganizationRegistry>()->rrtOrganization->DisplayText(
                               TVariant(qint64(key.toLongLong())));
}
} // namespace

TPriceDynamicsReport::TPriceDynamicsReport(TPriceDynamicsReportData *data)
    : TPriceDynamicsReport(std::make_shared<TFileFreeRepTemplate>(QStringLiteral("Reports\\PriceDynamics.frf")), data)
{
}

TPriceDynamicsReport::TPriceDynamicsReport(const IReportTemplatePtr &reportTemplate, TPriceDynamicsReportData *data)
    : TAutoBuildReport(reportTemplate, nullptr, data)
    , m_data(data)
{
}

void TPriceDynamicsReport::GetValue(const QString &name, TVariant &value)
{
    // The base class answers first, and the names below are tried only while the value is still
    // empty. A name it can already resolve therefore cannot be overridden here.
    TAutoBuildReport::GetValue(name, value);
    if (!value.IsEmpty())
        return;
    if (name.compare(QLatin1String("GroupTradePlaceName"), Qt::CaseInsensitive) == 0) {
        // The name is derived from the GroupTradePlace value the base class gives at this moment.
        // In the block of all purchases that value is empty, which yields the all-places title.
        TVariant key;
        TAutoBuildReport::GetValue(QStringLiteral("GroupTradePlace"), key);
        value = UVLPriceDynamicsLineTitle(key.AsString());
        return;
    }
    const QStringList parts = name.split(QLatin1Char('.'));
    // Exactly two parts are accepted, so "Filter.Period" goes on, while "Filter" or
    // "Filter.Period.X" leaves the value empty.
    if (parts.size() != 2 || parts.first().compare(QLatin1String("Filter"), Qt::CaseInsensitive) != 0)
        return;
    const TPriceDynamicsReportFilter &f = *m_data->Filter();
    // Compares the part after the dot without regard to case. A name that matches none of the
    // branches leaves the value empty.
    const auto is = [&parts](const char *n) { return parts.last().compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("Period"))
        value = UVLPriceDynamicsPeriod(f);
    else if (is("MoneyType"))
        value = ReportMoneyTypeName(f.MoneyType);
    else if (is("Comm"))
        value = UVLPriceDynamicsCommName(f.Comm);
    else if (is("Accounts"))
        value = ReportListText(f.Accounts, QStringLiteral("Account"), UVLPriceDynamicsListCaption(QStringLiteral("Account")),
                               KTr("Все"));
    else if (is("TradePlaces"))
        value = ReportListText(f.TradePlaces, QStringLiteral("TradePlace"),
                               UVLPriceDynamicsListCaption(QStringLiteral("TradePlace")), KTr("Все"));
    else if (is("UsersVL"))
        value = ReportListText(f.UsersVL, QStringLiteral("UserVL"), UVLPriceDynamicsListCaption(QStringLiteral("UserVL")),
                               KTr("Все"));
}

QString TPriceDynamicsGraphDataDescription::ChartTitle(TPriceDynamicsReportData *data)
{
    const TPriceDynamicsReportFilter &f = *data->Filter();
    return Format(KTr("Динамика цен (%0:s, %1:s, %2:s)"),
                  {UVLPriceDynamicsCommName(f.Comm), UVLPriceDynamicsPeriod(f), ReportMoneyTypeName(f.MoneyType)});
}

TPriceDynamicsGraphDataDescription::TPriceDynamicsGraphDataDescription(const QString &caption,
                                                                       TPriceDynamicsReportData *data)
    : TGraphReportDataDescription(caption, data)
    , m_data(data)
{
}

void TPriceDynamicsGraphDataDescription::GetGraphInfo(const TVariantDynArray &keyValues, const QString &, QString &title,
                                                      quint32 &, TChartTypes &)
{
    // The first key value is GroupTradePlace, the one field GetKeyFields names. Colour and chart
    // types are left as the caller set them.
    title = UVLPriceDynamicsLineTitle(keyValues.isEmpty() ? QString() : keyValues.first().AsString());
}

bool TPriceDynamicsGraphDataDescription::GetXField(QString &name, bool &isNumeric)
{
    // The purchase day is the X value, declared numeric, and GetLabelFields names the same column
    // for the labels.
    name = QStringLiteral("TransferDate");
    isNumeric = true;
    return true;
}

void TPriceDynamicsGraphDataDescription::GetValueFormats(QStringList &formats)
{
    // There is one format because there is one value field, Price.
    formats = {ReportAttrFormat(DataModule<TdmExpenseItemRegistry>()->riRepository.get(), QStringLiteral("Price"))};
}

void TPriceDynamicsGraphDataDescription::GraphsBuilt(TGraphBuilder *builder)
{
    // The count is taken before the loop because AddTrendGraph adds a graph to the builder as it
    // runs. The new trends are thus not visited.
    const int count = builder->GetGraphCount();
    for (int i = 0; i < count; ++i) {
        TGraph *graph = builder->GetGraph(i);
        // The line is recognised by its title, so this text must stay the same as the one
        // UVLPriceDynamicsLineTitle gives for an empty key. If they differ, no trend is added.
        if (graph->Title() == KTr("Все места покупок"))
            AddTrendGraph(graph);
    }
}

double TPriceDynamicsGraphDataDescription::GetTotalSum()
{
    return m_data->TotalSum();
}

double TPriceDynamicsGraphDataDescription::GetTotalQty()
{
    return m_data->TotalQty();
}

double TPriceDynamicsGraphDataDescription::GetAvgPrice()
{
    return m_data->AvgPrice();
}

double TPriceDynamicsGraphDataDescription::GetMinPrice()
{
    return m_data->MinPrice();
}

double TPriceDynamicsGraphDataDescription::GetMaxPrice()
{
    return m_data->MaxPrice();
}

TId TPriceDynamicsGraphDataDescription::GetMoneyType()
{
    return m_data->Filter()->MoneyType;
}

TId TPriceDynamicsGraphDataDescription::GetUnitType()
{
    TVariant unit;
    // The data holds no unit, so it is looked up from the commodity chosen in the filter on every
    // call.
    DataModule<TdmCommodityRegistry>()->riRepository->RepositoryLookup()->LookupValue(
        TVariant(qint64(m_data->Filter()->Comm)), QStringLiteral("UnitType"), unit);
    return unit.AsInt64();
}

TPriceDynamicsReportTableExporter::TPriceDynamicsReportTableExporter(TPriceDynamicsReportData *data)
    : TReportDataTableExporter(data)
    , m_data(data)
{
}

QString TPriceDynamicsReportTableExporter::GetTitle()
{
    return Format(KTr("Динамика цен (%s)"), {UVLPriceDynamicsCommName(m_data->Filter()->Comm)});
}

QStringList TPriceDynamicsReportTableExporter::GetColumns()
{
    // The money type column shows the filter's money type in every row, since the conversion after
    // loading overwrites it. GroupTradePlace is not among the columns, so with ByTradePlace on the
    // repeated rows could not be told from the originals.
    return {QStringLiteral("TransferDate"), QStringLiteral("Price"), QStringLiteral("Expense.MoneyType"),
            QStringLiteral("TradePlace")};
}

TRegistryAttr *TPriceDynamicsReportTableExporter::GetFieldAttr(const QString &column)
{
    // An attribute found by the base class wins. The purchase day is taken from the expense
    // registry only when the base class has none for it.
    if (TRegistryAttr *attr = TReportDataTableExporter::GetFieldAttr(column))
        return attr;
    if (column.compare(QLatin1String("TransferDate"), Qt::CaseInsensitive) == 0)
        return DataModule<TdmExpenseRegistry>()->riRepository->FindAttr(column);
    return nullptr;
}
