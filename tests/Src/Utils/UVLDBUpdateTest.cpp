// The update framework with small steps of the tests' own, registered in a
// registry of their own, run against a database restored from the template.
#include "TemplateStorage.h"
#include "UKAppException.h"
#include "UKException.h"
#include "UKProgress.h"
#include "UVLDBInfo.h"
#include "UVLDBUpdate.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Turns MakeVersion, which fills a variable, into an expression that fits in the lists of versions
// below.
TDBVersion UVLDBUpdateV(int major, int minor, int release)
{
    TDBVersion v;
    MakeVersion(v, major, minor, release);
    return v;
}

// A step whose version, text, severity and work are all given by the test, so that each test can
// decide what happens inside the runner's transaction.
class TTestStep : public IDBUpdate
{
public:
    TTestStep(TDBVersion version, QString description, bool fatal, std::function<void()> work)
        : m_version(version), m_description(std::move(description)), m_fatal(fatal), m_work(std::move(work))
    {
    }
    QString GetDescription() override { return m_description; }
    void Execute() override
    {
        // The work may be empty: tests that only look at registration pass nullptr.
        if (m_work)
            m_work();
    }
    bool ErrorsAreFatal() override { return m_fatal; }
    TDBVersion GetVersion() override { return m_version; }

private:
    TDBVersion m_version;
    QString m_description;
    bool m_fatal;
    std::function<void()> m_work;
};

// A patch without a version. The work is called unchecked, so it must not be empty.
class TTestPatch : public IDBPatch
{
public:
    explicit TTestPatch(std::function<void()> work) : m_work(std::move(work)) {}
    QString GetDescription() override { return QStringLiteral("Заплатка"); }
    void Execute() override { m_work(); }
    bool ErrorsAreFatal() override { return true; }

private:
    std::function<void()> m_work;
};

// Every call, as text.
class TRecordingProgress : public IProgress
{
public:
    void Start(int count, const QString &text) override { Calls << QStringLiteral("Start %1 '%2'").arg(count).arg(text); }
    void SetText(const QString &text) override { Calls << QStringLiteral("SetText '%1'").arg(text); }
    void Step(int delta) override { Calls << QStringLiteral("Step %1").arg(delta); }
    void SetPosition(int position) override { Calls << QStringLiteral("SetPosition %1").arg(position); }
    void Finish() override { Calls << QStringLiteral("Finish"); }
    // Not recorded, so the expected call lists do not depend on how often the runner asks for an
    // interruption. It also never interrupts a run.
    void CheckInterrupt() override {}
    QStringList Calls;
};

// Messages that reach the application exception handler while it lives.
class TReportedMessages
{
public:
    // The handler keeps a pointer to this object, so the object must stay where it was created.
    // Messages and StepFailures are declared before m_previous and are therefore ready by the time
    // the handler is installed.
    TReportedMessages()
        : m_previous(SetApplicationExceptionHandler([this](TObject *, std::exception_ptr e) {
              Messages << GetExceptionMessage(e);
              // Rethrowing is the way to learn the type behind an exception_ptr. Only failures of
              // a step are counted, and the last catch keeps any other exception from leaving the
              // handler.
              try {
                  std::rethrow_exception(e);
              } catch (const EDBUpdateStepFailed &) {
                  ++StepFailures;
              } catch (...) {
              }
          }))
    {
    }
    // Puts the earlier handler back, since the installed one would otherwise point to a destroyed
    // object.
    ~TReportedMessages() { SetApplicationExceptionHandler(std::move(m_previous)); }
    QStringList Messages;
    int StepFailures = 0;

private:
    TApplicationExceptionHandler m_previous;
};

class DBUpdateTest : public TTemplateStorageTest
{
protected:
    void SetUp() override
    {
        TTemplateStorageTest::SetUp();
        // A failed ASSERT in the base class leaves only the base method, so it has to be asked for
        // here before the database is used.
        if (HasFatalFailure())
            return;
        // What the test steps do, visible after their transactions ended.
        Exec(QStringLiteral("CREATE TABLE StepLog (Step VARCHAR(20))"));
    }

