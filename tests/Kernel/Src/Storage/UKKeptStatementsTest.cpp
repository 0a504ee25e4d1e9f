// Statements kept prepared by their text for the life of an attachment: a
// later query of a text runs the statement an earlier query of it prepared
// (the engine's monitoring tables tell which statement that is), and gives
// the right rows whatever happened between the two, on the embedded engine
// and on a server alike.
#include "FirebirdTestDb.h"
#include "RaisedMessage.h"
#include "TestFirebirdServer.h"

#include <functional>

namespace {

const QString Probe = QStringLiteral("SELECT * FROM Kept WHERE Id >= :FromId ORDER BY Id");
const QString ProbeAsPrepared = QStringLiteral("SELECT * FROM Kept WHERE Id >= ? ORDER BY Id");
const QString Insert = QStringLiteral("INSERT INTO Kept (Id, Name) VALUES (:Id, :Name)");

// The statements of the probe's text the storage's attachment holds prepared.
TVariantDynArray ProbeStatements(IStorage &storage)
{
    return SqlColumn(storage,
                     QStringLiteral("SELECT MON$STATEMENT_ID FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = "
                                    "CURRENT_CONNECTION AND MON$SQL_TEXT = CAST(:Text AS VARCHAR(200)) "
                                    "ORDER BY MON$STATEMENT_ID"),
                     {ProbeAsPrepared});
}

QStringList ProbeRows(IStorage &storage)
{
    return SqlRows(storage, Probe, {2});
}

// Where the databases are: a file of the embedded engine, or a database of a
// server this test started on 127.0.0.1.
class KeptStatements : public ::testing::TestWithParam<bool>
{
protected:
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    bool OnServer() const { return GetParam(); }

    // A new database of its own name; empty when it cannot be had.
    QString NewDatabase(const QString &name)
    {
        if (!OnServer()) {
            m_embedded.push_back(std::make_unique<TTestDatabase>());
            m_embedded.back()->Storage->Disconnect();
            return m_embedded.back()->Path;
        }
        if (!s_server) {
            s_server = new TTestFirebirdServer;
            const QString started = s_server->Start();
            EXPECT_TRUE(started.isEmpty()) << qPrintable(started);
            if (!started.isEmpty())
                return {};
        }
        QString path;
        static int made = 0;
        const QString created = s_server->CreateDatabase(QStringLiteral("%1-%2.fdb").arg(name).arg(++made), path);
        EXPECT_TRUE(created.isEmpty()) << qPrintable(created);
        return created.isEmpty() ? path : QString();
    }

