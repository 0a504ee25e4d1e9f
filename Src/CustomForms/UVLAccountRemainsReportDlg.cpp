/*
 * Builds the account remains report in three forms from one filter, which the dialog owns and its
 * editors change. The printed report reads its records into a collection when it is constructed,
 * while the chart and the export each create a query over the filter when asked for one. Captions
 * of the two value columns come from the same function in all three, chosen by the filter's value
 * type and an index of 0 or 1. The dialog must outlive the chart description, which works from its
 * filter.
 */
#include "UVLAccountRemainsReportDlg.h"

#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKDateRangeFilter.h"
#include "UKGraphBuilder.h"
#include "UKObjectSelectList.h"
#include "UKRegistryItemDM.h"
#include "UKRegistryTypes.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLAccountRemainsReportData.h"
#include "UVLRefBookRegistry.h"
#include "UVLReportDlgUtil.h"
#include "UVLReportUtil.h"
#include "UVLStoredReportDlgRegistry.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// One source for the window title, the chart title, the export title and the name under which the
// dialog is registered.
QString UVLAccountRemainsCaption()
{
    return KTr("Динамика остатков на счетах");
}

// The format is taken from the account registry's Balance attribute, so the chart follows the
// settings made there.
QString UVLAccountRemainsBalanceFormat()
{
    return ReportAttrFormat(DataModule<TdmAccountRegistry>()->riRepository.get(), QStringLiteral("Balance"));
}

// Reads the data at once; the caller becomes the owner of the filled collection.
std::unique_ptr<TAccountRemainsDataItems> UVLAccountRemainsItems(const TAccountRemainsFilter *filter)
{
    auto items = std::make_unique<TAccountRemainsDataItems>();
    items->Fill(filter);
    return items;
}
} // namespace

// ---- printed report

TAccountRemainsReport::TAccountRemainsReport(const IReportTemplatePtr &reportTemplate,
                                             std::unique_ptr<TAccountRemainsDataItems> items,
                                             const TAccountRemainsFilter *filter, const QStringList &filterTexts)
    : TCoatedCollectionReport(reportTemplate, nullptr, items.get())
    , m_items(std::move(items))
    , m_valueType(filter->ValueType)
    , m_filterTexts(filterTexts)
{
}

// Fills the collection first, because the constructor it delegates to passes the bare pointer to
// the base class and only then moves the ownership into m_items.
TAccountRemainsReport::TAccountRemainsReport(const IReportTemplatePtr &reportTemplate,
                                             const TAccountRemainsFilter *filter, const QStringList &filterTexts)
    : TAccountRemainsReport(reportTemplate, UVLAccountRemainsItems(filter), filter, filterTexts)
{
}

// The shortest way in: supplies the template file and leaves the reading of the records to the
// constructor above.
TAccountRemainsReport::TAccountRemainsReport(const TAccountRemainsFilter *filter, const QStringList &filterTexts)
    : TAccountRemainsReport(std::make_shared<TFileFreeRepTemplate>(QStringLiteral("Reports\\AccountRemains.frf")),
                            filter, filterTexts)
{
}

TAccountRemainsReport::~TAccountRemainsReport() = default;

void TAccountRemainsReport::GetValue(const QString &name, TVariant &value)
{
    // The base class answers first, and a name is looked up here only if the value is still empty.
    TCoatedCollectionReport::GetValue(name, value);
    if (!value.IsEmpty())
        return;
    // The order matters: the first two names are value captions 0 and 1, the rest are positions in
    // the filter texts. Filter.Period has index 3 and so takes text 1, which must be the period as
    // FilterTexts returns it.
    static const char *const names[] = {"MinTitle", "MaxTitle", "Filter.Accounts", "Filter.Period",
                                        "Filter.MoneyType"};
    for (int i = 0; i < int(std::size(names)); ++i)
        if (name.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) {
            // A name known here but without a text in the list leaves the value empty.
            if (i < 2)
                value = AccountRemainsValueCaption(m_valueType, i);
            else if (i - 2 < m_filterTexts.size())
                value = m_filterTexts.at(i - 2);
            return;
        }
}

// ---- chart

QString TAccountRemainsGraphDataDescription::ChartTitle(const QString &caption, const TAccountRemainsFilter *filter)
{
    QString period;
    // The period is taken as display text and joined with the money type, giving a title of the
    // form "caption (period, money type)".
    filter->DateRange->GetDisplayText(QString(), period);
    return Format(u"%s (%s, %s)", {caption, period, ReportMoneyTypeName(filter->MoneyType)});
}

TAccountRemainsGraphDataDescription::TAccountRemainsGraphDataDescription(const QString &caption,
                                                                         const TAccountRemainsFilter *filter)
    : TGraphDataDescriptionBasic(caption)
    , m_filter(filter)
{
}