    // Takes variants and not numbers, so that a test can also store NULL as the version.
    void SetDBVersion(const TVariant &major, const TVariant &minor, const TVariant &release)
    {
        Exec(QStringLiteral("UPDATE DBInfo SET MajorVersion = :a, MinorVersion = :b, ReleaseVersion = :c"),
             {major, minor, release});
    }
    // Loads the row from the database on each call, so it shows what the runner stored and not a
    // remembered value.
    QString DBVersion() { return LoadDBInfo()->FormatVersion(); }

    // Called within a step, the insert belongs to the step's transaction and disappears if that is
    // rolled back. The tests read the table to learn whose work survived.
    void Log(const QString &step) { Exec(QStringLiteral("INSERT INTO StepLog (Step) VALUES (:s)"), {step}); }
    QStringList Logged()
    {
        // Sorted as text and not in the order of the run: "1.2.10.x" comes before "1.2.9.x", and
        // "1.2.9 nested" before "1.2.9.x" because a space sorts before a dot. The expected lists
        // follow this order.
        QStringList out;
        for (const TVariant &v : Column(QStringLiteral("SELECT Step FROM StepLog ORDER BY Step")))
            out << v.AsString();
        return out;
    }

    // A step that logs its version and then does the given work.
    IDBUpdatePtr Step(TDBVersion version, bool fatal = true, std::function<void()> then = {})
    {
        const QString name = FormatVersion3(version);
        // Logs before the given work runs, so a step that fails has already written something that
        // its transaction must keep or undo. The name and the work are copied into the closure,
        // which outlives this call.
        return std::make_shared<TTestStep>(version, QStringLiteral("Шаг ") + name, fatal, [this, name, then] {
            Log(name);
            if (then)
                then();
        });
    }

    static QStringList Versions(const TDBPatchList &steps)
    {
        QStringList out;
        for (const IDBPatchPtr &s : steps) {
            const IDBUpdatePtr update = std::dynamic_pointer_cast<IDBUpdate>(s);
            // An entry that is not an IDBUpdate has no version and is shown as "patch".
            out << (update ? FormatVersion3(update->GetVersion()) : QStringLiteral("patch"));
        }
        return out;
    }
    QStringList Pending(const TDBUpdateManager &manager, int major = 1)
    {
        const std::unique_ptr<TDBUpdater> updater = manager.GetUpdater(major);
        // GetUpdater returns null when nothing is pending, which becomes an empty list here.
        return updater ? Versions(updater->Steps()) : QStringList();
    }
};

TEST_F(DBUpdateTest, PendingStepsFollowTheDatabaseVersionInVersionOrder)
{
    // Registered out of order on purpose. The versions must be compared as numbers, since as text
    // 1.2.10 would come before 1.2.9.
    TDBUpdateManager manager;
    for (const TDBVersion &v : {UVLDBUpdateV(1, 3, 0), UVLDBUpdateV(1, 2, 10), UVLDBUpdateV(1, 3, 3), UVLDBUpdateV(1, 2, 9), UVLDBUpdateV(1, 3, 2)})
        manager.Register(Step(v));

    // A NULL version counts as older than every step. Version 1.3.1 has no step of its own, and
    // the list then starts with the next higher one, 1.3.2.
    const struct
    {
        TVariant Major, Minor, Release;
        QStringList Expected;
    } cases[] = {
        {TVariant::Null(), TVariant::Null(), TVariant::Null(), {"1.2.9.x", "1.2.10.x", "1.3.0.x", "1.3.2.x", "1.3.3.x"}},
        {1, 2, 8, {"1.2.9.x", "1.2.10.x", "1.3.0.x", "1.3.2.x", "1.3.3.x"}},
        {1, 2, 9, {"1.2.10.x", "1.3.0.x", "1.3.2.x", "1.3.3.x"}},
        {1, 3, 1, {"1.3.2.x", "1.3.3.x"}},
        {1, 3, 2, {"1.3.3.x"}},
        {1, 3, 3, {}},
    };
    for (const auto &c : cases) {
        SetDBVersion(c.Major, c.Minor, c.Release);
        EXPECT_EQ(Pending(manager), c.Expected) << DBVersion().toStdString();
    }
    // The arguments are positions in the order of registration: 3 is 1.2.9, 1 is 1.2.10 and 0 is
    // 1.3.0.
    EXPECT_EQ(manager.CompareSteps(3, 1), -1); // 1.2.9 before 1.2.10
    EXPECT_EQ(manager.CompareSteps(0, 1), 1);
    // Asking for the pending steps must not run any of them.
    EXPECT_TRUE(Logged().isEmpty());
}

