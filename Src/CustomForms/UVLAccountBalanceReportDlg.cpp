/*
 * Shows account balances as a printed report, a chart or a table for export, all fed by one
 * TAccountBalanceReportData that the dialog creates in InitForm. The dialog's editors are bound to
 * the filter of that data, and the filter's Groupping decides the template, the chart's fields and
 * the exported columns. Before each output a Before... method sets ForReport on the shared data,
 * so the value left by the previous output does not carry over. The report, chart and exporter get
 * a plain pointer to the data and must not outlive the dialog.
 */
#include "UVLAccountBalanceReportDlg.h"

#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKObjectSelectList.h"
#include "UKRegistryItemDM.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLAccountBalanceReportData.h"
#include "UVLRefBookRegistry.h"
#include "UVLReportDlgUtil.h"
#include "UVLReportUtil.h"
#include "UVLStoredReportDlgRegistry.h"

#include <QGridLayout>
#include <QLabel>

namespace {
// Names from a template match in any letter case, so "totalbalance" finds TotalBalance.
bool UVLAccountBalanceIs(const QString &name, const char *text)
{
    return name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
}

// Taken from the Balance attribute of the account register, so that printed totals and the chart
// show amounts the way the register does. It may be empty, which Totals provides for.
QString UVLAccountBalanceFormat()
{
    return ReportAttrFormat(DataModule<TdmAccountRegistry>()->riRepository.get(), QStringLiteral("Balance"));
}
} // namespace

// ---- printed report

QString TAccountBalanceReport::TemplateFileName(TAccountBalanceReportData *data)
{
    return QStringLiteral("Reports\\") +
           (data->Filter()->Groupping == abrgAccountGroup ? QStringLiteral("AccountBalanceByAccountGroup")
                                                           : QStringLiteral("AccountBalanceByAccount")) +
           QStringLiteral(".frf");
}

// The template is chosen here, once, from the grouping set at this moment; a later change of the
// filter needs a new report object.
TAccountBalanceReport::TAccountBalanceReport(TAccountBalanceReportData *data)
    : TAccountBalanceReport(std::make_shared<TFileFreeRepTemplate>(TemplateFileName(data)), data)
{
}

TAccountBalanceReport::TAccountBalanceReport(const IReportTemplatePtr &reportTemplate, TAccountBalanceReportData *data)
    : TAutoBuildReport(reportTemplate, nullptr, data)
    , m_data(data)
{
}

void TAccountBalanceReport::BeforePrepare(TReportDocument &document)
{
    // Set ahead of the base call, so that the whole preparation sees it, even when the report is
    // built without the dialog.
    m_data->ForReport = true;
    TAutoBuildReport::BeforePrepare(document);
}

void TAccountBalanceReport::AfterOpenQuery(TReportDocument &document)
{
    TAutoBuildReport::AfterOpenQuery(document);
    // Two sets of sums over the same rows: one per currency for the whole report, one per parent
    // and currency for the lines under each group. Both wait for the base step, since they are
    // built on the opened query's data.
    m_totals = m_data->CreateGroups({QStringLiteral("MoneyType")});
    m_groupTotals = m_data->CreateGroups({QStringLiteral("Parent"), QStringLiteral("MoneyType")});
}

// Returns one line per currency, either the sums or the currency signs. With no keys and level -1
// it covers the whole report; with a parent as the only key and level 0 it covers that group. A
// template gets sums and signs by two calls with the same groups and keys, so that the lines of
// both columns pair up. Groups that have not been created yet give an empty text.
QString TAccountBalanceReport::Totals(const IQueryDataGroupsPtr &groups, const TVariantDynArray &keys, int level,
                                      bool signs) const
{
    if (!groups)
        return QString();
    TVariantDynArray values;
    groups->GetColumnValues(keys, level, values,
                            m_data->FieldIndex(signs ? QStringLiteral("MoneyType.Sign") : QStringLiteral("Balance")));
    // If the register gives no format, sums fall back to two decimals with thousands separators.
    const QString format = UVLAccountBalanceFormat();
    QStringList lines;
    for (const TVariant &v : std::as_const(values))
        lines << (signs ? v.AsString() : FormatFloat(format.isEmpty() ? QStringLiteral("#,##0.00") : format, v.AsDouble()));
    return lines.join(QStringLiteral("\r\n"));
}

