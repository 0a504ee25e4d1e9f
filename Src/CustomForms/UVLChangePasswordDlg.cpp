/*
 * Collects the old and new passwords, checks the confirmation and leaves the change itself to
 * TUserVL::ChangePassword. The check box drives both the look and the check: UpdatePasswordDisplay
 * hides the confirmation while passwords are readable, and DoOK then skips the comparison. Errors
 * leave DoOK as exceptions, after the field to be retyped has been cleared and focused.
 */
#include "UVLChangePasswordDlg.h"

#include "UKTranslate.h"
#include "UVLUserVL.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmChangePasswordDlg::TfrmChangePasswordDlg(TUserVL *user, QWidget *parent)
    : TfrmGenericDialog(parent)
    , m_user(user)
{
    setObjectName(QStringLiteral("frmChangePasswordDlg"));
    setWindowTitle(KTr("Смена пароля"));
    btnOk->setText(KTr("Сохранить"));
    auto *form = new QFormLayout();
    // Creates an editor with its label, makes the label the editor's buddy and adds both as a form
    // row. The references fill the member pointers, which have no value before that.
    const auto editor = [&](QLabel *&label, QLineEdit *&edit, const char *labelName, const char *name,
                            const QString &caption) {
        edit = new QLineEdit(pnlClient);
        edit->setObjectName(QLatin1String(name));
        label = new QLabel(caption, pnlClient);
        label->setObjectName(QLatin1String(labelName));
        label->setBuddy(edit);
        form->addRow(label, edit);
    };
    editor(lblOldPassword, edOldPassword, "lblOldPassword", "edOldPassword", KTr("Старый пароль:"));
    editor(lblNewPassword, edNewPassword, "lblNewPassword", "edNewPassword", KTr("Новый пароль:"));
    editor(lblConfirmation, edConfirmation, "lblConfirmation", "edConfirmation", KTr("Подтверждение:"));
    cbShowPasswords = new QCheckBox(KTr("Показывать пароли"), pnlClient);
    cbShowPasswords->setObjectName(QStringLiteral("cbShowPasswords"));
    form->addRow(QString(), cbShowPasswords);
    ClientLayout()->addLayout(form);
    // The clicked signal comes from the user's action; a setChecked call in code would not update
    // the display.
    connect(cbShowPasswords, &QCheckBox::clicked, this, [this] { cbShowPasswordsClick(); });
    QWidget::setTabOrder(edOldPassword, edNewPassword);
    QWidget::setTabOrder(edNewPassword, edConfirmation);
    QWidget::setTabOrder(edConfirmation, cbShowPasswords);
    // Sets the first echo modes, and needs the editors, labels and check box to exist already.
    UpdatePasswordDisplay();
    resize(320, 170);
}

void TfrmChangePasswordDlg::cbShowPasswordsClick()
{
    UpdatePasswordDisplay();
}

void TfrmChangePasswordDlg::UpdatePasswordDisplay()
{
    const bool shown = cbShowPasswords->isChecked();
    lblConfirmation->setVisible(!shown);
    edConfirmation->setVisible(!shown);
    for (QLineEdit *e : {edOldPassword, edNewPassword, edConfirmation})
        e->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
}

void TfrmChangePasswordDlg::DoOK()
{
    // With passwords shown the confirmation is hidden and may hold stale text, so it is not
    // compared.
    if (!cbShowPasswords->isChecked() && edNewPassword->text() != edConfirmation->text())
    {
        edNewPassword->clear();
        edConfirmation->clear();
        edNewPassword->setFocus(Qt::OtherFocusReason);
        throw EGUIException(KTr("Новый пароль и его подтверждение не совпадают"));
    }
    try
    {
        m_user->ChangePassword(edOldPassword->text(), edNewPassword->text());
    }
    catch (const EUserVLIncorrectPassword &)
    {
        // Just the old password is wiped, so the new one need not be typed again. The exception
        // goes on to the caller; other exceptions pass through with the fields untouched.
        edOldPassword->clear();
        edOldPassword->setFocus(Qt::OtherFocusReason);
        throw;
    }
}

void ShowChangePasswordDialog(TUserVL *user, QWidget *parent)
{
    // The dialog does not own the user, who must exist until exec returns.
    TfrmChangePasswordDlg dialog(user, parent);
    dialog.exec();
}

#include "moc_UVLChangePasswordDlg.cpp"
