/*
 * Builds a cash flow report from one TCashFlowReportData object and offers it as a printed report,
 * a chart and an Excel table. The dialog owns that object, binds its editors to the object's
 * filter and hands a raw pointer to whichever output is asked for. The Before... hooks set
 * KindTotalsOnly on the shared data, so each kind of output gets the rows it needs whatever ran
 * before it. Captions and formats come from the transaction registry where it has the attribute,
 * with plain fallbacks where it does not.
 */
#include "UVLCashFlowReportDlg.h"

#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKDateRangeFilter.h"
#include "UKObjectSelectList.h"
#include "UKRegistryItemDM.h"
#include "UKRegistryTypes.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLCashFlowReportData.h"
#include "UVLRefBookRegistry.h"
#include "UVLReportDlgUtil.h"
#include "UVLReportUtil.h"
#include "UVLStoredReportDlgRegistry.h"
#include "UVLTransactionRegistry.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// The result may be null when the registry has no such attribute, so callers here test it before
// use or choose a fallback.
TRegistryAttr *UVLCashFlowTransactionAttr(const char *name)
{
    return DataModule<TdmTransactionRegistry>()->riRepository->FindAttr(QLatin1String(name));
}

// Names are matched without regard to case, so "initremains" in a template finds "InitRemains".
bool UVLCashFlowIs(const QString &name, const char *text)
{
    return name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0;
}
} // namespace

// An empty list gives an empty string, and no line break follows the last amount. Without the
// registry attribute two decimals are written, so 12.5 and 3 become "12.50" and "3.00" on two
// lines.
QString CashFlowAmountsText(const QList<double> &values)
{
    TRegistryAttr *amount = UVLCashFlowTransactionAttr("Amount");
    QStringList lines;
    for (double v : values)
        lines << (amount ? amount->DisplayTextOrDefault(TVariant(v), QString()) : QString::number(v, 'f', 2));
    return lines.join(QStringLiteral("\r\n"));
}

// Joined in the same way as the amounts, so line n here stands beside line n of a
// CashFlowAmountsText column when both lists share their order. Without the attribute the bare id
// is shown.
QString CashFlowMoneyTypesText(const TIdArray &moneyTypes)
{
    TRegistryAttr *moneyType = UVLCashFlowTransactionAttr("MoneyType");
    QStringList lines;
    for (TId id : moneyTypes)
        lines << (moneyType ? moneyType->DisplayTextOrDefault(TVariant(qint64(id)), QString()) : IdToStr(id));
    return lines.join(QStringLiteral("\r\n"));
}

// ---- printed report

QString TCashFlowReport::TemplateFileName(TCashFlowReportData *data)
{
    // The grouping alone picks the template: cfgtNone gives Reports\CashFlowReport.frf, any other
    // value Reports\CashFlowGrouppedReport.frf.
    return QStringLiteral("Reports\\") +
           (data->Filter()->GroupType == cfgtNone ? QStringLiteral("CashFlowReport")
                                                  : QStringLiteral("CashFlowGrouppedReport")) +
           QStringLiteral(".frf");
}

// The template is chosen here, once, from the grouping set at this moment; a later change of the
// filter does not switch it.
TCashFlowReport::TCashFlowReport(TCashFlowReportData *data)
    : TCashFlowReport(std::make_shared<TFileFreeRepTemplate>(TemplateFileName(data)), data)
{
}

// The data is handed to the base and also kept as a raw pointer for GetValue, so it must outlive
// the report.
TCashFlowReport::TCashFlowReport(const IReportTemplatePtr &reportTemplate, TCashFlowReportData *data)
    : TAutoBuildReport(reportTemplate, nullptr, data)
    , m_data(data)
{
}

