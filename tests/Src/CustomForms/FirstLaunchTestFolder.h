#pragma once
// A program folder for first launches: the program file stands for a file in a
// temporary folder, the template lies in its data subfolder, and the user's
// home is a temporary folder too, since without an INI file beside the program
// the first launch makes its data folder in ~/Documents/Quorvane/Velmora.

#include "UKAppException.h"
#include "UKException.h"
#include "UKObjectAsIni.h"
#include "UVLDatabase.h"
#include "UVLFirstLaunchInitializer.h"
#include "WindowTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

inline QStringList FileLines(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
}

inline void WriteFile(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class TFirstLaunchFolder
{
public:
    explicit TFirstLaunchFolder(const QString &subfolder = QString())
        : Subfolder(subfolder)
        , m_home(qgetenv("HOME"))
    {
        EXPECT_TRUE(Dir.isValid() && Home.isValid());
        qputenv("HOME", QFile::encodeName(Home.path()));
        QDir().mkpath(ProgramDataFile(QString()));
    }
    ~TFirstLaunchFolder()
    {
        SetDatabase(nullptr);
        qputenv("HOME", m_home);
    }
    TFirstLaunchFolder(const TFirstLaunchFolder &) = delete;
    TFirstLaunchFolder &operator=(const TFirstLaunchFolder &) = delete;

    // What start-up does before the first launch.
    void SetUpDatabase() { SetDatabase(std::make_shared<TDatabase>(Subfolder, ProgramFile(), false)); }

    QString ProgramFile() const { return Dir.filePath(QStringLiteral("Velmora")); }
    // A file of the data subfolder beside the program (the template, the plug-in).
    QString ProgramDataFile(const QString &name) const
    {
        return QDir(Subfolder.isEmpty() ? Dir.path() : Dir.filePath(Subfolder)).filePath(name);
    }
    // A file of the folder the INI file, the database and the log go to.
    QString DataFile(const QString &name) const
    {
        return QFileInfo(TObjectAsIni::LocateIniFileFor(ProgramFile(), ProgramFile(), Subfolder)).absoluteDir().filePath(name);
    }
    QStringList DataEntries() const
    {
        return QDir(DataFile(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    void CopyTemplate() const
    {
        QFile::remove(ProgramDataFile(QStringLiteral("vl.fbk")));
        EXPECT_TRUE(QFile::copy(QStringLiteral(VELMORA_TEMPLATE_FBK), ProgramDataFile(QStringLiteral("vl.fbk"))));
    }

    const QString Subfolder;
    QTemporaryDir Dir;
    QTemporaryDir Home;

private:
    QByteArray m_home;
};

// What the first-launch window showed once its work was done.
struct TFirstLaunchSeen
{
    bool Shown = false;
    QStringList Statuses;
    QString Button;
};

// Runs the first launch; its window, when it comes, is answered with a click of
// its button once the work is done (and grabbed into Shot first when named).
// The window is closed by its button, or with Enter (its default button) when ByEnter.
inline bool RunFirstLaunch(const QString &programFile, const QString &subfolder, TFirstLaunchSeen &seen,
                           const QString &shot = QString(), bool byEnter = false)
{
    seen = TFirstLaunchSeen();
    QTimer poll;
    QElapsedTimer sinceEnter;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TfrmFirstLaunchInitializer *>(QApplication::activeModalWidget());
        // Enter that pressed nothing: the button closes the window, so that the test goes on.
        if (sinceEnter.isValid()) {
            if (form && sinceEnter.elapsed() > 3000) {
                ADD_FAILURE() << "Enter did not press the default button";
                poll.stop();
                WindowTest::PostClick(form->btnContinue);
            }
            return;
        }
        // Done: the first step has its status and the button is back.
        if (!form || !form->btnContinue->isEnabled() || form->lblBackupConfigurationPassed->text().isEmpty())
            return;
        if (!byEnter)
            poll.stop();
        seen.Shown = true;
        seen.Statuses = {form->lblBackupConfigurationPassed->text(), form->lblDBCreationPassed->text(),
                         form->lblDBConnectionPassed->text()};
        seen.Button = form->btnContinue->text();
        if (!shot.isEmpty()) {
            EXPECT_TRUE(WindowTest::GrabToPng(form, WindowTest::ShotPath(shot)));
        }
        if (byEnter) {
            sinceEnter.start();
            QCoreApplication::postEvent(form, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        } else
            WindowTest::PostClick(form->btnContinue);
    });
    poll.start(10);
    return RunFirstLaunchInitializer(programFile, subfolder);
}

inline bool RunFirstLaunch(const TFirstLaunchFolder &folder, TFirstLaunchSeen &seen, const QString &shot = QString(),
                           bool byEnter = false)
{
    return RunFirstLaunch(folder.ProgramFile(), folder.Subfolder, seen, shot, byEnter);
}

// The messages the application's exception handling would have shown, kept
// instead of a modal box.
class TRecordedMessages
{
public:
    TRecordedMessages()
        : m_previous(SetApplicationExceptionHandler(
              [this](TObject *, std::exception_ptr e) { Messages.append(GetExceptionMessage(e)); }))
    {
    }
    ~TRecordedMessages() { SetApplicationExceptionHandler(std::move(m_previous)); }
    TRecordedMessages(const TRecordedMessages &) = delete;
    TRecordedMessages &operator=(const TRecordedMessages &) = delete;

    QStringList Messages;

private:
    TApplicationExceptionHandler m_previous;
};