TEST_F(DBUpdateTest, OnlyStepsOfTheAskedMajorVersionArePending)
{
    TDBUpdateManager manager;
    manager.Register(Step(UVLDBUpdateV(2, 0, 0)));
    manager.Register(Step(UVLDBUpdateV(1, 0, 1)));
    SetDBVersion(1, 0, 0);
    // The 2.0.0 step is newer as well, but it is left out because major version 1 was asked for.
    EXPECT_EQ(Pending(manager), QStringList{"1.0.1.x"});
    // The program's version is 2.0.0 then, so 1.0.1 is not newer than the program.
    SetDBVersion(1, 0, 1);
    EXPECT_EQ(Pending(manager), QStringList());
    EXPECT_EQ(Pending(manager, 2), QStringList{"2.0.0.x"});
}

TEST_F(DBUpdateTest, ADatabaseNewerThanTheProgramIsRefusedWithTheSupportAddress)
{
    const QString savedAddress = GetSupportEmail();
    SetSupportEmail(QStringLiteral("help@velmora.test"));
    // The message shows the version built into the program, while the refusal itself depends on
    // the highest registered step. With 1.5.6 registered last, 1.5.7 is refused whatever this text
    // says.
    const QString program = QStringLiteral(VELMORA_FILE_VERSION);
    auto expected = [&](const QString &db) {
        return QStringLiteral("Версия базы данных больше версии программы. Пожалуйста, убедитесь, что Вы запускаете "
                              "свежую версию программы. Если это не поможет, обратитесь в службу поддержки "
                              "(help@velmora.test), предоставив следующую информацию:\r\n") +
               db + QStringLiteral(" - версия базы данных\r\n") + program + QStringLiteral(" - версия программы");
    };

    TDBUpdateManager withSteps;
    for (const TDBVersion &v : {UVLDBUpdateV(1, 5, 6), UVLDBUpdateV(1, 5, 5)})
        withSteps.Register(Step(v));
    TDBUpdateManager noSteps; // the program's version is then 1.0.0

    // The limit is tested on both sides: 1.5.6 equals the newest step and passes, 1.5.7 is one
    // release above it and is refused. A higher minor or major version is refused too.
    const struct
    {
        const TDBUpdateManager *Manager;
        int Major, Minor, Release;
        bool Refused;
    } cases[] = {
        {&withSteps, 1, 5, 7, true},
        {&withSteps, 1, 6, 0, true},
        {&withSteps, 2, 0, 0, true},
        {&withSteps, 1, 5, 6, false},
        {&noSteps, 1, 0, 1, true},
        {&noSteps, 1, 0, 0, false},
    };
    for (const auto &c : cases) {
        SetDBVersion(c.Major, c.Minor, c.Release);
        const QString db = DBVersion();
        try {
            const std::unique_ptr<TDBUpdater> updater = c.Manager->GetUpdater(1);
            EXPECT_FALSE(c.Refused) << db.toStdString();
            // A database that is accepted here is exactly current, so there is no updater either.
            // When a refusal was expected but did not come, the check above reports it.
            EXPECT_EQ(updater, nullptr) << db.toStdString();
        } catch (const EKernel &e) {
            EXPECT_TRUE(c.Refused) << db.toStdString();
            EXPECT_EQ(e.Message(), expected(db));
        }
    }
    EXPECT_TRUE(Logged().isEmpty());
    SetSupportEmail(savedAddress);
}

