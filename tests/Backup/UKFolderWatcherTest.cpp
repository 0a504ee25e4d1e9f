/*
 * Exercises the shared folder watcher against real files in a temporary folder. Each test
 * registers counting notifiers, changes the folder on disk and pumps the event loop until the
 * calls arrive. The watcher outlives a single test, so TearDown removes leftover entries and
 * expects Thread() to be null, the state without entries. Because calls come later than the change
 * that causes them, the tests compare with an earlier count, and pump for a fixed time before they
 * claim that no call came.
 */
#include "UKFolderWatcher.h"

#include "RaisedMessage.h"
#include "UKException.h"
#include "WindowTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace WindowTest;

namespace {

class TCountingNotifier : public IFolderChangeNotifier
{
public:
    void FolderChanged(const QString &folder) override
    {
        // The call is counted before OnCall runs, so a callback that raises still leaves its call
        // in Calls and Folders.
        ++Calls;
        Folders << folder;
        if (OnCall)
            OnCall();
    }
    int Calls = 0;
    QStringList Folders;
    std::function<void()> OnCall;
};

class UKFolderWatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_folder = m_dir.filePath(QStringLiteral("Backups"));
        ASSERT_TRUE(QDir().mkpath(m_folder));
    }
    void TearDown() override
    {
        // Unregisters each notifier until the count stops falling. The break matters for a
        // notifier that has no entry here: the count would stay above zero and the loop would not
        // end.
        for (const auto &n : {m_a, m_b})
            while (GetFolderWatcher().Thread() && GetFolderWatcher().Thread()->Count() > 0)
            {
                const int before = GetFolderWatcher().Thread()->Count();
                GetFolderWatcher().UnregisterFolder(m_folder, n.get());
                // Removing the last entry makes Thread() null, so it is asked for again before
                // Count() is read.
                if (GetFolderWatcher().Thread() && GetFolderWatcher().Thread()->Count() == before)
                    break;
            }
        PumpEvents(20);
        EXPECT_EQ(GetFolderWatcher().Thread(), nullptr);
    }

    // A failed assertion in here leaves only Write, not the test that called it.
    void Write(const QString &name, const QByteArray &bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
    {
        QFile f(m_folder + u'/' + name);
        ASSERT_TRUE(f.open(mode));
        f.write(bytes);
    }
    // Waits until the notifier has been called, then for the burst to settle.
    static bool Told(const TCountingNotifier &n, int before)
    {
        // The 250 ms of pumping that follow let the rest of the burst arrive, so a count taken
        // next is a steady baseline.
        const bool told = WaitUntil([&] { return n.Calls > before; }, 3000);
        PumpEvents(250);
        return told;
    }

    QTemporaryDir m_dir;
    QString m_folder;
    std::shared_ptr<TCountingNotifier> m_a = std::make_shared<TCountingNotifier>();
    std::shared_ptr<TCountingNotifier> m_b = std::make_shared<TCountingNotifier>();
};

TEST_F(UKFolderWatcherTest, TwoClientsOfOneFolderAreBothToldAndUnregisteringOneKeepsTheOther)
{
    GetFolderWatcher().RegisterFolder(m_folder, m_a);
    // The same folder written another way is the same folder.
    const QString other = m_folder + QStringLiteral("/./");
    GetFolderWatcher().RegisterFolder(other, m_b);
    ASSERT_NE(GetFolderWatcher().Thread(), nullptr);
    EXPECT_EQ(GetFolderWatcher().Thread()->Count(), 2);

    Write(QStringLiteral("2024-03-06 10_00.fbk"), "x");
    EXPECT_TRUE(Told(*m_a, 0));
    EXPECT_TRUE(Told(*m_b, 0));
    // Each notifier gets the folder as its own client wrote it, so m_b sees the path ending in /./
    // although both watch one folder.
    EXPECT_EQ(m_a->Folders.value(0), m_folder);
    EXPECT_EQ(m_b->Folders.value(0), other);

    GetFolderWatcher().UnregisterFolder(other, m_b.get());
    EXPECT_EQ(GetFolderWatcher().Thread()->Count(), 1);
    const int a = m_a->Calls, b = m_b->Calls;
    QFile::remove(m_folder + QStringLiteral("/2024-03-06 10_00.fbk"));
    EXPECT_TRUE(Told(*m_a, a));
    // Told has already pumped 250 ms for m_a, which gives a stray call to m_b time to show up.
    EXPECT_EQ(m_b->Calls, b);

    // Unregistering what is not registered changes nothing.
    GetFolderWatcher().UnregisterFolder(m_folder, m_b.get());
    EXPECT_EQ(GetFolderWatcher().Thread()->Count(), 1);
    // The last entry takes the Qt watcher with it.
    GetFolderWatcher().UnregisterFolder(m_folder, m_a.get());
    EXPECT_EQ(GetFolderWatcher().Thread(), nullptr);
    const int a2 = m_a->Calls;
    Write(QStringLiteral("late.fbk"), "x");
    PumpEvents(300);
    EXPECT_EQ(m_a->Calls, a2);
}