void TAccountRemainsGraphDataDescription::GetGraphInfo(const TVariantDynArray &, const QString &valueField,
                                                       QString &title, quint32 &, TChartTypes &)
{
    // Min takes caption 0 and any other field caption 1. The colour and the chart types are left
    // as the caller passed them.
    title = AccountRemainsValueCaption(m_filter->ValueType,
                                       valueField.compare(QLatin1String("Min"), Qt::CaseInsensitive) == 0 ? 0 : 1);
}

void TAccountRemainsGraphDataDescription::GetValueFormats(QStringList &formats)
{
    // One format for each of the two values; both are sums of money and so share it.
    formats = {UVLAccountRemainsBalanceFormat(), UVLAccountRemainsBalanceFormat()};
}

void TAccountRemainsGraphDataDescription::GetQuery(IQueryPtr &query)
{
    // A new query for each call, built on the filter as it stands then.
    query = std::make_shared<TAccountRemainsReportData>(m_filter);
}

// Adds a trend to each of the two value graphs, and none at all if fewer than two were built.
void TAccountRemainsGraphDataDescription::GraphsBuilt(TGraphBuilder *builder)
{
    if (builder->GetGraphCount() <= 1)
        return;
    // Both graphs are fetched before a trend is added, so the second lookup does not depend on
    // what the first addition does to the builder's list.
    TGraph *first = builder->GetGraph(0);
    TGraph *second = builder->GetGraph(1);
    AddTrendGraph(first);
    AddTrendGraph(second);
}

// ---- export

TAccountRemainsReportTableExporter::TAccountRemainsReportTableExporter(const TAccountRemainsFilter *filter)
    : m_filter(filter)
{
    // The order is fixed: period, first value, second value. GetFieldAttr finds the attributes by
    // these positions.
    const QStringList captions{KTr("Период"), AccountRemainsValueCaption(filter->ValueType, 0),
                               AccountRemainsValueCaption(filter->ValueType, 1)};
    for (int i = 0; i < captions.size(); ++i) {
        auto attr = std::make_shared<TRegistryAttr>();
        attr->Caption = captions.at(i);
        // The period keeps the attribute's default type; the two values get the money type.
        if (i > 0)
            attr->SetAttrType(dmRegistryTypes()->rfMoney);
        m_attrs.push_back(attr);
    }
}

TAccountRemainsReportTableExporter::~TAccountRemainsReportTableExporter() = default;

QString TAccountRemainsReportTableExporter::GetTitle()
{
    return UVLAccountRemainsCaption();
}

void TAccountRemainsReportTableExporter::PrepareQuery(IQueryPtr &query, QStringList &columns, int &rowCount)
{
    // The query is executed here, so the exporter receives it ready for reading.
    query = std::make_shared<TAccountRemainsReportData>(m_filter);
    query->Execute();
    // Days as dates; weeks, months and years by their names.
    columns = {m_filter->GroupType == argtDays ? QStringLiteral("PeriodDate") : QStringLiteral("PeriodName"),
               QStringLiteral("Min"), QStringLiteral("Max")};
    rowCount = 0;
}