    std::shared_ptr<TKernelTestStorage> Connect(const QString &path)
    {
        auto storage = std::make_shared<TKernelTestStorage>();
        Reconnect(*storage, path);
        return storage;
    }
    void Reconnect(IStorage &storage, const QString &path)
    {
        if (OnServer())
            storage.Connect(s_server->ServerName(), path, TTestFirebirdServer::User(), s_server->Password());
        else
            storage.Connect(QString(), path, QString(), QString());
    }

private:
    std::vector<std::unique_ptr<TTestDatabase>> m_embedded;
    static TTestFirebirdServer *s_server;
};
TTestFirebirdServer *KeptStatements::s_server = nullptr;

// What the second run of the probe's text runs.
enum class TRun {
    SameStatement,   // the one the first run prepared
    PreparedAgain,   // a new one, on the same attachment
    OtherAttachment, // a new one, the attachment being another
};

struct TBetween
{
    IStorage &Storage; // the probe's
    QString Path;      // its database
    std::function<std::shared_ptr<TKernelTestStorage>(const QString &)> Connect;
    std::function<void(IStorage &, const QString &)> Reconnect;
    std::function<QString(const QString &)> NewDatabase;
};

TEST_P(KeptStatements, AKeptStatementGivesTheRightRowsWhateverHappensBetweenTwoRuns)
{
    const struct {
        const char *Name;
        std::function<void(TBetween &)> Between;
        QStringList Rows; // of the second run
        TRun Run;
    } cases[] = {
        {"a transaction of the caller's, committed",
         [](TBetween &b) {
             b.Storage.StartTransaction();
             ExecSql(b.Storage, Insert, {4, QStringLiteral("четвёртая строка, в транзакции")});
             // Run inside the caller's transaction, it sees the transaction's own row.
             EXPECT_EQ(ProbeRows(b.Storage), QStringList({QStringLiteral("2|вторая строка таблицы"),
                                                          QStringLiteral("3|третья строка таблицы"),
                                                          QStringLiteral("4|четвёртая строка, в транзакции")}));
             b.Storage.Commit();
         },
         {QStringLiteral("2|вторая строка таблицы"), QStringLiteral("3|третья строка таблицы"),
          QStringLiteral("4|четвёртая строка, в транзакции")},
         TRun::SameStatement},
        {"a transaction of the caller's, rolled back",
         [](TBetween &b) {
             b.Storage.StartTransaction();
             ExecSql(b.Storage, Insert, {5, QStringLiteral("пятая строка, откатится")});
             EXPECT_EQ(ProbeRows(b.Storage).size(), 3);
             b.Storage.Rollback();
         },
         {QStringLiteral("2|вторая строка таблицы"), QStringLiteral("3|третья строка таблицы")}, TRun::SameStatement},
        {"the same text failing while its values are bound",
         [](TBetween &b) {
             EXPECT_NE(RaisedMessage([&] { SqlRows(b.Storage, Probe, {QStringLiteral("не число")}); }), QString());
         },
         {QStringLiteral("2|вторая строка таблицы"), QStringLiteral("3|третья строка таблицы")}, TRun::PreparedAgain},
        {"an insert refused by the engine, then one that leaves a value unset",
         [](TBetween &b) {
             EXPECT_NE(RaisedMessage([&] { ExecSql(b.Storage, Insert, {1, QStringLiteral("повтор первой строки")}); }),
                       QString());
             // Too long for any column: refused while binding, after the Id.
             EXPECT_NE(RaisedMessage([&] { ExecSql(b.Storage, Insert, {6, QString(40000, QLatin1Char('x'))}); }),
                       QString());
             IQueryPtr q = b.Storage.CreateQuery(Insert);
             q->SetParamValueByName(QStringLiteral("Id"), 6);
             q->Execute();
         },
         {QStringLiteral("2|вторая строка таблицы"), QStringLiteral("3|третья строка таблицы"),
          QStringLiteral("6|<null>")},
         TRun::SameStatement},
        {"an update step adding a column and filling it",
         [](TBetween &b) {
             b.Storage.StartTransaction();
             ExecSql(b.Storage, QStringLiteral("ALTER TABLE Kept ADD Note VARCHAR(40)"));
             b.Storage.Commit();
             b.Storage.StartTransaction();
             ExecSql(b.Storage, QStringLiteral("UPDATE Kept SET Note = 'заметка к строке ' || Id"));
             b.Storage.Commit();
         },
         {QStringLiteral("2|вторая строка таблицы|заметка к строке 2"),
          QStringLiteral("3|третья строка таблицы|заметка к строке 3")},
         TRun::PreparedAgain},
        {"an update step dropping a column the statement reads",
         [](TBetween &b) {
             b.Storage.StartTransaction();
             ExecSql(b.Storage, QStringLiteral("ALTER TABLE Kept DROP Name"));
             b.Storage.Commit();
         },
         {QStringLiteral("2"), QStringLiteral("3")}, TRun::PreparedAgain},
        {"a reconnect", [](TBetween &b) {
             b.Storage.Disconnect();
             b.Reconnect(b.Storage, b.Path);
         },
         {QStringLiteral("2|вторая строка таблицы"), QStringLiteral("3|третья строка таблицы")},
         TRun::OtherAttachment},
        {"a connection lost, told, and made again by the next query",
         [](TBetween &b) {
             const qint64 lost = SqlColumn(b.Storage, QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"))
                                     .value(0)
                                     .AsInt64();
             auto other = b.Connect(b.Path);
             ExecSql(*other, QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :Id"), {lost});
             const QString message = RaisedMessage([&] { ProbeRows(b.Storage); });
             EXPECT_TRUE(message.contains(QStringLiteral("Программа соединится с"))) << qPrintable(message);
             EXPECT_EQ(dynamic_cast<TCustomIBStorage &>(b.Storage).KeptStatements().Count(), 0)
                 << "nothing kept of the lost connection";
         },
         {QStringLiteral("2|вторая строка таблицы"), QStringLiteral("3|третья строка таблицы")},
         TRun::OtherAttachment},
        {"the storage moving to another database",
         [](TBetween &b) {
             const QString other = b.NewDatabase(QStringLiteral("other"));
             ASSERT_FALSE(other.isEmpty());
             auto s = b.Connect(other);
             ExecSql(*s, QStringLiteral("CREATE TABLE Kept (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(40))"));
             ExecSql(*s, Insert, {2, QStringLiteral("строка другой базы данных")});
             s->Disconnect();
             b.Storage.Disconnect();
             b.Reconnect(b.Storage, other);
         },
         {QStringLiteral("2|строка другой базы данных")}, TRun::OtherAttachment},
        {"a second connection writing and reading the same text",
         [](TBetween &b) {
             auto other = b.Connect(b.Path);
             ExecSql(*other, Insert, {7, QStringLiteral("седьмая строка, другое соединение")});
             EXPECT_EQ(ProbeRows(*other).size(), 3);
             EXPECT_EQ(ProbeStatements(*other).size(), 1) << "its own statement, kept on its own attachment";
             EXPECT_EQ(ProbeRows(b.Storage).size(), 3);
             EXPECT_EQ(ProbeRows(*other).size(), 3);
         },
         {QStringLiteral("2|вторая строка таблицы"), QStringLiteral("3|третья строка таблицы"),
          QStringLiteral("7|седьмая строка, другое соединение")},
         TRun::SameStatement},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = NewDatabase(QStringLiteral("kept"));
        ASSERT_FALSE(path.isEmpty());
        auto storage = Connect(path);
        ExecSql(*storage, QStringLiteral("CREATE TABLE Kept (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(40))"));
        for (const auto &[id, name] : {std::pair(1, "первая строка таблицы"), std::pair(2, "вторая строка таблицы"),
                                       std::pair(3, "третья строка таблицы")})
            ExecSql(*storage, Insert, {id, QString::fromUtf8(name)});

        ASSERT_EQ(ProbeRows(*storage),
                  QStringList({QStringLiteral("2|вторая строка таблицы"), QStringLiteral("3|третья строка таблицы")}));
        const TVariantDynArray first = ProbeStatements(*storage);
        ASSERT_EQ(first.size(), 1) << "the probe's statement stays prepared after its query";
        const qint64 attachment =
            SqlColumn(*storage, QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).value(0).AsInt64();

        TBetween between{*storage, path, [this](const QString &p) { return Connect(p); },
                         [this](IStorage &s, const QString &p) { Reconnect(s, p); },
                         [this](const QString &n) { return NewDatabase(n); }};
        // A case that raises fails alone: the next ones still run.
        const QString raised = RaisedMessage([&] {
            c.Between(between);
            EXPECT_EQ(ProbeRows(*storage), c.Rows);
        });
        if (!raised.isEmpty()) {
            ADD_FAILURE() << qPrintable(raised);
            continue;
        }
        const TVariantDynArray second = ProbeStatements(*storage);
        ASSERT_EQ(second.size(), 1) << "one statement of the text, kept";
        const qint64 nowAttached =
            SqlColumn(*storage, QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")).value(0).AsInt64();
        EXPECT_EQ(nowAttached != attachment, c.Run == TRun::OtherAttachment);
        if (c.Run == TRun::SameStatement) {
            EXPECT_EQ(second.at(0).AsInt64(), first.at(0).AsInt64());
        } else if (c.Run == TRun::PreparedAgain) {
            EXPECT_NE(second.at(0).AsInt64(), first.at(0).AsInt64());
        }
        storage->Disconnect();
    }
}

INSTANTIATE_TEST_SUITE_P(EmbeddedAndServer, KeptStatements, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? std::string("Server") : std::string("Embedded");
                         });

// The kept statements are bounded: four of one text (queries of a text that
// run side by side each prepare one) and 128 in all, the one given back
// longest ago going first. What is let go the engine frees: its monitoring
// tables show the statements the attachment still holds.
TEST(KeptStatementsLimits, FourOfATextAndAHundredTwentyEightInAllTheLeastRecentlyUsedGoingFirst)
{
    TTestDatabase db;
    TCustomIBStorage &storage = *db.Storage;
    db.Exec(QStringLiteral("CREATE TABLE Kept (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(40))"));
    db.Exec(Insert, {2, QStringLiteral("вторая строка таблицы")});
    // The statements the attachment holds whose text has the mark.
    const auto held = [&](const QString &mark) {
        QStringList texts;
        for (const TVariant &t : SqlColumn(storage,
                                           QStringLiteral("SELECT MON$SQL_TEXT FROM MON$STATEMENTS WHERE "
                                                          "MON$ATTACHMENT_ID = CURRENT_CONNECTION AND MON$SQL_TEXT "
                                                          "CONTAINING :Mark ORDER BY MON$STATEMENT_ID"),
                                           {mark}))
            texts << t.AsString();
        return texts;
    };

    // Six queries of the probe's text at once: six statements, four kept after.
    storage.ClearMetaDataCache();
    {
        std::vector<IQueryPtr> side;
        for (int i = 0; i < 6; ++i) {
            side.push_back(storage.CreateQuery(Probe));
            side.back()->SetParamValueByName(QStringLiteral("FromId"), 2);
            side.back()->Execute();
        }
        EXPECT_EQ(held(QStringLiteral("FROM Kept WHERE")).size(), 6);
    }
    // Four of the probe's text, and the one of the count of them.
    EXPECT_EQ(storage.KeptStatements().Count(), 5);
    EXPECT_EQ(held(QStringLiteral("FROM Kept WHERE")).size(), 4);

    // 130 texts, one after another: the first two go.
    storage.ClearMetaDataCache();
    const auto text = [](int n) {
        return QStringLiteral("SELECT %1 AS LIMIT_CASE_%2 FROM RDB$DATABASE").arg(n).arg(n, 3, 10, QLatin1Char('0'));
    };
    const auto run = [&](int n) { EXPECT_EQ(SqlColumn(storage, text(n)).value(0).AsInt64(), n); };
    for (int n = 1; n <= 130; ++n)
        run(n);
    EXPECT_EQ(storage.KeptStatements().Count(), 128);
    // Text 3, used again, is now the latest; 131 pushes out the oldest, 4.
    run(3);
    run(131);
    EXPECT_EQ(storage.KeptStatements().Count(), 128);
    // The count's own statement, new, pushes out 5 only when its query ends.
    QStringList expected;
    for (int n = 5; n <= 131; ++n)
        if (n != 3)
            expected << text(n);
    expected.insert(0, text(3));
    QStringList found = held(QStringLiteral("LIMIT") + QStringLiteral("_CASE_"));
    found.sort();
    expected.sort();
    EXPECT_EQ(found, expected);
    EXPECT_EQ(storage.KeptStatements().Count(), 128);
}

} // namespace
