// Connections to a Firebird server over TCP: a server that would take the
// password and the data in the clear (no wire encryption, the legacy login) is
// refused with a message saying why; one that encrypts and takes Srp is used.
// A connection lost to a restarted or killed server is told in the user's
// words and made again at the next action, and a list whose reading it cut
// says so and reads on; a login without rights on the database is told by its
// name. The servers are children of this test process on 127.0.0.1.
#include "FirebirdTestDb.h"
#include "RaisedMessage.h"
#include "TestFirebirdServer.h"
#include "UKStoredObject.h"

namespace {

// A row of the table Book of these tests.
class TServerBook : public TStoredObject
{
    K_STORED_RECORD(TServerBook, TStoredObject)
public:
    QString Name;
    static void Published(TPublisher<TServerBook> &p) { p.Field("Name", &TServerBook::Name); }
    static QString GetTableName() { return QStringLiteral("Book"); }
};

// The connection events a storage's listeners hear, in order.
class TConnectionEvents : public TBasicStorageHandler
{
public:
    void BeforeConnect(IStorage &) override { Heard << QStringLiteral("BeforeConnect"); }
    void AfterConnect(IStorage &) override { Heard << QStringLiteral("AfterConnect"); }
    void BeforeDisconnect(IStorage &) override { Heard << QStringLiteral("BeforeDisconnect"); }
    void AfterDisconnect(IStorage &) override { Heard << QStringLiteral("AfterDisconnect"); }
    QStringList Heard;
};

TEST(StorageServerSecurity, AServerWithoutWireEncryptionOrSrpIsRefused)
{
    using TWireCrypt = TTestFirebirdServer::TWireCrypt;
    const QString clear = QStringLiteral(
        "Сервер баз данных \"%1\" не поддерживает шифрование соединения и защищенный вход (Srp). "
        "Соединение с ним отклонено, чтобы пароль и данные не передавались по сети открыто.");
    // The log named where Debian's server writes it too.
    const QString loginRefused = QStringLiteral(
        "Сервер баз данных \"%1\" отклонил вход. Программа входит только защищенным способом (Srp) и с шифрованием "
        "соединения; возможно, сервер их не поддерживает (причину он записывает в свой журнал: firebird.log в папке "
        "сервера, в Debian /var/log/firebird/firebird3.0.log).");
    const struct {
        const char *Name;
        TWireCrypt WireCrypt;
        bool Srp;
        QString Refusal; // empty: used
    } cases[] = {
        {"neither: wire in the clear, legacy login", TWireCrypt::Disabled, false, clear},
        {"Srp without wire encryption", TWireCrypt::Disabled, true, clear},
        // The server offers encryption, but its legacy login gives no key for it.
        {"legacy login only, wire encryption enabled", TWireCrypt::Enabled, false, loginRefused},
        {"wire encryption required and Srp", TWireCrypt::Required, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TTestFirebirdServer server;
        server.SetOffered(c.WireCrypt, c.Srp);
        const QString started = server.Start();
        ASSERT_TRUE(started.isEmpty()) << qPrintable(started);
        QString path;
        // The server's own tools take what it offers.
        const QString created = server.CreateDatabase(QStringLiteral("weak.fdb"), path);
        ASSERT_TRUE(created.isEmpty()) << qPrintable(created);

        auto storage = std::make_shared<TKernelTestStorage>();
        const QString message = RaisedMessage(
            [&] { storage->Connect(server.ServerName(), path, TTestFirebirdServer::User(), server.Password()); });
        if (!c.Refusal.isEmpty()) {
            EXPECT_TRUE(message.startsWith(c.Refusal.arg(server.ServerName()))) << qPrintable(message);
            EXPECT_FALSE(message.contains(server.Password()));
        } else {
            EXPECT_EQ(message, QString());
            EXPECT_EQ(SqlColumn(*storage, QStringLiteral("SELECT 1 FROM RDB$DATABASE")).value(0).AsInt64(), 1);
            storage->Disconnect();
        }
    }
}

// One server for the tests of a connection's life, each on a database of its own.
class StorageServerConnection : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<TTestFirebirdServer>();
        s_error = s_server->Start();
    }
    static void TearDownTestSuite() { s_server.reset(); }
    void SetUp() override { ASSERT_TRUE(s_error.isEmpty()) << qPrintable(s_error); }