// Links a column with its caption and type. Both period columns share attribute 0, as the export
// uses just one of them at a time; an unknown column gives null.
TRegistryAttr *TAccountRemainsReportTableExporter::GetFieldAttr(const QString &column)
{
    if (column.compare(QLatin1String("PeriodDate"), Qt::CaseInsensitive) == 0)
        return m_attrs[0].get();
    static const char *const names[] = {"PeriodName", "Min", "Max"};
    for (size_t i = 0; i < std::size(names); ++i)
        if (column.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return m_attrs[i].get();
    return nullptr;
}

// Supplies the start of the period for PeriodDate, the column chosen when grouping by days. The
// value comes from the report's own query class, hence the cast; other columns, or another kind of
// query, give null.
TVariant TAccountRemainsReportTableExporter::GetCalculatedValue(IQuery &query, int, const QString &column)
{
    if (column.compare(QLatin1String("PeriodDate"), Qt::CaseInsensitive) == 0)
        if (auto *data = dynamic_cast<TAccountRemainsReportData *>(&query))
            return data->PeriodStart();
    return TVariant::Null();
}

// ---- dialog

TfrmAccountRemainsReportDlg::TfrmAccountRemainsReportDlg(const TFormContext &context, QWidget *parent)
    : TfrmReportDlg(context, parent)
{
    setObjectName(QStringLiteral("frmAccountRemainsReportDlg"));
    setMinimumSize(460, 330);
    resize(540, 380);
}

TfrmAccountRemainsReportDlg::~TfrmAccountRemainsReportDlg()
{
    // The filter is destroyed as a member after this body, so the editors are unbound, the data
    // set closed and its object taken away while the filter still exists.
    UnbindReportEditors(this);
    codFilter->Close();
    codFilter->SetObject(nullptr);
}

TCoatedObject *TfrmAccountRemainsReportDlg::GetFilter()
{
    return m_filter.get();
}

void TfrmAccountRemainsReportDlg::InitForm()
{
    // Comes before the base class step, because GetFilter returns null until the filter exists.
    m_filter = std::make_unique<TAccountRemainsFilter>();
    TfrmReportDlg::InitForm();
    setWindowTitle(UVLAccountRemainsCaption());
    auto *body = new QWidget(pnlClient);
    body->setObjectName(QStringLiteral("pnlBody"));
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    auto *left = new QWidget(body);
    left->setObjectName(QStringLiteral("pnlLeft"));
    auto *column = new QVBoxLayout(left);
    column->setContentsMargins(4, 4, 4, 4);
    gbPeriod = NewReportPeriodBox(left, frDateRange);
    column->addWidget(gbPeriod);
    rgGroupType = NewReportRadioGroup(left, "rgGroupType", KTr(" Группировка "),
                                      {KTr("Дни"), KTr("Недели"), KTr("Месяцы"), KTr("Годы")}, dsFilter,
                                      QStringLiteral("GroupType"));
    column->addWidget(rgGroupType);
    rgValueType = NewReportRadioGroup(left, "rgValueType", KTr(" Данные "),
                                      {KTr("Минимум / максимум"), KTr("Начало периода / конец периода")}, dsFilter,
                                      QStringLiteral("ValueType"));
    column->addWidget(rgValueType);
    auto *lblMoneyType = new QLabel(KTr("Отображать в:"), left);
    lblMoneyType->setObjectName(QStringLiteral("lblMoneyType"));
    edMoneyType = NewReportMoneyTypeLookup(left, dsFilter, QStringLiteral("MoneyType"));
    lblMoneyType->setBuddy(edMoneyType);
    column->addWidget(lblMoneyType);
    column->addWidget(edMoneyType);
    // Takes up the spare height, so the boxes above stay together at the top.
    column->addStretch(1);
    row->addWidget(left);
    oslFilters = NewReportSelectList(body, {{"Accounts", "AccountMultiPickList", QString()}});
    // Only the list has a stretch factor, so it gets the extra width when the dialog is enlarged.
    row->addWidget(oslFilters, 1);
    // Placed above whatever the client layout already holds, and given the spare height.
    ClientLayout()->insertWidget(0, body, 1);
}

void TfrmAccountRemainsReportDlg::AfterConstruction()
{
    TfrmReportDlg::AfterConstruction();
    // The frame is given the filter's own date range, the same object that the report, chart and
    // export read.
    frDateRange->SetDateRange(m_filter->DateRange.get());
    BindReportSelectList(oslFilters, dsFilter);
}

// The order is part of the contract with the report's GetValue: accounts, period, money type. A
// text added or moved here needs the same change in its list of names.
QStringList TfrmAccountRemainsReportDlg::FilterTexts() const
{
    return {ReportListText(m_filter->Accounts, QStringLiteral("Account"),
                           DataModule<TdmAccountRegistry>()->riRepository->RepositoryCaption, KTr("Все")),
            m_filter->DateRangeDisplayStr(), ReportMoneyTypeName(m_filter->MoneyType)};
}

void TfrmAccountRemainsReportDlg::GetReport(IReportPtr &report)
{
    // The filter texts are made at the time of the call, alongside the records they describe.
    report = TFreeRepBasedReport::Make<TAccountRemainsReport>(m_filter.get(), FilterTexts());
}

void TfrmAccountRemainsReportDlg::GetGraphData(IGraphDataDescriptionPtr &description)
{
    // The title is fixed now, but the description keeps the filter and reads it again when it
    // creates its query.
    description = std::make_shared<TAccountRemainsGraphDataDescription>(
        TAccountRemainsGraphDataDescription::ChartTitle(UVLAccountRemainsCaption(), m_filter.get()), m_filter.get());
}

void TfrmAccountRemainsReportDlg::FillExcelData(IExcelData &data)
{
    // The exporter exists for this one statement, so its use of the filter ends before the method
    // returns.
    TAccountRemainsReportTableExporter(m_filter.get()).ExportTable(data);
}

namespace {
// The comma operator drops the result of the registration and leaves true; the constant is there
// so that the call runs during static initialisation. The caption is worked out at that moment
// too.
const bool UVLAccountRemainsReportDlgRegistered =
    (RegisterStoredReportDlg<TfrmAccountRemainsReportDlg>(QStringLiteral("AccountRemainsReportDlg"),
                                                           UVLAccountRemainsCaption()),
     true);
} // namespace

#include "moc_UVLAccountRemainsReportDlg.cpp"
