#pragma once
// The login at start-up: the user named on the command line or the only
// user gets in without a dialog while his password is empty; everybody else
// names himself in the login dialog.

#include "UKGenericDialog.h"

#include <QString>

class QLabel;
class QLineEdit;

class TfrmLoginDlg : public TfrmGenericDialog
{
    Q_OBJECT
public:
    explicit TfrmLoginDlg(QWidget *parent = nullptr);

    QLabel *lblUserName;
    QLineEdit *edUserName;
    QLabel *lblPassword;
    QLineEdit *edPassword;

protected:
    void DoOK() override;
    void showEvent(QShowEvent *event) override;
};

// Shows the dialog with the name filled in; true on OK, with the name as typed.
bool ShowLoginDlg(QString &userName);

// True when a user is logged in; userParam is the "user" parameter (an id).
bool LoginOnStart(const QString &userParam);