    // A new database whose owner, SYSDBA, made the table; its path on the server.
    static QString NewDatabase(const QString &name, const QString &tableDdl)
    {
        QString path;
        const QString created = s_server->CreateDatabase(name, path);
        EXPECT_TRUE(created.isEmpty()) << qPrintable(created);
        const auto owner = Connect(path);
        ExecSql(*owner, tableDdl);
        owner->Disconnect();
        return path;
    }
    static std::shared_ptr<TKernelTestStorage> Connect(const QString &path, const QString &user = QString(),
                                                       const QString &password = QString())
    {
        auto storage = std::make_shared<TKernelTestStorage>();
        storage->Connect(s_server->ServerName(), path, user.isEmpty() ? TTestFirebirdServer::User() : user,
                         user.isEmpty() ? s_server->Password() : password);
        return storage;
    }

    static inline std::unique_ptr<TTestFirebirdServer> s_server;
    static inline QString s_error;
};

// A statement of a list that stays open, reading its rows as they are shown.
IQueryPtr OpenList(IStorage &storage)
{
    IQueryPtr q = storage.CreateQuery(QStringLiteral("SELECT Id, Name FROM Book ORDER BY Id"));
    dynamic_cast<IFetchOnDemand &>(*q).SetFetchOnDemand(true);
    q->Execute();
    EXPECT_TRUE(q->Next());
    return q;
}

// What a save does: its statements in a transaction of its own, rolled back when one fails.
void Save(IStorage &storage, int id, const QString &name)
{
    storage.StartTransaction();
    try {
        ExecSql(storage, QStringLiteral("INSERT INTO Book (Id, Name) VALUES (:Id, :Name)"), {id, name});
        ExecSql(storage, QStringLiteral("UPDATE Book SET Name = Name WHERE Id = :Id"), {id});
        storage.Commit();
    } catch (...) {
        storage.Rollback();
        throw;
    }
}

TEST_F(StorageServerConnection, ALostConnectionIsToldAndMadeAgainAtTheNextAction)
{
    TTestFirebirdServer &server = *s_server;
    const QString path = NewDatabase(QStringLiteral("lost.fdb"),
                                     QStringLiteral("CREATE TABLE Book (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(60))"));
    const auto storage = Connect(path);
    const QString lost = QStringLiteral("Соединение с сервером баз данных \"%1\" потеряно: сервер перезапущен или "
                                        "остановлен, или прервалась связь с ним. Программа соединится с ним снова "
                                        "при следующем действии: повторите то, что не удалось.\r\n")
                             .arg(server.ServerName());
    const QStringList names = {QStringLiteral("Сбережения семьи Кузнецовых на отпуск"),
                               QStringLiteral("Расходы на ремонт квартиры в марте"),
                               QStringLiteral("Подарки родственникам к Новому году")};
    Save(*storage, 1, names[0]);
    const auto events = std::make_shared<TConnectionEvents>();
    storage->GetHandlers()->Add(events);
    const struct {
        const char *Name;
        bool Kill;
    } cases[] = {{"the server restarted", false}, {"the server killed and started again", true}};
    int id = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ++id;
        const IQueryPtr list = OpenList(*storage);
        ASSERT_GT(storage->KeptStatements().Count(), 0);
        const QString restarted = server.Restart(c.Kill);
        ASSERT_TRUE(restarted.isEmpty()) << qPrintable(restarted);

        // The save fails once, told in the user's words, the engine's after them.
        const QString message = RaisedMessage([&] { Save(*storage, id, names[id - 1]); });
        EXPECT_TRUE(message.startsWith(lost)) << qPrintable(message);
        EXPECT_EQ(storage->GetTransactionLevel(), 0);
        EXPECT_EQ(storage->KeptStatements().Count(), 0) << "the lost connection's statements are dropped";
        // The same save, repeated, goes through on a new connection, made as
        // Connect makes one, once the listeners heard that the lost one ended.
        EXPECT_EQ(events->Heard, QStringList());
        EXPECT_EQ(RaisedMessage([&] { Save(*storage, id, names[id - 1]); }), QString());
        EXPECT_EQ(events->Heard, QStringList({QStringLiteral("AfterDisconnect"), QStringLiteral("BeforeConnect"),
                                              QStringLiteral("AfterConnect")}));
        events->Heard.clear();
        // The list opened before is read again.
        list->Execute();
        int rows = 0;
        while (list->Next())
            ++rows;
        EXPECT_EQ(rows, id);
    }
    // Each save once: nothing doubled, nothing lost.
    const auto other = Connect(path);
    EXPECT_EQ(SqlRows(*other, QStringLiteral("SELECT Id, Name FROM Book ORDER BY Id")),
              QStringList({QStringLiteral("1|") + names[0], QStringLiteral("2|") + names[1],
                           QStringLiteral("3|") + names[2]}));
    other->Disconnect();
    storage->Disconnect();
}

