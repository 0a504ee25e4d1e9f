/*
 * Lets the user set the filter of the credit report and produces the report or its Excel table
 * from it. InitForm creates the report data, whose filter the base dialog binds to its dataset,
 * and then builds the editors on dsFilter, so each choice goes straight into that filter.
 * GetReport and FillExcelData both work from the same data object, which the dialog owns. On
 * destruction the editors and the dataset are detached before the data is freed.
 */
#include "UVLCreditReportDlg.h"

#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKCoatedObjectRegistry.h"
#include "UKFreeRepBasedReport.h"
#include "UKObjectSelectList.h"
#include "UKTranslate.h"
#include "UVLCreditReport.h"
#include "UVLCreditReportData.h"
#include "UVLDM.h"
#include "UVLStoredReportDlgRegistry.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {
const TCoatedClassRegistrar<TCreditReportDlgSettings> UVLCreditReportDlgSettingsRegistrar;
// The call is placed in a comma expression so that it can initialize a constant and thus run at
// program start; the value true itself carries no meaning. Within this file the statics are
// initialized in the order written.
const bool UVLCreditReportDlgAssociated =
    (AssociateFormSettings<TfrmCreditReportDlg, TCreditReportDlgSettings>(), true);
const bool UVLCreditReportDlgRegistered =
    (RegisterStoredReportDlg<TfrmCreditReportDlg>(QStringLiteral("CreditReportDlg"), TCreditReportData::Title()),
     true);
} // namespace

TfrmCreditReportDlg::TfrmCreditReportDlg(const TFormContext &context, QWidget *parent)
    : TfrmReportDlg(context, parent)
{
    setObjectName(QStringLiteral("frmCreditReportDlg"));
    setMinimumSize(420, 300);
    resize(460, 340);
}

// m_data is freed right after this body, while the child widgets live on until the base
// destructors run, so everything bound to the filter is released here. The editors are created in
// InitForm and not in the constructor, hence the null checks.
TfrmCreditReportDlg::~TfrmCreditReportDlg()
{
    // The editors watch the data's filter, so they let go of it first.
    if (edMoneyType)
        edMoneyType->SetDataSource(nullptr);
    if (cbActiveOnly)
        cbActiveOnly->SetDataSource(nullptr);
    if (oslFilters)
        for (int i = 0; i < oslFilters->Items().Count(); ++i)
            oslFilters->Items().Item(i)->SetDataSource(nullptr);
    codFilter->Close();
    codFilter->SetObject(nullptr);
}

TCoatedObject *TfrmCreditReportDlg::GetFilter()
{
    // Gives null until InitForm has created the data.
    return m_data ? m_data->Filter() : nullptr;
}

void TfrmCreditReportDlg::InitForm()
{
    // The base binds its filter dataset to the data's filter.
    m_data = std::make_unique<TCreditReportData>();
    TfrmReportDlg::InitForm();
    setWindowTitle(TCreditReportData::Title());

    auto *header = new QWidget(pnlClient);
    header->setObjectName(QStringLiteral("pnlHeader"));
    auto *grid = new QGridLayout(header);
    grid->setContentsMargins(4, 4, 4, 4);
    lblMoneyType = new QLabel(KTr("Отображать в:"), header);
    lblMoneyType->setObjectName(QStringLiteral("lblMoneyType"));
    edMoneyType = new TDBEditorLookup(header);
    edMoneyType->setObjectName(QStringLiteral("edMoneyType"));
    // Without the data module the editor gets no list of money types, but it is still bound to the
    // filter below.
    if (TDM *dm = DM()) {
        edMoneyType->LookupParams().SetDataSource(dm->dsMoneyTypes);
        edMoneyType->LookupParams().SetKeyField(QStringLiteral("Id"));
        edMoneyType->LookupParams().SetLookupField(QStringLiteral("Name"));
    }
    // An empty MoneyType is a choice of its own and is shown with this text instead of a blank
    // field.
    edMoneyType->SetNullValue(KTr("Исходная валюта"));
    edMoneyType->SetDataSource(dsFilter);
    edMoneyType->SetDataField(QStringLiteral("MoneyType"));
    lblMoneyType->setBuddy(edMoneyType);
    grid->addWidget(lblMoneyType, 0, 0);
    grid->addWidget(edMoneyType, 0, 1);
    grid->setColumnStretch(1, 1);
    cbActiveOnly = new TDBEditorCheckBox(header);
    cbActiveOnly->setObjectName(QStringLiteral("cbActiveOnly"));
    cbActiveOnly->setText(KTr("Только актуальные"));
    cbActiveOnly->SetDataSource(dsFilter);
    cbActiveOnly->SetDataField(QStringLiteral("ActiveOnly"));
    // The column span of -1 stretches the check box to the right edge of the grid.
    grid->addWidget(cbActiveOnly, 1, 0, 1, -1);
    ClientLayout()->insertWidget(0, header);

    oslFilters = new TObjectSelectList(pnlClient);
    oslFilters->setObjectName(QStringLiteral("oslFilters"));
    // Each pair holds the item's name and the id of the pick list it opens; the loop makes one row
    // of each, all bound to the same filter.
    const std::pair<const char *, const char *> entries[] = {
        {"Borrowings", "BorrowingMultiPickList"},
        {"Lendings", "LendingMultiPickList"},
        {"Organizations", "OrganizationMultiPickList"},
        {"Accounts", "AccountMultiPickList"},
        {"UsersVL", "UserVLMultiPickList"},
    };
    for (const auto &[name, pickList] : entries) {
        TObjectSelectListItem *item = oslFilters->Items().Add();
        item->SetBlankSelectionMode(bsmAll);
        item->SetPickListRegInfoId(QLatin1String(pickList));
        item->SetName(QLatin1String(name));
        item->SetDataSource(dsFilter);
    }
    // The stretch factor of 1 gives the list the spare height when the dialog grows.
    ClientLayout()->insertWidget(1, oslFilters, 1);

    // The editors come first in the Tab order, the buttons after them.
    QWidget *last = oslFilters;
    QWidget::setTabOrder(edMoneyType, cbActiveOnly);
    QWidget::setTabOrder(cbActiveOnly, oslFilters);
    // setTabOrder links just two widgets, so last moves along the chain: list, Excel, OK, Cancel.
    for (QWidget *button : std::initializer_list<QWidget *>{btnExcel, btnOK, btnCancel}) {
        QWidget::setTabOrder(last, button);
        last = button;
    }
}

void TfrmCreditReportDlg::GetReport(IReportPtr &report)
{
    // The report gets a plain pointer; the dialog keeps ownership of the data.
    report = TFreeRepBasedReport::Make<TCreditReport>(m_data.get());
}

void TfrmCreditReportDlg::FillExcelData(IExcelData &data)
{
    TCreditReportTableExporter(m_data.get()).ExportTable(data);
}

#include "moc_UVLCreditReportDlg.cpp"