TEST_F(UKFolderWatcherTest, AGrowingFileIsToldInBoundedBursts)
{
    // The file exists before the registration, so the first growth check covers files found in the
    // folder at that moment.
    Write(QStringLiteral("2024-03-06 10_00.fbk"), "start");
    GetFolderWatcher().RegisterFolder(m_folder, m_a);
    // Growth alone: no name in the folder changes.
    Write(QStringLiteral("2024-03-06 10_00.fbk"), QByteArray(4096, 'x'), QIODevice::Append);
    EXPECT_TRUE(Told(*m_a, 0));

    // A file added later is watched for growth as well.
    Write(QStringLiteral("2024-03-07 10_00.fbk"), "a");
    ASSERT_TRUE(Told(*m_a, m_a->Calls));
    const int before = m_a->Calls;
    Write(QStringLiteral("2024-03-07 10_00.fbk"), "more", QIODevice::Append);
    EXPECT_TRUE(Told(*m_a, before));

    // A second of steady writing makes at most one call per 100 ms.
    const int start = m_a->Calls;
    QElapsedTimer t;
    t.start();
    {
        QFile f(m_folder + QStringLiteral("/2024-03-07 10_00.fbk"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        while (t.elapsed() < 1000)
        {
            // Without the flush the bytes could wait in QFile's buffer, and the file would not
            // grow with every turn.
            f.write(QByteArray(512, 'y'));
            f.flush();
            PumpEvents();
        }
    }
    PumpEvents(250);
    // Read after the settling time, so that calls arriving in it are covered by the limit too.
    // With 1250 ms elapsed the limit is 1250 / 100 + 1 = 13 calls.
    const qint64 elapsed = t.elapsed();
    EXPECT_GT(m_a->Calls, start);
    EXPECT_LE(m_a->Calls - start, elapsed / 100 + 1);
}

TEST_F(UKFolderWatcherTest, ADeletedFolderGivesOneLastCallAndItsEntryGoesSilently)
{
    GetFolderWatcher().RegisterFolder(m_folder, m_a);
    Write(QStringLiteral("a.fbk"), "x");
    ASSERT_TRUE(Told(*m_a, 0));
    const int before = m_a->Calls;
    ASSERT_TRUE(QDir(m_folder).removeRecursively());
    EXPECT_TRUE(Told(*m_a, before));
    // Nobody calls UnregisterFolder here: the watcher drops the entry by itself, within the two
    // seconds allowed.
    EXPECT_TRUE(WaitUntil([] { return GetFolderWatcher().Thread() == nullptr; }, 2000));
    // Made again, the folder is not followed any more.
    const int after = m_a->Calls;
    ASSERT_TRUE(QDir().mkpath(m_folder));
    Write(QStringLiteral("b.fbk"), "x");
    PumpEvents(300);
    EXPECT_EQ(m_a->Calls, after);
}

TEST_F(UKFolderWatcherTest, AFolderThatCannotBeWatchedRaisesTheSystemMessage)
{
    const QString missing = m_dir.filePath(QStringLiteral("missing"));
    EXPECT_EQ(RaisedMessage([&] { GetFolderWatcher().RegisterFolder(missing, m_a); }),
              QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(GetFolderWatcher().Thread(), nullptr);
    // A failed second registration keeps the first.
    GetFolderWatcher().RegisterFolder(m_folder, m_a);
    Write(QStringLiteral("file"), "x");
    // A plain file in place of a folder gives ENOTDIR, where the missing path gave ENOENT.
    EXPECT_EQ(RaisedMessage([&] { GetFolderWatcher().RegisterFolder(m_folder + QStringLiteral("/file"), m_b); }),
              QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    ASSERT_NE(GetFolderWatcher().Thread(), nullptr);
    EXPECT_EQ(GetFolderWatcher().Thread()->Count(), 1);
}

TEST_F(UKFolderWatcherTest, ANotifiersExceptionGoesToTheApplicationsHandler)
{
    int calls = 0;
    // The lambda holds calls by reference, so OnCall must be cleared before the test body ends:
    // TearDown still pumps events and could run it.
    m_a->OnCall = [&] {
        ++calls;
        RaiseKernelError(QStringLiteral("Список не обновлен."));
    };
    GetFolderWatcher().RegisterFolder(m_folder, m_a);
    TDialogAnswerer answers;
    // The answer has to be queued before the write that leads to the dialog.
    answers.Then(&TDialogAnswerer::CloseDialog);
    Write(QStringLiteral("a.fbk"), "x");
    EXPECT_TRUE(WaitUntil([&] { return answers.AllAnswered(); }, 3000));
    EXPECT_EQ(answers.SeenTexts(), QStringList{QStringLiteral("Список не обновлен.")});
    // The entry stays and is told again.
    m_a->OnCall = nullptr;
    const int before = m_a->Calls;
    Write(QStringLiteral("b.fbk"), "x");
    EXPECT_TRUE(Told(*m_a, before));
}

} // namespace