// Resolves a name used in the template. The base class is asked first, and the names below are
// tried just when it leaves the value empty; a name known to neither stays empty.
void TCashFlowReport::GetValue(const QString &name, TVariant &value)
{
    TAutoBuildReport::GetValue(name, value);
    if (!value.IsEmpty())
        return;
    const TCashFlowReportFilter &f = *m_data->Filter();
    if (UVLCashFlowIs(name, "Filter.Period")) {
        QString text;
        f.DateRange->GetDisplayText(QString(), text);
        value = text;
    } else if (UVLCashFlowIs(name, "Filter.MoneyType")) {
        TRegistryAttr *attr = DataModule<TdmAccountRegistry>()->riRepository->FindAttr(QStringLiteral("MoneyType"));
        // A zero money type, or a registry without the attribute, takes the name from
        // ReportMoneyTypeName; otherwise the account registry formats the id.
        value = f.MoneyType == 0 || !attr ? ReportMoneyTypeName(f.MoneyType)
                                          : attr->DisplayTextOrDefault(TVariant(qint64(f.MoneyType)), QString());
    } else if (UVLCashFlowIs(name, "Filter.Accounts")) {
        // The filter keeps its accounts as text, so they are turned into ids and then into names.
        // No ids at all means no restriction, and the word for "all" is printed instead of a
        // blank.
        TRegistryAttr *account = UVLCashFlowTransactionAttr("Account");
        QStringList names;
        for (TId id : TextToIds(f.Accounts))
            names << (account ? account->DisplayTextOrDefault(TVariant(qint64(id)), QString()) : IdToStr(id));
        value = names.isEmpty() ? KTr("Все") : names.join(QStringLiteral(", "));
    } else if (UVLCashFlowIs(name, "InitRemains"))
        value = CashFlowAmountsText(m_data->InitRemains());
    else if (UVLCashFlowIs(name, "Remains")) {
        // The current row is clamped to the last one: with 5 rows, a current row of 5 reads row 4.
        // With no rows GetRemains is not called, since the clamp would give -1, and the text comes
        // out empty.
        QList<double> remains;
        if (m_data->RowCount() > 0)
            m_data->GetRemains(std::min(GetCurrentRow(), m_data->RowCount() - 1), remains);
        value = CashFlowAmountsText(remains);
    } else if (UVLCashFlowIs(name, "EndRemains")) {
        QList<double> remains;
        m_data->GetEndRemains(remains);
        value = CashFlowAmountsText(remains);
    } else if (UVLCashFlowIs(name, "MoneyTypes"))
        value = CashFlowMoneyTypesText(m_data->MoneyTypes());
}

// ---- chart

namespace {
// Composes "caption (period, money type)". A zero money type is refused with an error that names
// the filter field, as amounts in different currencies cannot share one scale.
QString UVLCashFlowChartTitle(TCashFlowReportData *data)
{
    TCashFlowReportFilter *f = data->Filter();
    if (f->MoneyType == 0)
        throw EFieldRequired(QString(), f, QStringLiteral("MoneyType"));
    QString period;
    f->DateRange->GetDisplayText(QString(), period);
    return Format(u"%s (%s, %s)", {KTr("Денежный поток"), period, ReportMoneyTypeName(f->MoneyType)});
}
} // namespace

// The title is computed while the base is being initialised, so a missing money type throws before
// any part of the description exists.
TCashFlowGraphDataDescription::TCashFlowGraphDataDescription(TCashFlowReportData *data)
    : TGraphReportDataDescription(UVLCashFlowChartTitle(data), data)
{
}

void TCashFlowGraphDataDescription::GetValueFormats(QStringList &formats)
{
    // One format for the one value field that GetValueFields names; the two lists must stay in
    // step.
    formats = {ReportAttrFormat(DataModule<TdmTransactionRegistry>()->riRepository.get(), QStringLiteral("Amount"))};
}

// ---- export