TEST_F(DBUpdateTest, TwoStepsOfOneVersionAreRefusedEvenForACurrentDatabase)
{
    TDBUpdateManager manager;
    // The two equal versions are registered with another one between them, so comparing only
    // neighbours in registration order would not find them. The message names them in that order.
    manager.Register(std::make_shared<TTestStep>(UVLDBUpdateV(1, 2, 10), QStringLiteral("Первый"), true, nullptr));
    manager.Register(Step(UVLDBUpdateV(1, 2, 9)));
    manager.Register(std::make_shared<TTestStep>(UVLDBUpdateV(1, 2, 10), QStringLiteral("Второй"), true, nullptr));
    // With this version no step is pending, and still the duplicate must be reported: the registry
    // is checked before the database decides what is needed.
    SetDBVersion(1, 2, 10);
    try {
        manager.GetUpdater(1);
        ADD_FAILURE() << "two steps of one version were accepted";
    } catch (const EKernel &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Зарегистрировано два обновления базы данных, имеющих одну и ту же "
                                              "версию (1.2.10.x): \"Первый\" и \"Второй\""));
    }
}

TEST_F(DBUpdateTest, ADatabaseWithoutItsInformationRowIsRefused)
{
    TDBUpdateManager manager;
    manager.Register(Step(UVLDBUpdateV(1, 0, 1)));
    // No row at all is an error, unlike a row whose version is NULL, which only means that all
    // steps are pending.
    Exec(QStringLiteral("DELETE FROM DBInfo"));
    try {
        manager.GetUpdater(1);
        ADD_FAILURE() << "a database without DBInfo row was accepted";
    } catch (const EKernel &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("База данных не инициализирована. Продолжение работы невозможно"));
    }
}

