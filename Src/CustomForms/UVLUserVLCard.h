#pragma once
// The user card: the name, and the actions that change or clear the password
// and write a desktop launcher that starts the program as this user.

#include "UDBEditor.h"
#include "UKCard.h"
#include "UVLUserVL.h"

class QLabel;
class QMenu;
class QToolButton;

class TfrmUserVLCard : public TfrmCard
{
    Q_OBJECT
public:
    explicit TfrmUserVLCard(const TFormContext &context, QWidget *parent = nullptr);

    QLabel *lblName;
    TDBEditor *edName;
    QToolButton *abActions;
    QMenu *pmActions;
    QAction *miCreateShortcut;
    QAction *miClearPassword;
    QAction *miChangePassword;

    const TStoredRecordClass *ObjectClass() const override { return TUserVL::StoredClass(); }
    TUserVL *GetUser() const { return static_cast<TUserVL *>(Object()); }

    void abActionsClick();
    void miCreateShortcutClick();
    void miClearPasswordClick();
    void miChangePasswordClick();

    // Asks where to write the launcher; empty when the user cancels. Tests replace it.
    std::function<QString(const QString &proposedName)> AskLauncherFileName;
    // The file the last launcher was written to.
    const QString &LauncherFile() const { return m_launcherFile; }

private:
    QString m_launcherFile;
};

// One argument of a launcher's Exec key, quoted by the Desktop Entry rules when it must be.
QString QuoteDesktopExecArgument(const QString &argument);
// Writes a freedesktop launcher that starts Program with the argument user=<id>,
// working in the program's folder; the file is made executable for its owner.
void WriteUserLauncher(const QString &fileName, const QString &program, const QString &caption, TId userId);
