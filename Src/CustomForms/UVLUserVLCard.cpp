/*
 * Offers a user's name for editing and, from a drop-down menu, the password actions and the
 * writing of a desktop launcher. For the launcher, miCreateShortcutClick has the card saved,
 * proposes a file name, asks for the target through the replaceable AskLauncherFileName and hands
 * over to WriteUserLauncher. That function quotes the program path and the user argument for the
 * Exec key and then escapes the finished line as a desktop entry string, so two layers of quoting
 * apply, in that order. The slots run through Guarded.
 */
#include "UVLUserVLCard.h"

#include "UKException.h"
#include "UKFileDialog.h"
#include "UKGUIUtils.h"
#include "UKApplication.h"
#include "UKUtil.h"
#include "UKCoatedObjectRegistry.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLCardUtils.h"
#include "UVLChangePasswordDlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>

namespace {
// A value of the string type of a desktop entry.
QString EscapeDesktopString(const QString &text)
{
    // One pass over the characters, so a backslash added for an escape is not escaped again, as it
    // would be with replacements run one after another.
    QString out;
    for (const QChar c : text)
    {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else
            out += c;
    }
    return out;
}
} // namespace

QString QuoteDesktopExecArgument(const QString &argument)
{
    // A literal percent sign would start a field code.
    QString arg = argument;
    // Doubling comes before the quoting test, but a percent sign alone does not call for quotes:
    // 100% becomes 100%%, while "my app" is quoted for its space.
    arg.replace(QLatin1Char('%'), QStringLiteral("%%"));
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument has to be written as a pair of quotes, or it would vanish from the command
    // line.
    bool quote = arg.isEmpty();
    for (const QChar c : arg)
        quote = quote || reserved.contains(c);
    if (!quote)
        return arg;
    QString out = QStringLiteral("\"");
    for (const QChar c : arg)
    {
        // Inside double quotes these four characters need a backslash; the other reserved ones are
        // covered by the quotes themselves. For a\b this gives "a\\b", and EscapeDesktopString
        // later doubles both backslashes again in the file.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out + QLatin1Char('"');
}

void WriteUserLauncher(const QString &fileName, const QString &program, const QString &caption, TId userId)
{
    // Whole arguments, each quoted only where the rules ask for it; the start-up reads user=<id>.
    const QString exec = QuoteDesktopExecArgument(program) + QLatin1Char(' ') +
                         QuoteDesktopExecArgument(QStringLiteral("user=") + IdToStr(userId));
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Version=1.0\n");
    text += QStringLiteral("Name=") + EscapeDesktopString(caption) + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + EscapeDesktopString(exec) + QLatin1Char('\n');
    text += QStringLiteral("Path=") + EscapeDesktopString(QFileInfo(program).absolutePath()) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure in any of
    // the three steps leaves an existing launcher untouched and ends in the exception.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw EGUIException(Format(KTr("Не удалось записать файл \"%s\""), {fileName}));
    // Permissions are set after the commit, once the file stands under its final name; the owner's
    // execute right lets desktops start it.
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

TfrmUserVLCard::TfrmUserVLCard(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
{
    setObjectName(QStringLiteral("frmUserVLCard"));
    auto *form = new QFormLayout();
    edName = NewFieldEditor(pnlCard, "edName", dsCardData, QStringLiteral("Name"));
    lblName = NewLabel(pnlCard, "lblName", KTr("Имя:"), edName);
    form->addRow(lblName, edName);
    CardLayout()->addLayout(form);
    CardLayout()->addStretch();

    pmActions = new QMenu(this);
    pmActions->setObjectName(QStringLiteral("pmActions"));
    miCreateShortcut = pmActions->addAction(KTr("Создать ярлык..."));
    miCreateShortcut->setObjectName(QStringLiteral("miCreateShortcut"));
    miClearPassword = pmActions->addAction(KTr("Сбросить пароль"));
    miClearPassword->setObjectName(QStringLiteral("miClearPassword"));
    miChangePassword = pmActions->addAction(KTr("Сменить пароль..."));
    miChangePassword->setObjectName(QStringLiteral("miChangePassword"));
    abActions = new QToolButton(pnlOKCancel);
    abActions->setObjectName(QStringLiteral("abActions"));
    abActions->setText(KTr("Действия..."));
    abActions->setArrowType(Qt::DownArrow);
    abActions->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    abActions->setMinimumHeight(btnOK->sizeHint().height());
    // Index 0 puts the button ahead of the items already in the panel; this works only if the
    // panel has a box layout.
    if (auto *buttons = qobject_cast<QBoxLayout *>(pnlOKCancel->layout()))
        buttons->insertWidget(0, abActions);
    connect(abActions, &QToolButton::clicked, this, Guarded([this] { abActionsClick(); }));
    connect(miCreateShortcut, &QAction::triggered, this, Guarded([this] { miCreateShortcutClick(); }));
    connect(miClearPassword, &QAction::triggered, this, Guarded([this] { miClearPasswordClick(); }));
    connect(miChangePassword, &QAction::triggered, this, Guarded([this] { miChangePasswordClick(); }));
    // The default asks with a save dialog that starts in the home folder; replacing this member
    // lets miCreateShortcutClick run without a dialog.
    AskLauncherFileName = [this](const QString &proposed) {
        return AskSaveFileName(this, QString(), QDir(QDir::homePath()).filePath(proposed), KTr("Ярлыки (*.desktop)"),
                               QStringLiteral("desktop"), QStringLiteral("sdCreateShortCut"));
    };
    resize(360, 110);
}

void TfrmUserVLCard::abActionsClick()
{
    // The point (0, height) is the button's lower left corner, so the menu opens right beneath it.
    pmActions->popup(abActions->mapToGlobal(QPoint(0, abActions->height())));
}

void TfrmUserVLCard::miCreateShortcutClick()
{
    // Saving comes first, because the launcher takes its caption from the user's name and its
    // argument from the user's id.
    RequireSaved(true);
    const QString program = QCoreApplication::applicationFilePath();
    const QString caption = QFileInfo(program).completeBaseName() + QLatin1Char(' ') + GetUser()->Name;
    const QString fileName = AskLauncherFileName(caption + QStringLiteral(".desktop"));
    if (fileName.isEmpty())
        return;
    WriteUserLauncher(fileName, program, caption, GetUser()->Id());
    // Recorded after the write has succeeded: on cancel or an exception LauncherFile keeps its
    // former value.
    m_launcherFile = fileName;
}

void TfrmUserVLCard::miClearPasswordClick()
{
    // Abort has to leave the method by an exception, since nothing else stands between a refusal
    // and ClearPassword.
    if (!AskYesNo(Format(KTr("Вы действительно хотите сбросить пароль для пользователя \"%s\"?"), {GetUser()->Name}),
                  mikQuestion, true))
        Abort();
    GetUser()->ClearPassword();
}

void TfrmUserVLCard::miChangePasswordClick()
{
    ShowChangePasswordDialog(GetUser(), this);
}

namespace {
const bool UVLUserVLCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("UserVLCard");
    info.FormClass = FormClassOf<TfrmUserVLCard>();
    info.Register();
    return true;
}();
} // namespace

#include "moc_UVLUserVLCard.cpp"