TEST_F(DBUpdateTest, StepsRunInVersionOrderEachInATransactionOfItsOwn)
{
    struct TSeen
    {
        QString Step;
        qint64 Transaction;   // the database's transaction number
        qint64 InfoWrittenBy; // the transaction that wrote the DBInfo row's current version
        QString DBVersion;    // as the step sees it
        int Level;
    };
    QList<TSeen> seen;
    TDBUpdateManager manager;
    for (const TDBVersion &v : {UVLDBUpdateV(1, 3, 0), UVLDBUpdateV(1, 2, 9), UVLDBUpdateV(1, 2, 10)}) {
        // Runs inside the step and records what it sees there: its transaction, who last wrote the
        // DBInfo row, the version in it and the nesting level.
        manager.Register(Step(v, true, [this, &seen, v] {
            IQueryPtr q = Storage->CreateQuery(QStringLiteral(
                "SELECT CURRENT_TRANSACTION, RDB$RECORD_VERSION, MajorVersion, MinorVersion, ReleaseVersion FROM DBInfo"));
            q->Execute();
            // Within the lambda a failed ASSERT ends only the lambda, so the number of records is
            // checked again after the run.
            ASSERT_TRUE(q->Next());
            seen.append({FormatVersion3(v), q->GetValue(0).AsInt64(), q->GetValue(1).AsInt64(),
                         QStringLiteral("%1.%2.%3").arg(q->GetValue(2).AsInteger()).arg(q->GetValue(3).AsInteger())
                             .arg(q->GetValue(4).AsInteger()),
                         Storage->GetTransactionLevel()});
        }));
    }
    SetDBVersion(1, 2, 8);

    const std::unique_ptr<TDBUpdater> updater = manager.GetUpdater(1);
    ASSERT_NE(updater, nullptr);
    auto progress = std::make_shared<TRecordingProgress>();
    updater->Run(progress);

    ASSERT_EQ(seen.size(), 3);
    const QStringList order{seen[0].Step, seen[1].Step, seen[2].Step};
    EXPECT_EQ(order, (QStringList{"1.2.9.x", "1.2.10.x", "1.3.0.x"}));
    const QStringList before{seen[0].DBVersion, seen[1].DBVersion, seen[2].DBVersion};
    // Each step still finds the version of the one before it, although its own transaction has
    // already written the row. The new version is thus stored after the work: 1.2.9 runs while the
    // row says 1.2.8.
    EXPECT_EQ(before, (QStringList{"1.2.8", "1.2.9", "1.2.10"})) << "each step sees the previous one committed";
    for (const TSeen &s : seen) {
        EXPECT_EQ(s.Level, 1) << s.Step.toStdString();
        // The step's transaction began by writing the information row.
        EXPECT_EQ(s.InfoWrittenBy, s.Transaction) << s.Step.toStdString();
    }
    EXPECT_NE(seen[0].Transaction, seen[1].Transaction);
    EXPECT_NE(seen[1].Transaction, seen[2].Transaction);

    EXPECT_EQ(DBVersion(), QStringLiteral("1.3.0.x"));
    EXPECT_EQ(Storage->GetTransactionLevel(), 0);
    // The text is set before a step and the position moves after it, once for each step. Finish
    // comes last.
    EXPECT_EQ(progress->Calls, (QStringList{"Start 3 ''", "SetText 'Шаг 1.2.9.x'", "Step 1", "SetText 'Шаг 1.2.10.x'",
                                            "Step 1", "SetText 'Шаг 1.3.0.x'", "Step 1", "Finish"}));
    EXPECT_EQ(manager.GetUpdater(1), nullptr);
}

TEST_F(DBUpdateTest, AFatalStepStopsTheRunAtTheLastGoodVersion)
{
    TReportedMessages reported;
    TDBUpdateManager manager;
    manager.Register(Step(UVLDBUpdateV(1, 2, 9)));
    // The step logs its version first and fails after that, so there is work of its own to be
    // rolled back.
    manager.Register(Step(UVLDBUpdateV(1, 2, 10), true, [] { RaiseKernelError(QStringLiteral("сбой шага")); }));
    manager.Register(Step(UVLDBUpdateV(1, 3, 0)));
    SetDBVersion(1, 2, 8);

    try {
        manager.GetUpdater(1)->Run(std::make_shared<TRecordingProgress>());
        ADD_FAILURE() << "the fatal step's error did not leave Run";
    } catch (const EKernel &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("сбой шага"));
    }
    // 1.2.9 stays committed; 1.2.10's own work went with its transaction; 1.3.0 never ran.
    EXPECT_EQ(Logged(), QStringList{"1.2.9.x"});
    EXPECT_EQ(DBVersion(), QStringLiteral("1.2.9.x"));
    EXPECT_EQ(Storage->GetTransactionLevel(), 0);
    // A fatal error goes to the caller of Run and must not be shown by the handler as well.
    EXPECT_TRUE(reported.Messages.isEmpty());
    // The next start begins again with the failed step.
    EXPECT_EQ(Pending(manager), (QStringList{"1.2.10.x", "1.3.0.x"}));
}

