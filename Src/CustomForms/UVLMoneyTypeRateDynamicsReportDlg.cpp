#include "UVLMoneyTypeRateDynamicsReportDlg.h"

#include "UKTranslate.h"
#include "UVLMoneyTypeRateDynamicsReport.h"
#include "UVLMoneyTypeRateDynamicsReportData.h"
#include "UVLMoneyTypeRateDynamicsReportFrame.h"
#include "UVLStoredReportDlgRegistry.h"

#include <QVBoxLayout>

namespace {
QString UVLMoneyTypeRateDynamicsCaption()
{
    return KTr("Динамика курсов валют");
}
} // namespace

TfrmMoneyTypeRateDynamicsReportDlg::TfrmMoneyTypeRateDynamicsReportDlg(const TFormContext &context, QWidget *parent)
    : TfrmReportDlg(context, parent)
{
    setObjectName(QStringLiteral("frmMoneyTypeRateDynamicsReportDlg"));
    setProperty("border", "fixed");
    setFixedSize(420, 380);
}

TfrmMoneyTypeRateDynamicsReportDlg::~TfrmMoneyTypeRateDynamicsReportDlg()
{
    delete frFilter;
    frFilter = nullptr;
    codFilter->Close();
    codFilter->SetObject(nullptr);
}

TCoatedObject *TfrmMoneyTypeRateDynamicsReportDlg::GetFilter()
{
    return m_filter.get();
}

void TfrmMoneyTypeRateDynamicsReportDlg::InitForm()
{
    m_filter = std::make_unique<TMoneyTypeRateDynamicsReportFilter>();
    TfrmReportDlg::InitForm();
    setWindowTitle(UVLMoneyTypeRateDynamicsCaption());
    frFilter = new TfrMoneyTypeRateDynamicsReport(pnlClient);
    ClientLayout()->insertWidget(0, frFilter, 1);
}

void TfrmMoneyTypeRateDynamicsReportDlg::AfterConstruction()
{
    TfrmReportDlg::AfterConstruction();
    frFilter->SetFilter(m_filter.get());
}

void TfrmMoneyTypeRateDynamicsReportDlg::GetReport(IReportPtr &report)
{
    report = TFreeRepBasedReport::Make<TMoneyTypeRateDynamicsReport>(m_filter.get());
}

void TfrmMoneyTypeRateDynamicsReportDlg::GetGraphData(IGraphDataDescriptionPtr &description)
{
    description =
        std::make_shared<TMoneyTypeRateDynamicsGraphDataDescription>(UVLMoneyTypeRateDynamicsCaption(), m_filter.get());
}

void TfrmMoneyTypeRateDynamicsReportDlg::FillExcelData(IExcelData &data)
{
    TMoneyTypeRateDynamicsReportTableExporter(m_filter.get()).ExportTable(data);
}

namespace {
const bool UVLMoneyTypeRateDynamicsReportDlgRegistered =
    (RegisterStoredReportDlg<TfrmMoneyTypeRateDynamicsReportDlg>(QStringLiteral("MoneyTypeRateDynamicsReportDlg"),
                                                                  UVLMoneyTypeRateDynamicsCaption()),
     true);
} // namespace

#include "moc_UVLMoneyTypeRateDynamicsReportDlg.cpp"
