/*
 * Logs a user in when the program starts, with or without a dialog. LoginOnStart settles on a name
 * from the command line, the single user or the last login, and tries the first two kinds with an
 * empty password. If that does not log the user in, ShowLoginDlg opens TfrmLoginDlg, whose OK
 * calls the same LoginUser with the typed texts. The name that got in is stored to prefill the
 * dialog at a later start.
 */
#include "UVLLoginDlg.h"

#include "UKAppException.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLUserVL.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

namespace {

const char *const LastLoggedUserKey = "LastLoggedUser";
#define VL_USER_SETTINGS QStringLiteral("Quorvane"), QStringLiteral("Velmora")

QString UserNameById(TId id)
{
    IQueryPtr q = TUserVL::StoredClass()->CreateSelectQuery(QString(), QStringLiteral("Id = :Id"), nullptr,
                                                           {QStringLiteral("Name")});
    q->SetParamValueByName(QStringLiteral("Id"), id);
    q->Execute();
    return q->Next() ? q->GetValue(0).AsString() : QString();
}

// The name of the only user; empty when there are none or several.
QString OnlyUserName()
{
    // Reading stops at the second row, so several users cost two fetches: with three users rows
    // ends at 2 and the name read is dropped.
    IQueryPtr q = TUserVL::StoredClass()->CreateSelectQuery(QString(), QString(), nullptr, {QStringLiteral("Name")});
    q->Execute();
    QString name;
    int rows = 0;
    while (rows < 2 && q->Next()) {
        name = q->GetValue(0).AsString();
        ++rows;
    }
    return rows == 1 ? name : QString();
}

} // namespace

TfrmLoginDlg::TfrmLoginDlg(QWidget *parent)
    : TfrmGenericDialog(parent)
{
    setObjectName(QStringLiteral("frmLoginDlg"));
    setWindowTitle(KTr("Velmora - вход в систему"));
    // No border icons: only the title.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *grid = new QGridLayout();
    grid->setContentsMargins(8, 8, 8, 8);
    lblUserName = new QLabel(KTr("Имя пользователя:"), pnlClient);
    lblUserName->setObjectName(QStringLiteral("lblUserName"));
    edUserName = new QLineEdit(pnlClient);
    edUserName->setObjectName(QStringLiteral("edUserName"));
    lblUserName->setBuddy(edUserName);
    lblPassword = new QLabel(KTr("Пароль:"), pnlClient);
    lblPassword->setObjectName(QStringLiteral("lblPassword"));
    edPassword = new QLineEdit(pnlClient);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    lblPassword->setBuddy(edPassword);
    grid->addWidget(lblUserName, 0, 0);
    grid->addWidget(edUserName, 0, 1);
    grid->addWidget(lblPassword, 1, 0);
    grid->addWidget(edPassword, 1, 1);
    grid->setColumnMinimumWidth(1, 180);
    ClientLayout()->addLayout(grid);
    ClientLayout()->addStretch(1);
    setTabOrder(edUserName, edPassword);
    setTabOrder(edPassword, btnOk);
    setTabOrder(btnOk, btnCancel);
}

void TfrmLoginDlg::showEvent(QShowEvent *event)
{
    // Focus goes to the password when a name is prefilled, which works only if the name is set
    // before exec, as in ShowLoginDlg.
    TfrmGenericDialog::showEvent(event);
    if (edUserName->text().isEmpty())
        edUserName->setFocus(Qt::OtherFocusReason);
    else
        edPassword->setFocus(Qt::OtherFocusReason);
}

void TfrmLoginDlg::DoOK()
{
    // The error is shown by the application's handling and the dialog stays open.
    try {
        LoginUser(edUserName->text(), edPassword->text());
    } catch (const EUserVLIncorrectPassword &) {
        // Only the rejected password is cleared; the typed name stays. Focus is set before the
        // rethrow, since nothing after it runs.
        edPassword->clear();
        edPassword->setFocus(Qt::OtherFocusReason);
        throw;
    } catch (const EUserVLIncorrectUserName &) {
        edUserName->setFocus(Qt::OtherFocusReason);
        edUserName->selectAll();
        throw;
    }
}

bool ShowLoginDlg(QString &userName)
{
    TfrmLoginDlg dlg;
    dlg.edUserName->setText(userName);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    userName = dlg.edUserName->text();
    return true;
}

bool LoginOnStart(const QString &userParam)
{
    QString userName;
    bool automatic = false;
    TId id = 0;
    // A text that is no number, an id of 0 or an id without a row leaves the name empty, and the
    // search goes on with the only user.
    if (TryStrToId(userParam, id) && id != 0) {
        userName = UserNameById(id);
        automatic = !userName.isEmpty();
    }
    if (userName.isEmpty()) {
        userName = OnlyUserName();
        automatic = !userName.isEmpty();
    }
    // A remembered name only fills the dialog: automatic stays false, so no login is tried with it
    // here.
    if (userName.isEmpty())
        userName = QSettings(VL_USER_SETTINGS).value(QLatin1String(LastLoggedUserKey)).toString();

    bool loggedIn = false;
    if (automatic) {
        try {
            LoginUser(userName, QString());
            loggedIn = true;
        } catch (const EUserVLIncorrectPassword &) {
            // He has a password: the dialog asks for it.
        } catch (const Exception &) {
            HandleApplicationException(nullptr);
        }
    }
    // Reached with automatic false or after a failed attempt; the dialog starts with the name
    // found and replaces it by the typed one, which is then stored.
    if (!loggedIn)
        loggedIn = ShowLoginDlg(userName);
    if (loggedIn) {
        // A setting that cannot be written costs only the prefilled name.
        QSettings settings(VL_USER_SETTINGS);
        settings.setValue(QLatin1String(LastLoggedUserKey), userName);
        settings.sync();
    }
    return loggedIn;
}

#include "moc_UVLLoginDlg.cpp"