// A non-fatal step's error does not stop the update, and is not lost either:
// the user is told once, after the run, also when a later fatal step ends it.
TEST_F(DBUpdateTest, ANonFatalErrorIsToldOnceAndTheVersionStillAdvances)
{
    // Both rounds use one database, so the log and the version are set back at the start of each.
    for (const bool laterFatalFailure : {false, true}) {
        SCOPED_TRACE(laterFatalFailure ? "a later step fails" : "the run completes");
        Exec(QStringLiteral("DELETE FROM StepLog"));
        SetDBVersion(1, 2, 8);
        TReportedMessages reported;
        // The value -1 means that the second step was never reached, which keeps the later checks
        // from passing by accident.
        int levelInNextStep = -1;
        int messagesDuringRun = -1;
        TDBUpdateManager manager;
        manager.Register(Step(UVLDBUpdateV(1, 2, 9), false, [this] {
            // A level the step leaves open must not swallow the runner's commit:
            // the work done before the failure is committed with the version.
            Storage->StartTransaction();
            Log(QStringLiteral("1.2.9 nested"));
            RaiseKernelError(QStringLiteral("таблица занята"));
        }));
        // The flag is captured by value and the two results by reference, since the checks after
        // the run read them.
        manager.Register(Step(UVLDBUpdateV(1, 2, 10), true, [&, laterFatalFailure] {
            levelInNextStep = Storage->GetTransactionLevel();
            // Counts the messages while the update is still running. The expected 0 shows that the
            // failure of the first step is held back until the end.
            messagesDuringRun = int(reported.Messages.size());
            if (laterFatalFailure)
                RaiseKernelError(QStringLiteral("сбой шага"));
        }));

        bool raised = false;
        try {
            manager.GetUpdater(1)->Run(std::make_shared<TRecordingProgress>());
        } catch (const EKernel &e) {
            raised = true;
            EXPECT_EQ(e.Message(), QStringLiteral("сбой шага"));
        }
        EXPECT_EQ(raised, laterFatalFailure);

        EXPECT_EQ(reported.Messages,
                  QStringList{QStringLiteral("При обновлении базы данных до версии 1.2.9.x (\"Шаг 1.2.9.x\") произошла "
                                             "ошибка:\r\nтаблица занята")});
        EXPECT_EQ(reported.StepFailures, 1);
        EXPECT_EQ(messagesDuringRun, 0);
        // One level and not two: the one left open by the failed step was closed before the next
        // step began.
        EXPECT_EQ(levelInNextStep, 1);
        EXPECT_EQ(Storage->GetTransactionLevel(), 0);
        EXPECT_EQ(DBVersion(), laterFatalFailure ? QStringLiteral("1.2.9.x") : QStringLiteral("1.2.10.x"));
        // When the second step fails, its own log row goes with its transaction. Both rows of the
        // first step stay in either case, although that step failed too.
        EXPECT_EQ(Logged(), laterFatalFailure ? (QStringList{"1.2.9 nested", "1.2.9.x"})
                                              : (QStringList{"1.2.10.x", "1.2.9 nested", "1.2.9.x"}));
        // Committed: another connection sees it.
        TIBStorage other;
        // The test's own connection would also see changes that are not committed, so only a
        // second one can show that they are.
        other.Connect(QString(), Path, QString(), QString());
        IQueryPtr q = other.CreateQuery(QStringLiteral(
            "SELECT (SELECT COUNT(*) FROM StepLog), MinorVersion, ReleaseVersion FROM DBInfo"));
        q->Execute();
        ASSERT_TRUE(q->Next());
        EXPECT_EQ(q->GetValue(0).AsInteger(), laterFatalFailure ? 2 : 3);
        EXPECT_EQ(q->GetValue(1).AsInteger(), 2);
        EXPECT_EQ(q->GetValue(2).AsInteger(), laterFatalFailure ? 9 : 10);
    }
}

TEST_F(DBUpdateTest, APatchWithoutAVersionRunsAndLeavesTheVersion)
{
    SetDBVersion(1, 2, 8);
    // Here the updater is built directly and runs the list in the order given. The patch comes
    // last and has no version to store, so the one written by 1.2.9 must remain.
    TDBUpdater updater({Step(UVLDBUpdateV(1, 2, 9)), std::make_shared<TTestPatch>([this] { Log(QStringLiteral("patch")); })});
    updater.Run(std::make_shared<TRecordingProgress>());
    EXPECT_EQ(Logged(), (QStringList{"1.2.9.x", "patch"}));
    EXPECT_EQ(DBVersion(), QStringLiteral("1.2.9.x"));
}

