/*
 * Runs a modal dialog that leaves through CloseWith. OK moves the keyboard to its button, applies
 * with PerformOK and accepts when nothing was thrown; Cancel, Escape and the title bar's close
 * button arrive at btnCancelClick, then at DoCancel and the rejection. m_closing tells reject()
 * whether the call comes from the user or from within CloseWith.
 */
#include "UKGenericDialog.h"

#include "UKApplication.h"
#include "UKBalloonHint.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKKernelImages.h"
#include "UKStorageException.h"
#include "UKTranslate.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// How long the balloon on an empty required field stays.
static constexpr int FieldRequiredHintMs = 5000;

TfrmGenericDialog::TfrmGenericDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("TfrmGenericDialog"));
    setModal(true);
    setWindowIcon(GetKernelImages().siDialog->GetIcon());

    const TDialogFrame frame = BuildDialogFrame(this, QStringLiteral("pnlRAButtons"), QStringLiteral("btnOk"));
    pnlClient = frame.Client;
    m_clientLayout = frame.ClientLayout;
    pnlButtons = frame.Buttons;
    bvButtons = frame.Bevel;
    pnlRAButtons = frame.OKCancel;
    btnOk = frame.OK;
    btnCancel = frame.Cancel;

    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { btnOkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, Guarded([this] { btnCancelClick(); }));

    bhError = new TBalloonHint(this);
    bhError->setObjectName(QStringLiteral("bhError"));
    bhError->DefaultHeader = KTr("Невозможно сохранить изменения");
}

TfrmGenericDialog::~TfrmGenericDialog() = default;

void TfrmGenericDialog::CloseWith(bool ok)
{
    if (ok)
    {
        PerformOK();
        accept();
    }
    else
    {
        DoCancel();
        m_closing = true;
        // The flag goes back even on an exception; left set, it would make the next Escape close
        // the dialog without DoCancel.
        struct TReset
        {
            bool &Flag;
            ~TReset() { Flag = false; }
        } reset{m_closing};
        QDialog::reject();
    }
}

void TfrmGenericDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    const int width = WindowWidthForTitle(this);
    // Widens the dialog but does not shrink it: at width 300, with 420 needed and a maximum of
    // 400, it becomes 400.
    if (this->width() < width)
        resize(std::min(width, maximumWidth()), height());
    // The buttons come first in the chain: unless the dialog placed the keyboard itself, its
    // first field takes it, so that what the user types at once goes there.
    QWidget *focus = focusWidget();
    if (!focus || qobject_cast<QPushButton *>(focus) || qobject_cast<QToolButton *>(focus))
        if (QWidget *field = FirstDialogField(this))
            field->setFocus(Qt::TabFocusReason);
}

void TfrmGenericDialog::PerformOK()
{
    // A field's refusal is on its way to the user: the dialog stays as it is.
    if (HasPendingRefusal(this))
        Abort();
    try
    {
        DoOK();
    }
    catch (const EFieldRequired &e)
    {
        // The finder brings up the tab page holding the field first, so the balloon points at a
        // control the user can see.
        QWidget *control = FocusControlByFieldNames(this, {e.FieldName}, false, e.Obj);
        if (!control)
            throw;
        bhError->ActivateHint(control, KTr("Требуется указать значение поля"), FieldRequiredHintMs);
        Abort();
    }
}

void TfrmGenericDialog::reject()
{
    if (m_closing)
    {
        QDialog::reject();
        return;
    }
    RunGuarded(nullptr, [this] { btnCancelClick(); });
}

void TfrmGenericDialog::btnOkClick()
{
    // Enter presses the button without moving the keyboard, so it is moved here: the editor posts
    // its value before PerformOK asks for refusals and saves.
    btnOk->setFocus(Qt::OtherFocusReason);
    CloseWith(true);
}

void TfrmGenericDialog::btnCancelClick()
{
    {
        // The scope covers just the focus move, when an editor would otherwise try to post, and
        // ends before CloseWith runs DoCancel.
        const TDialogCancelScope cancelling(this);
        btnCancel->setFocus(Qt::OtherFocusReason);
    }
    CloseWith(false);
}

#include "moc_UKGenericDialog.cpp"
