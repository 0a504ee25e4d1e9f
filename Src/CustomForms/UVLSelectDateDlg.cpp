/*
 * Asks for one date in a modal dialog and returns it as a variant. The date lives in a small
 * TSelectedDate object owned by the dialog, and the editor reaches it through a dataset and a data
 * source. Execute runs the whole sequence: create, load the initial date, adjust the texts, lay
 * out, show and read the result. DoOK posts the pending edit and enforces the required date.
 */
#include "UVLSelectDateDlg.h"

#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKStorageException.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

TfrmSelectDateDlg::TfrmSelectDateDlg(QWidget *parent)
    : TfrmGenericDialog(parent)
    , m_selected(std::make_unique<TSelectedDate>())
{
    setObjectName(QStringLiteral("frmSelectDateDlg"));
    setWindowTitle(KTr("Выбор даты"));
    codSelectedDate = new TCoatedObjDataSet(this);
    codSelectedDate->setObjectName(QStringLiteral("codSelectedDate"));
    dsSelectedDate = new TDataSource(this);
    dsSelectedDate->setObjectName(QStringLiteral("dsSelectedDate"));
    dsSelectedDate->SetDataSet(codSelectedDate);
    pnlDate = new QWidget(pnlClient);
    pnlDate->setObjectName(QStringLiteral("pnlDate"));
    edDate = new TDBDateEdit(pnlDate);
    edDate->setObjectName(QStringLiteral("edDate"));
    edDate->SetDataSource(dsSelectedDate);
    edDate->SetDataField(QStringLiteral("SelectedDate"));
    lblDate = NewLabel(pnlDate, "lblDate", KTr("Дата:"), edDate);
    ClientLayout()->addWidget(pnlDate);
    ClientLayout()->addStretch(1);
    InitDateEdit(edDate);
    // The dataset works on the object through a raw pointer; m_selected stays the owner.
    codSelectedDate->SetObject(m_selected.get());
    codSelectedDate->Open();
    ArrangeOnGrid();
}

// m_selected is freed right after this body, while the dataset, a child of the dialog, lives on
// until the QObject base is destroyed. Closing it here keeps it from working on a deleted object.
TfrmSelectDateDlg::~TfrmSelectDateDlg()
{
    codSelectedDate->Close();
}

void TfrmSelectDateDlg::ArrangeOnGrid()
{
    // The editor starts on the first grid line right of the label.
    const int g = ScaleToScreenDPI(8);
    const int labelLeft = g;
    lblDate->adjustSize();
    // Rounds up to whole grid steps, with at least 4 units between label and editor. At a scale of
    // 1 and a label 33 wide, (4 + 8 + 33) / 8 = 5.6 becomes 6, so the editor starts at 48.
    const int n = int(std::ceil(double(ScaleToScreenDPI(4) + labelLeft + lblDate->width()) / g));
    const int editWidth = ScaleToScreenDPI(120);
    const int rowHeight = qMax(edDate->sizeHint().height(), lblDate->height());
    lblDate->move(labelLeft, (rowHeight - lblDate->height()) / 2);
    edDate->setGeometry(g * n, 0, editWidth, rowHeight);
    // The children are placed by hand without a layout, so the panel must be told its size. In the
    // same example the width is 48 + 120 + 8 = 176.
    pnlDate->setMinimumSize(g * n + editWidth + g, rowHeight);
}

void TfrmSelectDateDlg::DoOK()
{
    // A date still being edited is not yet in m_selected; without the post the check below would
    // see the old value.
    if (codSelectedDate->State() != TDataSetState::dsBrowse)
        codSelectedDate->Post();
    if (!AllowEmpty && m_selected->GetAttrValue(QStringLiteral("SelectedDate")).IsNullOrEmpty())
        throw EFieldRequired(QString(), m_selected.get(), QStringLiteral("SelectedDate"));
}

// Shows the dialog and returns the accepted date, which can be empty only if allowEmpty is set. An
// empty dialogClass selects the standard dialog, and the created dialog is deleted on every way
// out, the abort included.
TVariant TfrmSelectDateDlg::Execute(const TSelectDateDlgClass &dialogClass, const TVariant &initialDate,
                                    bool allowEmpty, const QString &caption, const QString &labelText)
{
    std::unique_ptr<TfrmSelectDateDlg> dlg(dialogClass ? dialogClass() : new TfrmSelectDateDlg());
    dlg->RunCreateHooks();
    dlg->AllowEmpty = allowEmpty;
    // The value is set on the object directly, past the dataset, so the dataset is closed around
    // the change and shows the new date on reopening.
    dlg->codSelectedDate->Close();
    dlg->m_selected->SetAttrValue(QStringLiteral("SelectedDate"), initialDate);
    dlg->codSelectedDate->Open();
    if (!caption.isEmpty())
        dlg->setWindowTitle(caption);
    // A bold label marks the date as required.
    if (!allowEmpty) {
        QFont bold = dlg->lblDate->font();
        bold.setBold(true);
        dlg->lblDate->setFont(bold);
    }
    if (!labelText.isEmpty())
        dlg->lblDate->setText(labelText);
    // The bold font and the new text may have changed the label's width, so the constructor's
    // layout no longer holds.
    dlg->ArrangeOnGrid();
    dlg->adjustSize();
    if (dlg->exec() != QDialog::Accepted)
        Abort();
    return dlg->m_selected->GetAttrValue(QStringLiteral("SelectedDate"));
}

#include "moc_UVLSelectDateDlg.cpp"