// A step whose patch must be committed before the step's own transaction.
class TPatchedStep : public TTestStep
{
public:
    TPatchedStep(TDBVersion version, std::function<void()> work, IDBPatchPtr patch)
        : TTestStep(version, QStringLiteral("Шаг с заплаткой"), true, std::move(work)), m_patch(std::move(patch))
    {
    }
    // The manager puts these patches directly before the step in the list it builds, and each runs
    // as an entry of its own.
    TDBPatchList GetPatchesBefore() override { return {m_patch}; }

private:
    IDBPatchPtr m_patch;
};

TEST_F(DBUpdateTest, APatchOfAStepRunsRightBeforeItOnlyWhileTheStepIsPending)
{
    TDBUpdateManager manager;
    manager.Register(Step(UVLDBUpdateV(1, 2, 4)));
    manager.Register(std::make_shared<TPatchedStep>(
        UVLDBUpdateV(1, 2, 3), [this] { Log(QStringLiteral("1.2.3.x")); },
        std::make_shared<TTestPatch>([this] { Log(QStringLiteral("1.2.3 patch")); })));
    manager.Register(Step(UVLDBUpdateV(1, 2, 2)));

    SetDBVersion(1, 2, 1);
    std::unique_ptr<TDBUpdater> updater = manager.GetUpdater(1);
    ASSERT_NE(updater, nullptr);
    // From 1.2.1 all three steps are pending. They are sorted by version, and the patch of 1.2.3
    // takes its place between 1.2.2 and 1.2.3.
    EXPECT_EQ(Versions(updater->Steps()), (QStringList{"1.2.2.x", "patch", "1.2.3.x", "1.2.4.x"}));
    updater->Run(std::make_shared<TRecordingProgress>());
    EXPECT_EQ(DBVersion(), QStringLiteral("1.2.4.x"));

    // Sets the version back to that of the step with the patch. That step is no longer pending, so
    // its patch must not run either.
    SetDBVersion(1, 2, 3);
    updater = manager.GetUpdater(1);
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(Versions(updater->Steps()), (QStringList{"1.2.4.x"}));
}

TEST_F(DBUpdateTest, TheStartUpRunsPendingStepsUnderTheProgressWindow)
{
    QStringList shown;
    auto showing = [&shown] {
        // The cast gives null when there is no modal window or it is of another class. The step
        // then records "no window", which the comparison below reports.
        auto *window = qobject_cast<TfrmProgress *>(QApplication::activeModalWidget());
        shown << (window && window->isVisible() ? window->lblStatus->text() : QStringLiteral("no window"));
    };
    TDBUpdateManager manager;
    manager.Register(Step(UVLDBUpdateV(1, 5, 6), true, showing));
    manager.Register(Step(UVLDBUpdateV(1, 5, 5), true, showing));
    SetDBVersion(1, 5, 4);

    // The result tells whether steps were run: true here, false for the current database below.
    EXPECT_TRUE(RunDBUpdates(manager, 1));
    EXPECT_EQ(shown, (QStringList{"Шаг 1.5.5.x", "Шаг 1.5.6.x"}));
    EXPECT_EQ(DBVersion(), QStringLiteral("1.5.6.x"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // A current database needs no window.
    EXPECT_FALSE(RunDBUpdates(manager, 1));
    // Still two entries, so no step ran a second time.
    EXPECT_EQ(shown.size(), 2);
}

TEST(DBUpdateManager, TheProcessWideRegistryIsOne)
{
    // Both calls must return the same object, because steps registered in one place have to be
    // found by the code that asks for them elsewhere.
    EXPECT_EQ(&GetDBUpdateManager(), &GetDBUpdateManager());
    EXPECT_FALSE(GetSupportEmail().isEmpty());
}

} // namespace