void TAccountBalanceReport::GetValue(const QString &name, TVariant &value)
{
    // The base class answers first, and the names below are tried only if it left the value empty.
    // A name that matches none of them stays empty.
    TAutoBuildReport::GetValue(name, value);
    if (!value.IsEmpty())
        return;
    if (UVLAccountBalanceIs(name, "TotalBalance"))
        value = Totals(m_totals, {}, -1, false);
    else if (UVLAccountBalanceIs(name, "TotalMoneyTypes"))
        value = Totals(m_totals, {}, -1, true);
    else if (UVLAccountBalanceIs(name, "Filter.Accounts"))
        value = ReportListText(m_data->Filter()->Accounts, QStringLiteral("Account"),
                               DataModule<TdmAccountRegistry>()->riRepository->RepositoryCaption, KTr("Все"));
    else if (UVLAccountBalanceIs(name, "Filter.MoneyType"))
        value = ReportMoneyTypeName(m_data->Filter()->MoneyType);
}

void TAccountBalanceReport::DoUserFunction(const QString &name, const TVariant &arg1, const TVariant &arg2,
                                           const TVariant &arg3, TVariant &value)
{
    TAutoBuildReport::DoUserFunction(name, arg1, arg2, arg3, value);
    if (!value.IsEmpty())
        return;
    // Both functions take the group's parent id as arg1 and differ only in the column they list.
    // The text passes through ReportTemplateLiteral because the template takes the result of a
    // function as part of an expression.
    if (UVLAccountBalanceIs(name, "GetTotals") || UVLAccountBalanceIs(name, "GetTotalSigns"))
        value = ReportTemplateLiteral(Totals(m_groupTotals, {arg1}, 0, UVLAccountBalanceIs(name, "GetTotalSigns")));
}

// ---- chart

TAccountBalanceGraphDataDescription::TAccountBalanceGraphDataDescription(const QString &caption,
                                                                         TAccountBalanceReportData *data)
    : TGraphReportDataDescription(caption, data)
    , m_data(data)
{
}

void TAccountBalanceGraphDataDescription::GetGraphInfo(const TVariantDynArray &, const QString &, QString &title,
                                                       quint32 &, TChartTypes &)
{
    // Only the title is set; the colour and chart type parameters are left as the caller passed
    // them.
    title = DataModule<TdmAccountRegistry>()->riRepository->RepositoryCaption;
}

void TAccountBalanceGraphDataDescription::GetLabelFields(QStringList &names)
{
    // Labels show names, while GetXField separates the points by id, so two accounts with the same
    // name keep their own points. Both must follow the same grouping.
    names = {m_data->Filter()->Groupping == abrgAccountGroup ? QStringLiteral("Parent.Name") : QStringLiteral("Name")};
}

bool TAccountBalanceGraphDataDescription::GetXField(QString &name, bool &isNumeric)
{
    name = m_data->Filter()->Groupping == abrgAccountGroup ? QStringLiteral("Parent") : QStringLiteral("Id");
    // Ids are categories here, not positions on a numeric axis.
    isNumeric = false;
    return true;
}

void TAccountBalanceGraphDataDescription::GetValueFormats(QStringList &formats)
{
    // One format, for the single charted value, the balance.
    formats = {UVLAccountBalanceFormat()};
}

// ---- export

TAccountBalanceReportTableExporter::TAccountBalanceReportTableExporter(TAccountBalanceReportData *data)
    : TReportDataTableExporter(data)
    , m_data(data)
{
}

QString TAccountBalanceReportTableExporter::GetTitle()
{
    return TAccountBalanceReportData::Title();
}

QStringList TAccountBalanceReportTableExporter::GetColumns()
{
    // The currency column stays in the table because rows may be in different currencies when the
    // filter names none.
    return {m_data->Filter()->Groupping == abrgAccountGroup ? QStringLiteral("Parent") : QStringLiteral("Name"),
            QStringLiteral("Balance"), QStringLiteral("MoneyType")};
}

// ---- dialog

TfrmAccountBalanceReportDlg::TfrmAccountBalanceReportDlg(const TFormContext &context, QWidget *parent)
    : TfrmReportDlg(context, parent)
{
    setObjectName(QStringLiteral("frmAccountBalanceReportDlg"));
    setMinimumSize(420, 360);
    resize(460, 420);
}

TfrmAccountBalanceReportDlg::~TfrmAccountBalanceReportDlg()
{
    // The editors are child widgets, destroyed by the base class after m_data is gone. They are
    // therefore detached first, then the filter's data source is closed and lets go of the object
    // while that object still exists.
    UnbindReportEditors(this);
    codFilter->Close();
    codFilter->SetObject(nullptr);
}

TCoatedObject *TfrmAccountBalanceReportDlg::GetFilter()
{
    // Null until InitForm has created the data.
    return m_data ? m_data->Filter() : nullptr;
}

