/*
 * Presents the rates of money types against the one sell money type of a filter, over the filter's
 * period, as a printed report, a chart and a table export. The printed report loads its records
 * into a collection while it is being constructed, whereas the chart and the export each create a
 * TMoneyTypeRateDynamicsReportQuery when asked for one. All three keep the filter pointer and read
 * it again after construction, so the filter must outlive them. Names, formats and column
 * attributes come from the shared registries.
 */
#include "UVLMoneyTypeRateDynamicsReport.h"

#include "UKGraphBuilder.h"
#include "UKRegistryItemDM.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLMoneyTypeRateDynamicsReportData.h"
#include "UVLMoneyTypeRateRegistry.h"
#include "UVLRefBookRegistry.h"
#include "UVLReportUtil.h"

namespace {
// The filter is set before Reload, so that the records are read for its period and money type. The
// caller owns the result.
std::unique_ptr<TMoneyTypeRateDynamicsData> UVLMoneyTypeRateDynamicsLoad(const TMoneyTypeRateDynamicsReportFilter *filter)
{
    auto data = TStoredRecordCollection::CreateInStorage<TMoneyTypeRateDynamicsData>(DefaultStorage());
    data->SetFilter(filter);
    data->Reload();
    return data;
}

// Takes a variant so that a chart key can be passed on as it is; plain ids are wrapped by the
// callers.
QString UVLMoneyTypeRateDynamicsName(const TVariant &moneyType)
{
    return DataModule<TdmMoneyTypeRegistry>()->rrtMoneyType->DisplayText(moneyType);
}

QString UVLMoneyTypeRateDynamicsPeriod(const TMoneyTypeRateDynamicsReportFilter *filter)
{
    QString text;
    filter->DateRange->GetDisplayText(QString(), text);
    return text;
}

TRegistryAttr *UVLMoneyTypeRateDynamicsAttr(const QString &name)
{
    return DataModule<TdmMoneyTypeRateRegistry>()->riRepository->FindAttr(name);
}
} // namespace

// ---- printed report

TMoneyTypeRateDynamicsReport::TMoneyTypeRateDynamicsReport(const IReportTemplatePtr &reportTemplate,
                                                           std::unique_ptr<TMoneyTypeRateDynamicsData> data,
                                                           const TMoneyTypeRateDynamicsReportFilter *filter)
    : TCoatedCollectionReport(reportTemplate, nullptr, data.get())
    , m_data(std::move(data))
    , m_filter(filter)
{
}

// Loads the rates first, then delegates to the constructor above. There the base class receives
// the raw pointer before m_data takes ownership, an order the language guarantees because bases
// are initialised before members.
TMoneyTypeRateDynamicsReport::TMoneyTypeRateDynamicsReport(const IReportTemplatePtr &reportTemplate,
                                                           const TMoneyTypeRateDynamicsReportFilter *filter)
    : TMoneyTypeRateDynamicsReport(reportTemplate, UVLMoneyTypeRateDynamicsLoad(filter), filter)
{
}

TMoneyTypeRateDynamicsReport::TMoneyTypeRateDynamicsReport(const TMoneyTypeRateDynamicsReportFilter *filter)
    : TMoneyTypeRateDynamicsReport(
          std::make_shared<TFileFreeRepTemplate>(QStringLiteral("Reports\\MoneyTypeRateDynamics.frf")), filter)
{
}

// Defined here because destroying m_data needs the complete data type, which this file includes.
TMoneyTypeRateDynamicsReport::~TMoneyTypeRateDynamicsReport() = default;

// Depends on the current record, so the result changes as the report moves on. Rates are stored
// with the smaller id as buyer, so the filter's money type can be on either side and the other one
// is returned.
qint64 TMoneyTypeRateDynamicsReport::EffBuyMoneyType()
{
    // The money types of the rate the report stands on.
    TVariant buy, sell;
    CurrentFieldValue(QStringLiteral("BuyMoneyType"), buy);
    CurrentFieldValue(QStringLiteral("SellMoneyType"), sell);
    // With 5 as the filter's money type, a row buying 3 and selling 5 gives 3, while a row buying
    // 5 and selling 8 gives 8.
    return buy.AsInt64() != m_filter->SellMoneyType ? buy.AsInt64() : sell.AsInt64();
}

