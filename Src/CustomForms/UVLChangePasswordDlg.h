#pragma once
// Changes a user's password: the old one, the new one and its confirmation,
// or the two shown in plain text without a confirmation.

#include "UKGenericDialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class TUserVL;

class TfrmChangePasswordDlg : public TfrmGenericDialog
{
    Q_OBJECT
public:
    explicit TfrmChangePasswordDlg(TUserVL *user, QWidget *parent = nullptr);

    QLabel *lblOldPassword;
    QLineEdit *edOldPassword;
    QLabel *lblNewPassword;
    QLineEdit *edNewPassword;
    QLabel *lblConfirmation;
    QLineEdit *edConfirmation;
    QCheckBox *cbShowPasswords;

    void UpdatePasswordDisplay();
    void cbShowPasswordsClick();

protected:
    void DoOK() override;

private:
    TUserVL *m_user;
};

// Runs the dialog modally on the user; any answer but OK changes nothing.
void ShowChangePasswordDialog(TUserVL *user, QWidget *parent = nullptr);
