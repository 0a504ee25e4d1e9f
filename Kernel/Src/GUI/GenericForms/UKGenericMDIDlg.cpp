/*
 * Runs an OK and Cancel window that saves, drops or keeps its changes as it closes. A button or
 * its key triggers an action, which first moves the keyboard to the button so that editors post.
 * OK then saves through PerformOK and closes, while Cancel goes on to the close, where CanClose
 * settles the changes through CheckSaveOnClose. m_closingByButton and m_lastButtonOK carry the
 * reason for closing from CloseAfterAction to CanClose.
 */
#include "UKGenericMDIDlg.h"

#include "UKAppException.h"
#include "UKApplication.h"
#include "UKBalloonHint.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKKernelImages.h"
#include "UKStorageException.h"
#include "UKTranslate.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TEventDialogActionHandler::TEventDialogActionHandler(TEvent beforeOK, TEvent afterOK, TEvent beforeCancel,
                                                     TEvent afterCancel)
    : m_beforeOK(std::move(beforeOK))
    , m_afterOK(std::move(afterOK))
    , m_beforeCancel(std::move(beforeCancel))
    , m_afterCancel(std::move(afterCancel))
{
}

void TEventDialogActionHandler::BeforeOK(TfrmGenericMDIDlg *dialog)
{
    if (m_beforeOK)
        m_beforeOK(dialog);
}

void TEventDialogActionHandler::AfterOK(TfrmGenericMDIDlg *dialog)
{
    if (m_afterOK)
        m_afterOK(dialog);
}

void TEventDialogActionHandler::BeforeCancel(TfrmGenericMDIDlg *dialog)
{
    if (m_beforeCancel)
        m_beforeCancel(dialog);
}

void TEventDialogActionHandler::AfterCancel(TfrmGenericMDIDlg *dialog)
{
    if (m_afterCancel)
        m_afterCancel(dialog);
}

TfrmGenericMDIDlg::TfrmGenericMDIDlg(const TFormContext &context, QWidget *parent)
    : TfrmUnique(context, parent)
{
    setObjectName(QStringLiteral("TfrmGenericMDIDlg"));
    m_centerOnOpen = true;

    const TDialogFrame frame = BuildDialogFrame(this, QStringLiteral("pnlOKCancel"), QStringLiteral("btnOK"));
    pnlClient = frame.Client;
    m_clientLayout = frame.ClientLayout;
    pnlButtons = frame.Buttons;
    bvButtons = frame.Bevel;
    pnlOKCancel = frame.OKCancel;
    btnOK = frame.OK;
    btnCancel = frame.Cancel;

    alButtons = new QObject(this);
    alButtons->setObjectName(QStringLiteral("alButtons"));
    aOK = new QAction(KTr("OK"), this);
    aOK->setObjectName(QStringLiteral("aOK"));
    // Return is the main key, Enter the keypad's. The context limits them to this window and its
    // children, so that several open dialogs do not compete for one key.
    aOK->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    aOK->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    aCancel = new QAction(KTr("Отмена"), this);
    aCancel->setObjectName(QStringLiteral("aCancel"));
    aCancel->setShortcut(QKeySequence(Qt::Key_Escape));
    aCancel->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A shortcut works only for an action added to a widget; without this the keys would do
    // nothing.
    addAction(aOK);
    addAction(aCancel);
    connect(aOK, &QAction::triggered, this, Guarded([this] { aOKExecute(); }));
    connect(aCancel, &QAction::triggered, this, Guarded([this] { aCancelExecute(); }));
    connect(btnOK, &QPushButton::clicked, aOK, &QAction::trigger);
    connect(btnCancel, &QPushButton::clicked, aCancel, &QAction::trigger);

    bhError = new TBalloonHint(this);
    bhError->setObjectName(QStringLiteral("bhError"));
    bhError->DefaultHeader = KTr("Невозможно сохранить изменения");
}

TfrmGenericMDIDlg::~TfrmGenericMDIDlg() = default;

void TfrmGenericMDIDlg::InitForm()
{
    TfrmUnique::InitForm();
    setWindowIcon(GetKernelImages().siDialog->GetIcon());
    // Both are set anew here, so a SetCloseOnAction made before InitForm is lost.
    m_closeOnOK = true;
    m_closeOnCancel = true;
}

QString TfrmGenericMDIDlg::GetSaveQuestion()
{
    return KTr("Сохранить изменения?");
}

QWidget *TfrmGenericMDIDlg::FirstFocusWidget()
{
    // No field at all: the first button.
    QWidget *field = FirstDialogField(this);
    return field ? field : TfrmUnique::FirstFocusWidget();
}

void TfrmGenericMDIDlg::AddActionHandler(const IDialogActionHandlerPtr &handler)
{
    // Null is kept out, since the loops over the list do not test for it. A handler added twice is
    // called twice, and RemoveActionHandler takes out both entries.
    if (handler)
        m_handlers.append(handler);
}

void TfrmGenericMDIDlg::RemoveActionHandler(const IDialogActionHandlerPtr &handler)
{
    m_handlers.removeAll(handler);
}

