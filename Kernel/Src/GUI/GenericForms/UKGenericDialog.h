#pragma once
// The plain modal dialog with OK and Cancel and an apply step; an empty
// required field is pointed at with a balloon on its editor, not reported in
// a box.

#include "UKBaseForm.h"

#include <QDialog>

class QFrame;
class QPushButton;
class QVBoxLayout;
class TBalloonHint;

class TfrmGenericDialog : public QDialog, public TBaseForm
{
    Q_OBJECT
public:
    explicit TfrmGenericDialog(QWidget *parent = nullptr);
    ~TfrmGenericDialog() override;

    QWidget *FormWidget() override { return this; }

    QFrame *pnlClient;
    QFrame *pnlButtons;
    QFrame *bvButtons;
    QFrame *pnlRAButtons;
    QPushButton *btnOk;
    QPushButton *btnCancel;
    TBalloonHint *bhError;

    // OK: PerformOK, then the dialog is accepted; otherwise DoCancel, then rejected.
    void CloseWith(bool ok);
    // DoOK; an empty required field whose editor is on the dialog gets the
    // balloon and ends in the silent abort.
    void PerformOK();

    // Escape comes here as Cancel.
    void reject() override;

protected:
    // Opens at least as wide as its title.
    void showEvent(QShowEvent *event) override;
    QVBoxLayout *ClientLayout() const { return m_clientLayout; }
    virtual void DoOK() {}
    virtual void DoCancel() {}

private:
    void btnOkClick();
    void btnCancelClick();

    QVBoxLayout *m_clientLayout;
    bool m_closing = false;
};