TCashFlowReportTableExporter::TCashFlowReportTableExporter(TCashFlowReportData *data)
    : TReportDataTableExporter(data)
    , m_data(data)
{
    // Makes an attribute for a column the exporter describes itself. Alignments are copied from a
    // registry attribute when one is given, else both take the passed default. The order of the
    // calls below fixes the positions in m_own, on which GetFieldAttr relies.
    const auto own = [this](const QString &caption, TRegistryAttr *like, TRegistryDataAlignment alignment) {
        auto attr = std::make_shared<TRegistryAttr>();
        attr->Caption = caption;
        attr->DataAlignment = like ? like->DataAlignment : alignment;
        attr->HeaderAlignment = like ? like->HeaderAlignment : alignment;
        m_own.push_back(attr);
    };
    // Either may be null; the captions then fall back to translated words.
    TRegistryAttr *date = UVLCashFlowTransactionAttr("TransactionDate"),
                  *kind = UVLCashFlowTransactionAttr("TransactionType");
    own(date ? date->Caption : KTr("Дата"), date, rdaDefault);
    own(kind ? kind->Caption : KTr("Тип"), kind, rdaDefault);
    own(KTr("Остаток"), nullptr, rdaRight);
    own(KTr("Валюта"), nullptr, rdaDefault);
    // Remains of one money type are written as money.
    m_own[2]->SetAttrType(DataModule<TdmRegistryTypes>()->rfMoney);
}

QString TCashFlowReportTableExporter::GetTitle()
{
    return KTr("Денежный поток");
}

// The order here is the order of the columns. Without grouping there are seven, Account among
// them; with grouping Account is left out, because a grouped line may cover several accounts, and
// six remain.
QStringList TCashFlowReportTableExporter::GetColumns()
{
    // Lines of a day carry the day itself, a date in the sheet; weeks, months and years their texts.
    const bool days = m_data->Filter()->GroupType == cfgtNone || m_data->Filter()->GroupType == cfgtDay;
    QStringList columns{days ? QStringLiteral("TransactionDate") : QStringLiteral("TransactionDateDisplay"),
                        QStringLiteral("ObjectTypeDisplay")};
    if (m_data->Filter()->GroupType == cfgtNone)
        columns << QStringLiteral("Account");
    columns << QStringLiteral("Amount") << QStringLiteral("MoneyType") << QStringLiteral("Remains")
            << QStringLiteral("MoneyTypes");
    return columns;
}

TRegistryAttr *TCashFlowReportTableExporter::GetFieldAttr(const QString &column)
{
    // The plain date and its display text share attribute 0, so both forms of the first column get
    // the same caption and alignment.
    if (UVLCashFlowIs(column, "TransactionDate"))
        return m_own[0].get();
    // Position i in this list must match position i in m_own: 0 date, 1 kind, 2 remains, 3 money
    // types. Reordering one without the other would swap captions.
    static const char *const ownNames[] = {"TransactionDateDisplay", "ObjectTypeDisplay", "Remains", "MoneyTypes"};
    for (size_t i = 0; i < std::size(ownNames); ++i)
        if (UVLCashFlowIs(column, ownNames[i]))
            return m_own[i].get();
    // Account, Amount and MoneyType are described by the transaction registry itself.
    return UVLCashFlowTransactionAttr(column.toLatin1().constData());
}

// Computes the two columns that depend on the report data as a whole, the query being left unused.
// Any other column yields Null.
TVariant TCashFlowReportTableExporter::GetCalculatedValue(IQuery &, int rowIndex, const QString &column)
{
    if (UVLCashFlowIs(column, "Remains")) {
        QList<double> remains;
        m_data->GetRemains(rowIndex, remains);
        // One money type: a number the sheet can add up; several: one line each.
        if (remains.size() == 1)
            return remains.first();
        return CashFlowAmountsText(remains);
    }
    if (UVLCashFlowIs(column, "MoneyTypes"))
        return CashFlowMoneyTypesText(m_data->MoneyTypes());
    return TVariant::Null();
}

// ---- dialog

TfrmCashFlowReportDlg::TfrmCashFlowReportDlg(const TFormContext &context, QWidget *parent)
    : TfrmReportDlg(context, parent)
{
    setObjectName(QStringLiteral("frmCashFlowReportDlg"));
    setMinimumSize(460, 297);
    resize(520, 340);
}