void TfrmAccountBalanceReportDlg::InitForm()
{
    // Created before the base InitForm, so that GetFilter already has an object to return if the
    // base asks for it.
    m_data = std::make_unique<TAccountBalanceReportData>();
    TfrmReportDlg::InitForm();
    setWindowTitle(TAccountBalanceReportData::Title());
    auto *header = new QWidget(pnlClient);
    header->setObjectName(QStringLiteral("pnlHeader"));
    auto *grid = new QGridLayout(header);
    grid->setContentsMargins(4, 4, 4, 4);
    auto *lblMoneyType = new QLabel(KTr("Отображать в:"), header);
    lblMoneyType->setObjectName(QStringLiteral("lblMoneyType"));
    edMoneyType = NewReportMoneyTypeLookup(header, dsFilter, QStringLiteral("MoneyType"), KTr("Исходная валюта"));
    lblMoneyType->setBuddy(edMoneyType);
    grid->addWidget(lblMoneyType, 0, 0);
    grid->addWidget(edMoneyType, 0, 1, 1, 2);
    rgGroupping = NewReportRadioGroup(header, "rgGroupping", KTr(" Группировка "), {KTr("Счета"), KTr("Группы счетов")},
                                      dsFilter, QStringLiteral("Groupping"));
    rgSorting = NewReportRadioGroup(header, "rgSorting", KTr(" Сортировка "), {KTr("Название"), KTr("Сумма")},
                                    dsFilter, QStringLiteral("Sorting"));
    grid->addWidget(rgGroupping, 1, 0, 1, 2);
    grid->addWidget(rgSorting, 1, 2);
    auto *lblGroupLevel = new QLabel(KTr("Вложенность:"), header);
    lblGroupLevel->setObjectName(QStringLiteral("lblGroupLevel"));
    edGroupLevel = new TDBEditorNumeric(header);
    edGroupLevel->setObjectName(QStringLiteral("edGroupLevel"));
    edGroupLevel->MinValue = 1;
    // Switches on the lower bound alone: a nesting level below 1 is refused, and there is no upper
    // limit.
    edGroupLevel->RangeOptions = nroUseMinValue;
    edGroupLevel->SetDataSource(dsFilter);
    edGroupLevel->SetDataField(QStringLiteral("GroupLevel"));
    lblGroupLevel->setBuddy(edGroupLevel);
    grid->addWidget(lblGroupLevel, 2, 0);
    grid->addWidget(edGroupLevel, 2, 1);
    grid->setColumnStretch(1, 1);
    // The header goes to the top of the client area, and the select list below it takes the spare
    // height through its stretch of 1.
    ClientLayout()->insertWidget(0, header);
    oslFilters = NewReportSelectList(pnlClient, {{"Accounts", "AccountMultiPickList", QString()}});
    ClientLayout()->insertWidget(1, oslFilters, 1);
}

void TfrmAccountBalanceReportDlg::AfterConstruction()
{
    TfrmReportDlg::AfterConstruction();
    // Needs the list that InitForm creates, so it cannot run before that method.
    BindReportSelectList(oslFilters, dsFilter);
}

void TfrmAccountBalanceReportDlg::BeforeShowReport()
{
    m_data->ForReport = true;
}

void TfrmAccountBalanceReportDlg::BeforeExcelExport()
{
    m_data->ForReport = true;
}

void TfrmAccountBalanceReportDlg::BeforeShowGraph()
{
    // A chart puts all balances on one scale, so it needs a single currency, and 0 means that none
    // is chosen. The exception names the filter's field and is thrown before ForReport changes.
    // The printed report and the export have no such check, since they show the currency beside
    // the amounts.
    if (m_data->Filter()->MoneyType == 0)
        throw EFieldRequired(QString(), m_data->Filter(), QStringLiteral("MoneyType"));
    m_data->ForReport = false;
}

void TfrmAccountBalanceReportDlg::GetReport(IReportPtr &report)
{
    report = TFreeRepBasedReport::Make<TAccountBalanceReport>(m_data.get());
}

void TfrmAccountBalanceReportDlg::GetGraphData(IGraphDataDescriptionPtr &description)
{
    // The chosen currency becomes part of the caption, taken from the text the editor shows at
    // that moment.
    description = std::make_shared<TAccountBalanceGraphDataDescription>(
        Format(u"%s (%s)", {TAccountBalanceReportData::Title(), edMoneyType->text()}), m_data.get());
}

void TfrmAccountBalanceReportDlg::FillExcelData(IExcelData &data)
{
    TAccountBalanceReportTableExporter(m_data.get()).ExportTable(data);
}

namespace {
// The comma operator drops the result of the registration and yields true; the constant exists so
// that the call runs at program start.
const bool UVLAccountBalanceReportDlgRegistered =
    (RegisterStoredReportDlg<TfrmAccountBalanceReportDlg>(QStringLiteral("AccountBalanceReportDlg"),
                                                           TAccountBalanceReportData::Title()),
     true);
} // namespace

#include "moc_UVLAccountBalanceReportDlg.cpp"
