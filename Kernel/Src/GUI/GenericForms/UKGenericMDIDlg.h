#pragma once
// The child-window dialog with OK and Cancel: both run as a fixed protocol
// with pluggable action handlers, and closing with unsaved changes may ask
// whether to save. The base of every card.

#include "UKFormManager.h"

#include <QList>
#include <functional>
#include <memory>

class QAction;
class QFrame;
class QPushButton;
class QVBoxLayout;
class TBalloonHint;
class TfrmGenericMDIDlg;

class IDialogActionHandler : public IInterface
{
public:
    virtual void BeforeOK(TfrmGenericMDIDlg *dialog) = 0;
    virtual void AfterOK(TfrmGenericMDIDlg *dialog) = 0;
    virtual void BeforeCancel(TfrmGenericMDIDlg *dialog) = 0;
    virtual void AfterCancel(TfrmGenericMDIDlg *dialog) = 0;
    virtual bool IsActive() const = 0;
    virtual void SetActive(bool active) = 0;
};
using IDialogActionHandlerPtr = std::shared_ptr<IDialogActionHandler>;

// Empty hooks, active after construction.
class TDialogActionHandler : public IDialogActionHandler
{
public:
    void BeforeOK(TfrmGenericMDIDlg *) override {}
    void AfterOK(TfrmGenericMDIDlg *) override {}
    void BeforeCancel(TfrmGenericMDIDlg *) override {}
    void AfterCancel(TfrmGenericMDIDlg *) override {}
    bool IsActive() const override { return m_active; }
    void SetActive(bool active) override { m_active = active; }

private:
    bool m_active = true;
};

// Calls the functions it was given; an empty one does nothing.
class TEventDialogActionHandler : public TDialogActionHandler
{
public:
    using TEvent = std::function<void(TfrmGenericMDIDlg *dialog)>;
    TEventDialogActionHandler(TEvent beforeOK, TEvent afterOK, TEvent beforeCancel, TEvent afterCancel);
    void BeforeOK(TfrmGenericMDIDlg *dialog) override;
    void AfterOK(TfrmGenericMDIDlg *dialog) override;
    void BeforeCancel(TfrmGenericMDIDlg *dialog) override;
    void AfterCancel(TfrmGenericMDIDlg *dialog) override;

private:
    TEvent m_beforeOK, m_afterOK, m_beforeCancel, m_afterCancel;
};

class TfrmGenericMDIDlg : public TfrmUnique
{
    Q_OBJECT
public:
    explicit TfrmGenericMDIDlg(const TFormContext &context, QWidget *parent = nullptr);
    ~TfrmGenericMDIDlg() override;

    QFrame *pnlClient;
    QFrame *pnlButtons;
    QFrame *bvButtons;
    QFrame *pnlOKCancel;
    QPushButton *btnOK;
    QPushButton *btnCancel;
    QObject *alButtons;
    QAction *aOK;
    QAction *aCancel;
    TBalloonHint *bhError;

    void AddActionHandler(const IDialogActionHandlerPtr &handler);
    void RemoveActionHandler(const IDialogActionHandlerPtr &handler);

    // Only when modified: BeforeOK of the active handlers (last added first),
    // DoOK, AfterOK likewise; an exception stops it and passes on.
    void PerformOK();
    // BeforeCancel, DoCancel, AfterCancel; AfterCancel errors are shown one by one.
    void PerformCancel();
    // When modified: asks to save (when the dialog wants it) or cancels;
    // Cancel to the question raises the silent abort.
    void CheckSaveOnClose();
    // OK runs PerformOK, else CheckSaveOnClose; then the dialog closes.
    void CloseDialog(bool ok);
    void SetCloseOnAction(bool value);
    // Closes as the button would; false when the close was refused.
    bool CloseAfterAction(bool ok);

    bool CanClose() override;

protected:
    void InitForm() override;
    QVBoxLayout *ClientLayout() const { return m_clientLayout; }
    // The first editable field in Tab order.
    QWidget *FirstFocusWidget() override;

    virtual void DoOK() {}
    virtual void DoCancel() {}
    virtual void QueryCloseHook(bool &) {}
    virtual bool IsModified() { return true; }
    // Worth the save question on closing: what the user changed, not the defaults the dialog set.
    virtual bool HasUserChanges() { return IsModified(); }
    virtual bool ConfirmSaveOnClose() { return false; }
    virtual QString GetSaveQuestion();

    bool m_closeOnOK = true;
    bool m_closeOnCancel = true;

private:
    void aOKExecute();
    void aCancelExecute();

    QList<IDialogActionHandlerPtr> m_handlers;
    QVBoxLayout *m_clientLayout;
    bool m_closingByButton = false;
    bool m_lastButtonOK = false;
};
