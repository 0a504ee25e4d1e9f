// Expense documents saved by a process that is killed at random moments: what
// was reported saved is there whole, nothing is there in part, balances and
// the price cache follow the documents that are there, and the next process
// goes on saving.

#include "SaveCrashTestEnv.h"
#include "UVLCommodity.h"
#include "UVLExpense.h"
#include "UVLOrganization.h"

#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

namespace {

// Document N is dated N days after this day, which tells its number in the database.
const TDateTime FirstDay = EncodeDate(2020, 1, 1);
const char *const DayNumberSql = "DATEDIFF(DAY FROM DATE '2020-01-01' TO TransferDate)";

struct THousehold
{
    TId Rub = 0, A = 0, B = 0;
    TId Comms[3] = {};
    TId Shops[2] = {};

    QList<TId> Ids() const { return {Rub, A, B, Comms[0], Comms[1], Comms[2], Shops[0], Shops[1]}; }
    static THousehold FromIds(const QList<TId> &p)
    {
        THousehold h;
        if (p.size() != 8)
            return h;
        h.Rub = p[0];
        h.A = p[1];
        h.B = p[2];
        for (int i = 0; i < 3; ++i)
            h.Comms[i] = p[3 + i];
        h.Shops[0] = p[6];
        h.Shops[1] = p[7];
        return h;
    }
};

struct TExpectedLine
{
    TId Comm, Shop;
    double Qty, Price;
};

// What document N holds: one to three lines, every one on another commodity.
QList<TExpectedLine> LinesOf(int n, const THousehold &h)
{
    QList<TExpectedLine> lines;
    for (int k = 0; k <= n % 3; ++k)
        lines << TExpectedLine{h.Comms[(n + k) % 3], h.Shops[(n + k) % 2], double(1 + k), 1 + n % 7 + k * 0.5};
    return lines;
}
TId AccountOf(int n, const THousehold &h)
{
    return n % 2 ? h.B : h.A;
}

// The end of the last 4 KB block of a file that holds anything but zeros.
qint64 UsedFileSize(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    qint64 used = 0;
    for (qint64 at = 0;; at += 4096) {
        const QByteArray block = f.read(4096);
        if (block.isEmpty())
            break;
        if (block.count('\0') != block.size())
            used = at + block.size();
    }
    return used;
}

// The child: saves documents after the last one in the database, telling the
// journal before each save and after each save reported done, until killed
// or, with a file size limit, until a save fails.
void SaveDocuments(bool diskFull)
{
    if (CrashChildFolder().isEmpty())
        GTEST_SKIP() << "started by ExpenseCrash tests only";
    const TCrashChildDatabase db;
    const QString database = db.Folder + QStringLiteral("/vl.fdb");
    const THousehold h = THousehold::FromIds(db.Ids());
    const QString journal = db.Journal();
    int n = int(db.Number(QStringLiteral("SELECT MAX(%1) FROM Expense").arg(DayNumberSql)));
    if (diskFull) {
        // The disk fills a few pages past the last one the database uses (the
        // engine grows its file ahead of need): writes beyond fail as on a
        // full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlim_t size = rlim_t(UsedFileSize(database) + 16 * 4096);
        const rlimit limit{size, size};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    CrashChildReady();
    for (int saved = 0; !diskFull || saved < 20000; ++saved) {
        ++n;
        TExpense e;
        e.SetAttrValue("Account", AccountOf(n, h));
        e.SetAttrValue("TransferDate", FirstDay + double(n));
        for (const TExpectedLine &l : LinesOf(n, h)) {
            auto *line = static_cast<TEarnSpendItem *>(e.Items->Add());
            line->SetAttrValue("Comm", l.Comm);
            line->SetAttrValue("TradePlace", l.Shop);
            line->SetAttrValue("Qty", l.Qty);
            line->SetAttrValue("Price", l.Price);
        }
        AppendJournal(journal, QStringLiteral("begin %1").arg(n));
        try {
            e.Save();
        } catch (const Exception &error) {
            if (!diskFull)
                throw;
            AppendJournal(journal, QStringLiteral("failed ") + QString(error.Message()).replace(u'\n', u' '));
            break;
        }
        AppendJournal(journal, QStringLiteral("done %1 %2").arg(n).arg(e.Id()));
        if (saved == 0)
            CrashChildSays("saved");
    }
}

TEST(ExpenseCrashChild, DISABLED_SaveDocumentsUntilKilled)
{
    SaveDocuments(false);
}

TEST(ExpenseCrashChild, DISABLED_SaveDocumentsUntilTheDiskIsFull)
{
    SaveDocuments(true);
}

class ExpenseCrash : public TSaveCrashTest
{
protected:
    void SetUp() override
    {
        TSaveCrashTest::SetUp();
        if (HasFatalFailure())
            return;
        H.Rub = NewNamed<TMoneyType>("Рубль");
        H.A = NewAccount("Кошелек", H.Rub);
        H.B = NewAccount("Карта", H.Rub);
        H.Comms[0] = NewNamed<TCommodity>("Хлеб");
        H.Comms[1] = NewNamed<TCommodity>("Молоко");
        H.Comms[2] = NewNamed<TCommodity>("Сыр");
        H.Shops[0] = NewNamed<TOrganization>("Магазин 1");
        H.Shops[1] = NewNamed<TOrganization>("Магазин 2");
        HandOver(H.Ids());
    }

    // Checks the database against the journal; answers how many documents it holds.
    int CheckDatabase()
    {
        CheckWhatTheChildLeft();
        return Present;
    }

    // Documents reported saved never go, so their count never falls.
    void Check(const TCrashJournal &journal) override
    {
        const int now = CheckDocuments(journal);
        EXPECT_GE(now, Present) << "documents were lost";
        Present = now;
    }

    int CheckDocuments(const TCrashJournal &journal)
    {
        // Every document: which it is, whole, and nothing but the journal's.
        QMap<int, TId> present;
        QMap<TId, double> balances{{H.A, 0.0}, {H.B, 0.0}};
        IQueryPtr docs = Storage->CreateQuery(
            QStringLiteral("SELECT %1, Id, Account, Total FROM Expense ORDER BY 1").arg(DayNumberSql));
        docs->Execute();
        while (docs->Next()) {
            const int n = docs->GetValue(0).AsInteger();
            const TId id = docs->GetValue(1).AsInt64();
            SCOPED_TRACE(QStringLiteral("document %1").arg(n).toStdString());
            EXPECT_FALSE(present.contains(n)) << "saved twice";
            present.insert(n, id);
            EXPECT_TRUE(journal.Done.value(n).value(0).toLongLong() == id || journal.Cut.contains(n))
                << "never reported saved";
            EXPECT_EQ(docs->GetValue(2).AsInt64(), AccountOf(n, H));
            const QList<TExpectedLine> expected = LinesOf(n, H);
            double total = 0;
            for (const TExpectedLine &l : expected)
                total += l.Qty * l.Price;
            EXPECT_NEAR(docs->GetValue(3).AsDouble(), total, 0.005);
            balances[AccountOf(n, H)] -= total;
            QStringList want, got;
            for (const TExpectedLine &l : expected)
                want << QStringLiteral("%1|%2|%3|%4").arg(l.Comm).arg(l.Shop).arg(l.Qty).arg(l.Price);
            IQueryPtr lines = Storage->CreateQuery(QStringLiteral(
                "SELECT Comm, TradePlace, Qty, Price FROM ExpenseItem WHERE Expense = ? ORDER BY Idx"));
            CopyQueryParams(*lines, {id});
            lines->Execute();
            while (lines->Next())
                got << QStringLiteral("%1|%2|%3|%4")
                           .arg(lines->GetValue(0).AsInt64())
                           .arg(lines->GetValue(1).AsInt64())
                           .arg(lines->GetValue(2).AsDouble())
                           .arg(lines->GetValue(3).AsDouble());
            EXPECT_EQ(got, want);
        }
        for (auto it = journal.Done.cbegin(); it != journal.Done.cend(); ++it)
            EXPECT_EQ(present.value(it.key()), it.value().value(0).toLongLong())
                << "document " << it.key() << " was reported saved";
        for (auto it = balances.cbegin(); it != balances.cend(); ++it)
            EXPECT_NEAR(Cell("SELECT Balance FROM Account WHERE Id = ?", {it.key()}).AsDouble(), it.value(), 0.005)
                << "account " << it.key();
        // The price cache: per commodity and shop, the line of the latest document.
        QMap<QString, double> prices;
        for (auto it = present.cbegin(); it != present.cend(); ++it)
            for (const TExpectedLine &l : LinesOf(it.key(), H))
                prices.insert(QStringLiteral("%1|%2").arg(l.Comm).arg(l.Shop), l.Price);
        QMap<QString, double> cached;
        IQueryPtr cache = Storage->CreateQuery(QStringLiteral(
            "SELECT p.Comm, p.TradePlace, p.Price, i.Price FROM CommPrice p LEFT JOIN ExpenseItem i ON i.Id = p.Ref"));
        cache->Execute();
        while (cache->Next()) {
            const QString key = QStringLiteral("%1|%2").arg(cache->GetValue(0).AsInt64()).arg(cache->GetValue(1).AsInt64());
            cached.insert(key, cache->GetValue(2).AsDouble());
            EXPECT_EQ(cache->GetValue(3).AsDouble(), cache->GetValue(2).AsDouble()) << "the cache row's line, " << key.toStdString();
        }
        EXPECT_EQ(cached, prices);
        return int(present.size());
    }

    THousehold H;
    int Present = 0;
};

TEST_F(ExpenseCrash, EverySaveReportedDoneSurvivesAKillAndNothingIsHalfSaved)
{
    // Enough kills to fall before, inside and after the saves' commits; the
    // seed fixes the moments.
    KillAndCheck(QStringLiteral("ExpenseCrashChild.DISABLED_SaveDocumentsUntilKilled"), 20261213);
}

TEST_F(ExpenseCrash, AFullDiskFailsTheSaveWithTheFilesNameLosesNothingAndTheNextStartSaves)
{
    {
        TCrashChild child(QStringLiteral("ExpenseCrashChild.DISABLED_SaveDocumentsUntilTheDiskIsFull"), Dir.path());
        ASSERT_TRUE(child.Start()) << child.Output();
        ASSERT_EQ(child.WaitForEnd(300000), 0) << child.Output();
    }
    const QStringList journal = ReadJournal(Dir.filePath(QStringLiteral("journal")));
    const QString failure = journal.value(journal.size() - 1);
    ASSERT_TRUE(failure.startsWith(QStringLiteral("failed "))) << "the database never had to grow";
    EXPECT_TRUE(failure.contains(Path)) << failure.toStdString();
    const int before = CheckDatabase();
    ASSERT_FALSE(HasFailure());
    EXPECT_GT(before, 0);

    // Room again: the next start goes on saving.
    TCrashChild next(QStringLiteral("ExpenseCrashChild.DISABLED_SaveDocumentsUntilKilled"), Dir.path());
    ASSERT_TRUE(next.Start()) << next.Output();
    ASSERT_TRUE(next.WaitFor("saved", 300000)) << next.Output();
    ASSERT_TRUE(next.KillAfter(1)) << next.Output();
    EXPECT_GT(CheckDatabase(), before);
}

} // namespace