TfrmCashFlowReportDlg::~TfrmCashFlowReportDlg()
{
    // The filter belongs to m_data, which is destroyed right after this body, while the child
    // widgets live on until the base destructor. Editors and dataset therefore let go of the
    // filter here, before it disappears.
    UnbindReportEditors(this);
    codFilter->Close();
    codFilter->SetObject(nullptr);
}

TCoatedObject *TfrmCashFlowReportDlg::GetFilter()
{
    // Null until InitForm has created the data.
    return m_data ? m_data->Filter() : nullptr;
}

void TfrmCashFlowReportDlg::InitForm()
{
    // Created ahead of the base InitForm, so that GetFilter has an object to return from then on.
    m_data = std::make_unique<TCashFlowReportData>();
    TfrmReportDlg::InitForm();
    setWindowTitle(TCashFlowReportData::Title());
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
                                      {KTr("Нет"), KTr("Дни"), KTr("Недели"), KTr("Месяцы"), KTr("Годы")}, dsFilter,
                                      QStringLiteral("GroupType"));
    column->addWidget(rgGroupType);
    auto *lblMoneyType = new QLabel(KTr("Отображать в:"), left);
    lblMoneyType->setObjectName(QStringLiteral("lblMoneyType"));
    edMoneyType = NewReportMoneyTypeLookup(left, dsFilter, QStringLiteral("MoneyType"), KTr("Исходная валюта"));
    lblMoneyType->setBuddy(edMoneyType);
    column->addWidget(lblMoneyType);
    column->addWidget(edMoneyType);
    // The stretch takes up spare height and keeps the editors at the top of the left column.
    column->addStretch(1);
    row->addWidget(left);
    oslFilters = NewReportSelectList(body, {{"Accounts", "AccountMultiPickList", QString()}});
    // Spare width goes to the account list; the left column has no stretch factor.
    row->addWidget(oslFilters, 1);
    ClientLayout()->insertWidget(0, body, 1);
}

void TfrmCashFlowReportDlg::AfterConstruction()
{
    TfrmReportDlg::AfterConstruction();
    // The period frame edits the filter's own DateRange object through a raw pointer, which is why
    // m_data must already exist.
    frDateRange->SetDateRange(m_data->Filter()->DateRange.get());
    BindReportSelectList(oslFilters, dsFilter);
}

void TfrmCashFlowReportDlg::BeforeShowReport()
{
    // Resets what an earlier chart may have left, as the same data object serves all outputs.
    m_data->KindTotalsOnly = false;
}

void TfrmCashFlowReportDlg::BeforeExcelExport()
{
    m_data->KindTotalsOnly = false;
}

void TfrmCashFlowReportDlg::BeforeShowGraph()
{
    // Checked before the flag is touched, so a refused chart leaves the data in its former mode.
    if (m_data->Filter()->MoneyType == 0)
        throw EFieldRequired(QString(), m_data->Filter(), QStringLiteral("MoneyType"));
    // The chart draws one bar per kind, so it needs totals by kind rather than single lines.
    m_data->KindTotalsOnly = true;
}

void TfrmCashFlowReportDlg::GetReport(IReportPtr &report)
{
    // The report borrows the data and does not own it; the dialog has to outlive the report.
    report = TFreeRepBasedReport::Make<TCashFlowReport>(m_data.get());
}

void TfrmCashFlowReportDlg::GetGraphData(IGraphDataDescriptionPtr &description)
{
    description = std::make_shared<TCashFlowGraphDataDescription>(m_data.get());
}

void TfrmCashFlowReportDlg::FillExcelData(IExcelData &data)
{
    // The exporter is a temporary that lives until ExportTable returns.
    TCashFlowReportTableExporter(m_data.get()).ExportTable(data);
}

namespace {
// The comma expression registers the dialog during static initialisation and yields true just to
// give the constant a value.
const bool UVLCashFlowReportDlgRegistered =
    (RegisterStoredReportDlg<TfrmCashFlowReportDlg>(QStringLiteral("CashFlowReportDlg"), TCashFlowReportData::Title()),
     true);
} // namespace

#include "moc_UVLCashFlowReportDlg.cpp"