// A list that reads its rows page by page while another action meets a lost
// connection, which takes every open cursor with it: the next page tells of
// the loss instead of ending the list there, and the page after it reads on,
// every row once.
TEST_F(StorageServerConnection, AListCutByAnotherActionsLostConnectionSaysSoAndReadsOn)
{
    TTestFirebirdServer &server = *s_server;
    const QString path = NewDatabase(QStringLiteral("cut.fdb"),
                                     QStringLiteral("CREATE TABLE Book (Id INTEGER NOT NULL PRIMARY KEY, Name VARCHAR(60))"));
    const auto storage = Connect(path);
    storage->StartTransaction();
    for (int id = 1; id <= 500; ++id)
        ExecSql(*storage, QStringLiteral("INSERT INTO Book (Id, Name) VALUES (:Id, :Name)"),
                {id, QStringLiteral("Книга домашней библиотеки номер %1").arg(id)});
    storage->Commit();
    const QString lost = QStringLiteral("Соединение с сервером баз данных \"%1\" потеряно").arg(server.ServerName());

    auto list = TStoredRecordCollection::CreateInStorage<TStoredCollection>(storage, TServerBook::CoatedClass());
    list->SetPageSize(50);
    list->LoadWhere(QStringLiteral("Id"), QString());
    ASSERT_TRUE(list->HasItem(49));
    ASSERT_EQ(list->LoadedCount(), 50);

    const QString restarted = server.Restart();
    ASSERT_TRUE(restarted.isEmpty()) << qPrintable(restarted);
    const QString other = RaisedMessage([&] { ExecSql(*storage, QStringLiteral("UPDATE Book SET Name = Name WHERE Id = 1")); });
    EXPECT_TRUE(other.startsWith(lost)) << qPrintable(other);

    const QString cut = RaisedMessage([&] { list->HasItem(50); });
    EXPECT_TRUE(cut.startsWith(lost)) << qPrintable(cut);
    QList<qint64> ids;
    for (int i = 0; list->HasItem(i); ++i)
        ids << list->GetObject(i)->Id();
    QList<qint64> expected;
    for (int id = 1; id <= 500; ++id)
        expected << id;
    EXPECT_EQ(ids, expected);
    list.reset();
    storage->Disconnect();
}

TEST_F(StorageServerConnection, ALoginWithoutRightsIsToldByName)
{
    const TTestFirebirdServer &server = *s_server;
    const QString path = NewDatabase(QStringLiteral("rights.fdb"),
                                     QStringLiteral("CREATE TABLE DBInfo (Id INTEGER NOT NULL PRIMARY KEY, Version VARCHAR(20))"));
    const QString user = QStringLiteral("Anna_Kuznetsova");
    const QString added = server.AddUser(path, user, QStringLiteral("Pw-for-anna-1984"));
    ASSERT_TRUE(added.isEmpty()) << qPrintable(added);
    const auto storage = Connect(path, user, QStringLiteral("Pw-for-anna-1984"));
    const struct {
        const char *Sql;
        QString Expected;
    } cases[] = {
        {"SELECT Version FROM DBInfo",
         QStringLiteral("Пользователю \"%1\" сервера баз данных \"%2\" не разрешено читать эту базу данных")},
        {"UPDATE DBInfo SET Version = '3.1'",
         QStringLiteral("Пользователю \"%1\" сервера баз данных \"%2\" не разрешено изменять эту базу данных")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Sql);
        const QString message = RaisedMessage([&] { ExecSql(*storage, QString::fromLatin1(c.Sql)); });
        EXPECT_TRUE(message.startsWith(c.Expected.arg(user, server.ServerName()))) << qPrintable(message);
    }
    storage->Disconnect();
}

} // namespace
