#pragma once
// Saves of the program's objects by a child process that is killed at seeded
// moments (CrashHarness.h): the parent makes the household, hands the
// database over with the ids the child needs, and after each kill checks the
// database against the child's journal.

#include "CrashHarness.h"
#include "FinanceTestEnv.h"
#include "UKAppException.h"
#include "UKException.h"

#include <iostream>

// The child's errors go to its output, where a failing parent shows them.
class TPrintingExceptionHandler
{
public:
    TPrintingExceptionHandler()
        : m_previous(SetApplicationExceptionHandler([](TObject *, std::exception_ptr e) {
            std::cerr << GetExceptionMessage(e).toStdString() << std::endl;
        }))
    {
    }
    ~TPrintingExceptionHandler() { SetApplicationExceptionHandler(std::move(m_previous)); }

private:
    TApplicationExceptionHandler m_previous;
};

// The child's side: the folder's database as the default storage while it lives.
class TCrashChildDatabase
{
public:
    TCrashChildDatabase()
    {
        WireRegistryOnce();
        Storage->Connect(QString(), Folder + QStringLiteral("/vl.fdb"), QString(), QString());
        SetDefaultStorage(Storage);
    }
    ~TCrashChildDatabase()
    {
        SetDefaultStorage(nullptr);
        Storage->Disconnect();
    }

    // The ids the parent handed over, in its order.
    QList<TId> Ids() const
    {
        QList<TId> ids;
        for (const QString &id : ReadJournal(Folder + QStringLiteral("/ids")).value(0).split(u' '))
            ids << id.toLongLong();
        return ids;
    }
    QString Journal() const { return Folder + QStringLiteral("/journal"); }
    // The first of a column's values, as a number (-1 for Null).
    qint64 Number(const QString &sql) const
    {
        const TVariant v = SqlColumn(*Storage, sql).value(0);
        return v.IsNullOrEmpty() ? -1 : v.AsInt64();
    }

    const QString Folder = CrashChildFolder();
    const TPrintingExceptionHandler Handler;
    const std::shared_ptr<TIBStorage> Storage = std::make_shared<TIBStorage>();
};

// The parent's side: a household made in the test's database, which the
// children then take over.
class TSaveCrashTest : public TFinanceDbTest
{
protected:
    // Leaves the database to the children, with the ids they need.
    void HandOver(const QList<TId> &ids)
    {
        QStringList words;
        for (const TId id : ids)
            words << QString::number(id);
        AppendJournal(Dir.filePath(QStringLiteral("ids")), words.join(u' '));
        FreeDefaultSettingsManager();
        Storage->Disconnect();
    }

    // Checks the database a child left against its journal.
    virtual void Check(const TCrashJournal &journal) = 0;

    // Checks the database a child left: sound, and as Check finds it.
    void CheckWhatTheChildLeft()
    {
        const TCrashJournal journal(Dir.filePath(QStringLiteral("journal")));
        if (journal.LastCut)
            ++KillsInsideASave;
        EXPECT_EQ(ValidationErrors(VELMORA_GBAK, Path).toStdString(), "");
        Storage->Connect(QString(), Path, QString(), QString());
        Check(journal);
        Saved = std::max(Saved, int(journal.Done.size()));
        Storage->Disconnect();
    }

    // Kills the children of Test at seeded moments, checking after each kill;
    // the kills must have met saves done and cut some. A machine busy with other
    // disk work can put every seeded moment between two saves: further rounds,
    // seeded on, go on until a kill has cut a save, so no run passes on kills that cut none.
    void KillAndCheck(const QString &test, quint32 seed, int kills = 8, int windowMs = 1500)
    {
        int made = 0;
        for (quint32 round = 0; round < 4 && KillsInsideASave == 0; ++round)
        {
            KillChildrenAtSeededMoments(test, Dir.path(), seed + round, kills, windowMs, [this] { CheckWhatTheChildLeft(); });
            if (HasFailure())
                return;
            made += kills;
        }
        EXPECT_GT(Saved, 0) << "the children saved nothing";
        EXPECT_GT(KillsInsideASave, 0) << "no kill fell inside a save";
        std::cout << Saved << " saves done; " << KillsInsideASave << " of " << made << " kills fell inside a save\n";
    }

    // Rows of a query as "a|b|c" texts.
    QStringList Rows(const QString &sql, const TVariantDynArray &params = {})
    {
        return SqlRows(*Storage, sql, params);
    }

    int KillsInsideASave = 0;
    int Saved = 0;
};
