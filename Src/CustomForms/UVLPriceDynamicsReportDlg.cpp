#include "UVLPriceDynamicsReportDlg.h"

#include "UDBEditorLookup.h"
#include "UKDateRangeFilter.h"
#include "UKDBEditorLookupPick.h"
#include "UKObjectSelectList.h"
#include "UKTranslate.h"
#include "UVLDM.h"
#include "UVLPriceDynamicsReport.h"
#include "UVLPriceDynamicsReportData.h"
#include "UVLRefBookRegistry.h"
#include "UVLReportDlgUtil.h"
#include "UVLStoredReportDlgRegistry.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

TfrmPriceDynamicsReportDlg::TfrmPriceDynamicsReportDlg(const TFormContext &context, QWidget *parent)
    : TfrmReportDlg(context, parent)
{
    setObjectName(QStringLiteral("frmPriceDynamicsReportDlg"));
    setMinimumSize(420, 360);
    resize(460, 400);
}

TfrmPriceDynamicsReportDlg::~TfrmPriceDynamicsReportDlg()
{
    UnbindReportEditors(this);
    codFilter->Close();
    codFilter->SetObject(nullptr);
}

TCoatedObject *TfrmPriceDynamicsReportDlg::GetFilter()
{
    return m_data ? m_data->Filter() : nullptr;
}

void TfrmPriceDynamicsReportDlg::InitForm()
{
    m_data = std::make_unique<TPriceDynamicsReportData>();
    TfrmReportDlg::InitForm();
    setWindowTitle(KTr("Динамика цен"));
    auto *top = new QWidget(pnlClient);
    top->setObjectName(QStringLiteral("pnlTop"));
    auto *grid = new QGridLayout(top);
    grid->setContentsMargins(4, 4, 4, 4);
    auto *lblComm = new QLabel(KTr("Статья:"), top);
    lblComm->setObjectName(QStringLiteral("lblComm"));
    edComm = new TDBEditorLookup(top);
    edComm->setObjectName(QStringLiteral("edComm"));
    if (TDM *dm = DM()) {
        edComm->LookupParams().SetDataSource(dm->dsCommodities);
        edComm->LookupParams().SetKeyField(QStringLiteral("Id"));
        edComm->LookupParams().SetLookupField(QStringLiteral("Name"));
    }
    edComm->SetDataSource(dsFilter);
    edComm->SetDataField(QStringLiteral("Comm"));
    lblComm->setBuddy(edComm);
    grid->addWidget(lblComm, 0, 0);
    grid->addWidget(edComm, 0, 1);
    gbPeriod = NewReportPeriodBox(top, frDateRange);
    grid->addWidget(gbPeriod, 1, 0, 1, -1);
    auto *lblMoneyType = new QLabel(KTr("Отображать в:"), top);
    lblMoneyType->setObjectName(QStringLiteral("lblMoneyType"));
    edMoneyType = NewReportMoneyTypeLookup(top, dsFilter, QStringLiteral("MoneyType"));
    lblMoneyType->setBuddy(edMoneyType);
    grid->addWidget(lblMoneyType, 2, 0);
    grid->addWidget(edMoneyType, 2, 1);
    grid->setColumnStretch(1, 1);
    ClientLayout()->insertWidget(0, top);
    oslFilters = NewReportSelectList(pnlClient, {{"TradePlaces", "OrganizationMultiPickList", KTr("Места покупок")},
                                                 {"Accounts", "AccountMultiPickList", QString()},
                                                 {"UsersVL", "UserVLMultiPickList", QString()}});
    ClientLayout()->insertWidget(1, oslFilters, 1);
}

void TfrmPriceDynamicsReportDlg::AfterConstruction()
{
    TfrmReportDlg::AfterConstruction();
    frDateRange->SetDateRange(m_data->Filter()->DateRange.get());
    BindReportSelectList(oslFilters, dsFilter);
    GetDBEditorLookupPickManager().AttachPicker(edComm, DataModule<TdmCommodityRegistry>()->rrtCommodityName.get(),
                                                false, true);
}

void TfrmPriceDynamicsReportDlg::GetReport(IReportPtr &report)
{
    m_data->ByTradePlace = true;
    report = TFreeRepBasedReport::Make<TPriceDynamicsReport>(m_data.get());
}

void TfrmPriceDynamicsReportDlg::GetGraphData(IGraphDataDescriptionPtr &description)
{
    m_data->ByTradePlace = true;
    description = std::make_shared<TPriceDynamicsGraphDataDescription>(
        TPriceDynamicsGraphDataDescription::ChartTitle(m_data.get()), m_data.get());
}

void TfrmPriceDynamicsReportDlg::FillExcelData(IExcelData &data)
{
    m_data->ByTradePlace = false;
    TPriceDynamicsReportTableExporter(m_data.get()).ExportTable(data);
}

namespace {
const bool UVLPriceDynamicsReportDlgRegistered =
    (RegisterStoredReportDlg<TfrmPriceDynamicsReportDlg>(QStringLiteral("PriceDynamicsReportDlg"), KTr("Динамика цен")),
     true);
} // namespace

#include "moc_UVLPriceDynamicsReportDlg.cpp"