void TMoneyTypeRateDynamicsReport::GetValue(const QString &name, TVariant &value)
{
    const auto is = [&name](const char *n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
    if (is("EffBuyMoneyType")) {
        value = EffBuyMoneyType();
        return;
    }
    if (is("EffBuyMoneyTypeName")) {
        value = UVLMoneyTypeRateDynamicsName(TVariant(EffBuyMoneyType()));
        return;
    }
    // The base class goes first for all other names, and whatever it finds wins. The filter names
    // below are tried only when the value is still empty, and an unknown name leaves it empty.
    TCoatedCollectionReport::GetValue(name, value);
    if (!value.IsEmpty())
        return;
    if (is("Filter.Period"))
        value = UVLMoneyTypeRateDynamicsPeriod(m_filter);
    else if (is("Filter.SellMoneyType"))
        value = UVLMoneyTypeRateDynamicsName(TVariant(qint64(m_filter->SellMoneyType)));
}

// ---- chart

TMoneyTypeRateDynamicsGraphDataDescription::TMoneyTypeRateDynamicsGraphDataDescription(
    const QString &text, const TMoneyTypeRateDynamicsReportFilter *filter)
    : TGraphDataDescriptionBasic(Format(u"%s (%s, %s)", {text, UVLMoneyTypeRateDynamicsPeriod(filter),
                                                        UVLMoneyTypeRateDynamicsName(
                                                            TVariant(qint64(filter->SellMoneyType)))}))
    , m_filter(filter)
{
}

void TMoneyTypeRateDynamicsGraphDataDescription::GetGraphInfo(const TVariantDynArray &keyValues, const QString &,
                                                              QString &title, quint32 &, TChartTypes &chartTypes)
{
    // The first key value is the money type the graph is drawn for; without keys the title is
    // empty.
    title = keyValues.isEmpty() ? QString() : UVLMoneyTypeRateDynamicsName(keyValues.first());
    chartTypes = {ctGraph};
}

bool TMoneyTypeRateDynamicsGraphDataDescription::GetXField(QString &name, bool &isNumeric)
{
    name = QStringLiteral("RateDate");
    isNumeric = true;
    return true;
}

// One format is enough, as EffInvRate is the only value it covers.
void TMoneyTypeRateDynamicsGraphDataDescription::GetValueFormats(QStringList &formats)
{
    formats = {ReportAttrFormat(DataModule<TdmMoneyTypeRateRegistry>()->riRepository.get(), QStringLiteral("EffInvRate"))};
}

// The query is handed over without being executed, unlike in PrepareQuery of the export.
void TMoneyTypeRateDynamicsGraphDataDescription::GetQuery(IQueryPtr &query)
{
    query = std::make_shared<TMoneyTypeRateDynamicsReportQuery>(m_filter);
}

void TMoneyTypeRateDynamicsGraphDataDescription::GraphsBuilt(TGraphBuilder *builder)
{
    // The count is taken before the loop so that graphs added by AddTrendGraph would not get
    // trends of their own: with two graphs, only indexes 0 and 1 are visited.
    const int count = builder->GetGraphCount();
    for (int i = 0; i < count; ++i)
        AddTrendGraph(builder->GetGraph(i));
}

// ---- export

TMoneyTypeRateDynamicsReportTableExporter::TMoneyTypeRateDynamicsReportTableExporter(
    const TMoneyTypeRateDynamicsReportFilter *filter)
    : m_filter(filter)
{
}

QString TMoneyTypeRateDynamicsReportTableExporter::GetTitle()
{
    return KTr("Динамика курсов валют");
}

void TMoneyTypeRateDynamicsReportTableExporter::PrepareQuery(IQueryPtr &query, QStringList &columns, int &rowCount)
{
    query = std::make_shared<TMoneyTypeRateDynamicsReportQuery>(m_filter);
    query->Execute();
    columns = {QStringLiteral("EffSellMoneyType"), QStringLiteral("EffBuyMoneyType"), QStringLiteral("RateDate"),
               QStringLiteral("EffInvRate")};
    // No rows are counted here, so the count handed back is 0 even when the query has rows.
    rowCount = 0;
}

// Maps a query column to the registry attribute that describes it, ignoring case; EffInvRate, for
// instance, uses the attribute of Rate. A column added in PrepareQuery needs a pair here too,
// otherwise the result is null.
TRegistryAttr *TMoneyTypeRateDynamicsReportTableExporter::GetFieldAttr(const QString &column)
{
    static const char *const pairs[][2] = {{"EffSellMoneyType", "SellMoneyType"},
                                           {"EffBuyMoneyType", "BuyMoneyType"},
                                           {"RateDate", "RateDate"},
                                           {"EffInvRate", "Rate"}};
    for (const auto &pair : pairs)
        if (column.compare(QLatin1String(pair[0]), Qt::CaseInsensitive) == 0)
            return UVLMoneyTypeRateDynamicsAttr(QLatin1String(pair[1]));
    return nullptr;
}
