/*
 * Lays out the report's filter editors and ties them to one filter object through a data set and
 * its data source. The constructor wires the widgets while no filter is set; SetFilter supplies
 * the object and opens the data set. The period editor bypasses the data set and works on the
 * filter's DateRange directly.
 */
#include "UVLMoneyTypeRateDynamicsReportFrame.h"

#include "UDBEditorLookup.h"
#include "UKCoatedDataSet.h"
#include "UKDateRangeFilter.h"
#include "UKObjectSelectList.h"
#include "UKTranslate.h"
#include "UVLMoneyTypeRateDynamicsReportData.h"
#include "UVLReportDlgUtil.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>

TfrMoneyTypeRateDynamicsReport::TfrMoneyTypeRateDynamicsReport(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("frMoneyTypeRateDynamicsReport"));
    codFilter = new TCoatedObjDataSet(this);
    codFilter->setObjectName(QStringLiteral("codFilter"));
    dsFilter = new TDataSource(this);
    dsFilter->setObjectName(QStringLiteral("dsFilter"));
    dsFilter->SetDataSet(codFilter);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(4, 4, 4, 4);
    auto *lblSell = new QLabel(KTr("Продаем:"), this);
    lblSell->setObjectName(QStringLiteral("lblSellMoneyType"));
    edSellMoneyType = NewReportMoneyTypeLookup(this, dsFilter, QStringLiteral("SellMoneyType"));
    edSellMoneyType->setObjectName(QStringLiteral("edSellMoneyType"));
    lblSell->setBuddy(edSellMoneyType);
    grid->addWidget(lblSell, 0, 0);
    grid->addWidget(edSellMoneyType, 0, 1);
    // frDateRange gets its value here, through the second argument; SetFilter relies on it.
    gbPeriod = NewReportPeriodBox(this, frDateRange);
    grid->addWidget(gbPeriod, 1, 0, 1, -1);
    oslBuyMoneyType = NewReportSelectList(this, {{"BuyMoneyType", "MoneyTypeMultiPickList", KTr("Покупаем")}});
    oslBuyMoneyType->setObjectName(QStringLiteral("oslBuyMoneyType"));
    grid->addWidget(oslBuyMoneyType, 2, 0, 1, -1);
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(1, 1);
}

TfrMoneyTypeRateDynamicsReport::~TfrMoneyTypeRateDynamicsReport()
{
    UnbindReportEditors(this);
    // Qt deletes children in creation order, so codFilter goes before dsFilter, which must not
    // still point to it.
    dsFilter->SetDataSet(nullptr);
}

void TfrMoneyTypeRateDynamicsReport::SetFilter(TMoneyTypeRateDynamicsReportFilter *filter)
{
    // The filter must not be null, and its DateRange is handed over as a plain pointer.
    frDateRange->SetDateRange(filter->DateRange.get());
    codFilter->SetObject(filter);
    codFilter->Open();
    BindReportSelectList(oslBuyMoneyType, dsFilter);
}

#include "moc_UVLMoneyTypeRateDynamicsReportFrame.cpp"
