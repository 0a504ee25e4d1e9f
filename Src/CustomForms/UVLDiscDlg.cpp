/*
 * Edits the discount of the TExpense passed in, through one data set and data source that the
 * editors share. The percent and sum buttons are not data-bound: a click goes through
 * DiscTypeClick into the DiscType field, and a record change comes back through m_link to
 * DataChange, which checks the matching button. The counter m_updating stops either direction from
 * setting off the other. The data set works on the caller's object itself, so DoOK and DoCancel
 * only have to settle the pending edit.
 */
#include "UVLDiscDlg.h"

#include "UDBEditors.h"
#include "UKApplication.h"
#include "UKRegistry.h"
#include "UKRegistryBinding.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"
#include "UVLExpense.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TfrmDiscDlg::TfrmDiscDlg(QWidget *owner, TExpense *expense)
    : TfrmGenericDialog(owner)
{
    setObjectName(QStringLiteral("frmDiscDlg"));
    setWindowTitle(KTr("Скидка"));
    codTransfer = new TCoatedObjDataSet(this);
    codTransfer->setObjectName(QStringLiteral("codTransfer"));
    dsTransfer = new TDataSource(this);
    dsTransfer->setObjectName(QStringLiteral("dsTransfer"));
    dsTransfer->SetDataSet(codTransfer);
    codTransfer->SetObject(expense);
    codTransfer->Open();
    TRegistryItem *item = GetRegistryItemOfClass(TExpense::StoredClass());
    ApplyRegistryToDataSetFields(codTransfer, item);

    gbFee = new QGroupBox(KTr(" Вид скидки "), pnlClient);
    gbFee->setObjectName(QStringLiteral("gbFee"));
    auto *grid = new QGridLayout(gbFee);
    rbDiscPercent = new QRadioButton(KTr("%"), gbFee);
    rbDiscPercent->setObjectName(QStringLiteral("rbDiscPercent"));
    edDiscPercent = NewNumericEditor(gbFee, "edDiscPercent", dsTransfer, QStringLiteral("DiscPercent"), nullptr);
    edDiscPercent->SetDisplayFormat(QStringLiteral("#,0.00%"));
    edDiscPercent->Step = 0.1;
    rbDisc = new QRadioButton(KTr("Сумма"), gbFee);
    rbDisc->setObjectName(QStringLiteral("rbDisc"));
    edDisc = NewNumericEditor(gbFee, "edDisc", dsTransfer, QStringLiteral("Disc"), nullptr);
    edDisc->SetDisplayFormat(QStringLiteral("#,0.00"));
    // Serves as a unit label beside the sum: it shows the expense's money type but cannot be
    // changed, dropped down or focused.
    edMoneyTypeFee = NewLookupEditor(gbFee, "edMoneyTypeFee", dsTransfer, QStringLiteral("MoneyType"), item);
    edMoneyTypeFee->SetReadOnly(true);
    edMoneyTypeFee->SetDropDownButton(false);
    edMoneyTypeFee->setFocusPolicy(Qt::NoFocus);
    edMoneyTypeFee->setMaximumWidth(70);
    for (QRadioButton *rb : {rbDiscPercent, rbDisc})
        rb->setFocusPolicy(Qt::ClickFocus);
    grid->addWidget(rbDiscPercent, 0, 0);
    grid->addWidget(edDiscPercent, 0, 1);
    grid->addWidget(rbDisc, 1, 0);
    grid->addWidget(edDisc, 1, 1);
    grid->addWidget(edMoneyTypeFee, 1, 2);
    grid->setColumnStretch(1, 1);
    ClientLayout()->addWidget(gbFee);

    edDiscInPrice = new TDBEditorCheckBox(pnlClient);
    edDiscInPrice->setObjectName(QStringLiteral("edDiscInPrice"));
    edDiscInPrice->setText(KTr("Скидка включена в цену товара"));
    edDiscInPrice->SetDataSource(dsTransfer);
    edDiscInPrice->SetDataField(QStringLiteral("DiscInPrice"));
    ClientLayout()->addWidget(edDiscInPrice);
    ClientLayout()->addStretch();

    // The clicked signal comes from the user and not from setChecked, so DataChange can check a
    // button without writing DiscType back. 0 stands for percent, 1 for sum.
    connect(rbDiscPercent, &QRadioButton::clicked, this, Guarded([this] { DiscTypeClick(0); }));
    connect(rbDisc, &QRadioButton::clicked, this, Guarded([this] { DiscTypeClick(1); }));
    m_link = std::make_unique<TEventDataLink>();
    m_link->OnRecordChanged = [this](TField *) { DataChange(); };
    m_link->SetDataSource(dsTransfer);
    DataChange();
    // The radio buttons take no Tab: the percent editor is the first stop, so
    // a percent is typed at once, and typing it chooses the percent.
    SetTabChain({edDiscPercent, edDisc, edDiscInPrice, btnOk, btnCancel});
    edDiscPercent->setFocus(Qt::OtherFocusReason);
    setMinimumWidth(300);
    adjustSize();
}

TfrmDiscDlg::~TfrmDiscDlg()
{
    // The link goes first, so that closing the data set cannot call DataChange on a dialog being
    // torn down.
    m_link.reset();
    codTransfer->Close();
}

void TfrmDiscDlg::DiscTypeClick(int discType)
{
    if (m_updating > 0)
        return;
    ++m_updating;
    try
    {
        codTransfer->Edit();
        codTransfer->FieldByName(QStringLiteral("DiscType"))->SetValue(TVariant(discType));
    }
    catch (...)
    {
        // Without this step a failed edit would leave the counter above zero, and every later
        // click and record change would be ignored.
        --m_updating;
        throw;
    }
    --m_updating;
}

// DiscType 1 checks the sum button; any other value, or no object, checks percent. The cast relies
// on the constructor having set a TExpense.
void TfrmDiscDlg::DataChange()
{
    if (m_updating > 0)
        return;
    ++m_updating;
    const auto *expense = static_cast<const TExpense *>(codTransfer->Object());
    (expense && expense->DiscType == 1 ? rbDisc : rbDiscPercent)->setChecked(true);
    --m_updating;
}

void TfrmDiscDlg::DoOK()
{
    codTransfer->CheckBrowseMode();
}

void TfrmDiscDlg::DoCancel()
{
    codTransfer->Cancel();
}

#include "moc_UVLDiscDlg.cpp"