void TfrmGenericMDIDlg::PerformOK()
{
    // A field's refusal is on its way to the user: the window stays as it is.
    if (HasPendingRefusal(this))
        Abort();
    if (!IsModified())
        return;
    // A copy, so that a handler may add or remove handlers while it runs. The last added goes
    // first in both loops: with A then B added, the order is B, A, DoOK, B, A. An exception from
    // BeforeOK or DoOK skips the AfterOK calls.
    const QList<IDialogActionHandlerPtr> handlers = m_handlers;
    for (auto it = handlers.crbegin(); it != handlers.crend(); ++it)
        if ((*it)->IsActive())
            (*it)->BeforeOK(this);
    try
    {
        DoOK();
    }
    catch (const EFieldRequired &e)
    {
        // The hint points at the field the user sees, as in modal dialogs, rather than a message naming the
        // stored class; a field the dialog shows nowhere (a line's, another object's) keeps the message.
        QWidget *control = FocusControlByFieldNames(this, {e.FieldName}, false, e.Obj);
        if (!control)
            throw;
        bhError->ActivateHint(control, KTr("Требуется указать значение поля"), 5000);
        Abort();
    }
    for (auto it = handlers.crbegin(); it != handlers.crend(); ++it)
        if ((*it)->IsActive())
            (*it)->AfterOK(this);
}

void TfrmGenericMDIDlg::PerformCancel()
{
    const QList<IDialogActionHandlerPtr> handlers = m_handlers;
    for (auto it = handlers.crbegin(); it != handlers.crend(); ++it)
        if ((*it)->IsActive())
            (*it)->BeforeCancel(this);
    DoCancel();
    // Guarded one by one, as DoCancel has already run; an exception from BeforeCancel, in
    // contrast, leaves before DoCancel.
    for (auto it = handlers.crbegin(); it != handlers.crend(); ++it)
        if ((*it)->IsActive())
            RunGuarded(nullptr, [&] { (*it)->AfterCancel(this); });
}

void TfrmGenericMDIDlg::CheckSaveOnClose()
{
    // Closed otherwise than by Cancel (which always cancels), the window does as OK does: a
    // field's refusal on its way to the user keeps it on what was typed, asking nothing.
    if (!(m_closingByButton && !m_lastButtonOK) && HasPendingRefusal(this))
        Abort();
    if (!IsModified())
        return;
    if (!ConfirmSaveOnClose() || !HasUserChanges())
    {
        PerformCancel();
        return;
    }
    BringFormToFront(this);
    switch (AskYesNoCancel(GetSaveQuestion(), mikQuestion, 2))
    {
    case 2:
        PerformOK();
        break;
    case 1:
        PerformCancel();
        break;
    // Cancel or Escape (0): the exception leaves before the caller can close, and the changes
    // stay.
    default:
        Abort();
    }
}

void TfrmGenericMDIDlg::CloseDialog(bool ok)
{
    if (ok)
        PerformOK();
    else
        CheckSaveOnClose();
    // m_closingByButton is not set on this way, so m_closeOnOK and m_closeOnCancel do not hold the
    // close back.
    CloseForm();
}

void TfrmGenericMDIDlg::SetCloseOnAction(bool value)
{
    m_closeOnOK = value;
    m_closeOnCancel = value;
}

bool TfrmGenericMDIDlg::CloseAfterAction(bool ok)
{
    m_lastButtonOK = ok;
    m_closingByButton = true;
    // Reset on an exception too, else a later close by other means would be taken for a button's
    // and pass by QueryCloseHook.
    struct TReset
    {
        bool &Flag;
        ~TReset() { Flag = false; }
    } reset{m_closingByButton};
    return CloseForm();
}

bool TfrmGenericMDIDlg::CanClose()
{
    bool canClose = true;
    if (!m_closingByButton)
    {
        QueryCloseHook(canClose);
        // The hook's move of the keyboard may have left a field refusing what was typed.
        if (HasPendingRefusal(this))
            Abort();
        return canClose;
    }
    // For OK, aOKExecute has called PerformOK already; Cancel settles its changes here, even when
    // m_closeOnCancel then keeps the window open.
    if (!m_lastButtonOK)
        CheckSaveOnClose();
    if (m_lastButtonOK ? !m_closeOnOK : !m_closeOnCancel)
        return false;
    return canClose;
}

void TfrmGenericMDIDlg::aOKExecute()
{
    // Return leaves the keyboard in the editor; moving it to the button makes the editor post
    // before PerformOK asks IsModified, which could otherwise miss the last typing.
    btnOK->setFocus(Qt::OtherFocusReason);
    PerformOK();
    if (m_closeOnOK)
        CloseAfterAction(true);
}

void TfrmGenericMDIDlg::aCancelExecute()
{
    {
        // Ends before CloseAfterAction, so that the save question, and a save chosen there, run
        // without the cancelling mark.
        const TDialogCancelScope cancelling(this);
        btnCancel->setFocus(Qt::OtherFocusReason);
    }
    CloseAfterAction(false);
}

#include "moc_UKGenericMDIDlg.cpp"
