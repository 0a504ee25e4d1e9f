// The program's storage against a real Firebird server over TCP, as a
// household shares one database from several computers: the server is a child
// of this test process on 127.0.0.1 and the template is restored into it.
#include "FinanceTestEnv.h"
#include "LoseAtCommit.h"
#include "../../editors/EditorTestSupport.h"
#include "../../editors/MdiTestHost.h"
#include "UKList.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UVLCorrectAccountBalance.h"
#include "UVLDM.h"
#include "UVLExpenseCard.h"
#include "UVLIncomeCard.h"
#include "UVLMoneyExchangeCard.h"
#include "UVLMoneyTransferCard.h"
#include "UVLExpenseDefaultSettings.h"
#include "UDBDateEdit.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKDBGrid.h"
#include "UVLOrganization.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QPointer>
#include <QToolButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <functional>
#include <tuple>
#include "DBUpdateStepVersions.h"
#include "RaisedMessage.h"
#include "TestFirebirdServer.h"
#include "TestQueries.h"
#include "TestTcpRelay.h"
#include "UKAppException.h"
#include "UKDefaultSettingsManager.h"
#include "UKObjectAsIni.h"
#include "UKStorageException.h"
#include "UVLCommodity.h"
#include "UVLDBInfo.h"
#include "UVLDBUpdate.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "UVLIBStorage.h"
#include "UVLMoneyExchange.h"
#include "UVLMoneyTransfer.h"
#include "UVLMoneyType.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

class ServerStorage : public ::testing::Test
{
protected:
    // One server and one restored template per test program; it stops with the
    // suite, and with the process whatever way that ends.
    static void SetUpTestSuite()
    {
        Server = new TTestFirebirdServer;
        StartError = Server->Start();
        if (StartError.isEmpty())
            StartError = Server->RestoreDatabase(QStringLiteral(VELMORA_TEMPLATE_FBK), QStringLiteral("vl.fdb"),
                                                 DatabasePath);
        WireRegistryOnce();
    }
    static void TearDownTestSuite()
    {
        delete Server;
        Server = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(StartError.isEmpty()) << qPrintable(StartError);
        ASSERT_TRUE(Dir.isValid());
        // The [DB] section as a household writes it for a server.
        TApplicationIni ini;
        ini.SetFileName(IniFile());
        ini.DB->SetAttrValue(QStringLiteral("ServerName"), Server->ServerName());
        ini.DB->SetAttrValue(QStringLiteral("DatabaseName"), DatabasePath);
        ini.DB->SetAttrValue(QStringLiteral("UserName"), TTestFirebirdServer::User());
        ini.DB->SetAttrValue(QStringLiteral("Password"), Server->Password());
        ini.Save();
        Storage = Connect();
        SetDefaultStorage(Storage);
    }

    void TearDown() override
    {
        // Documents load the user's defaults through this test's connection.
        FreeDefaultSettingsManager();
        SetDefaultStorage(nullptr);
        Storage.reset();
    }

    QString IniFile() const { return Dir.filePath(QStringLiteral("Velmora.ini")); }

    // A client connected with the values of the INI file.
    std::shared_ptr<TIBStorage> Connect() const
    {
        TApplicationIni ini;
        ini.SetFileName(IniFile());
        EXPECT_TRUE(ini.Load());
        auto storage = std::make_shared<TIBStorage>();
        ini.DB->Connect(*storage);
        return storage;
    }

    // A saved account in a new money type; its id.
    static TId NewAccount(const QString &name, const QString &moneyType)
    {
        TAccount account;
        account.SetAttrValue("Name", name);
        account.SetAttrValue("MoneyType", NewNamed<TMoneyType>(moneyType));
        account.Save();
        return account.Id();
    }

    // The account's expense of the day with one line.
    static void FillExpense(TExpense &e, TId account, TDateTime day, TId comm, double qty, double price)
    {
        e.SetAttrValue("Account", account);
        e.SetAttrValue("TransferDate", day);
        auto *line = static_cast<TEarnSpendItem *>(e.Items->Add());
        line->SetAttrValue("Comm", comm);
        line->SetAttrValue("Qty", qty);
        line->SetAttrValue("Price", price);
    }

    TVariant Cell(IStorage &storage, const QString &sql, const TVariantDynArray &params = {})
    {
        const TVariantDynArray c = SqlColumn(storage, sql, params);
        return c.isEmpty() ? TVariant::Null() : c.first();
    }

    static TTestFirebirdServer *Server;
    static QString StartError;
    static QString DatabasePath;
    QTemporaryDir Dir;
    std::shared_ptr<TIBStorage> Storage;
};

TTestFirebirdServer *ServerStorage::Server = nullptr;
QString ServerStorage::StartError;
QString ServerStorage::DatabasePath;

TEST_F(ServerStorage, ConnectsWithTheIniValuesOverAnEncryptedLoopbackConnection)
{
    TApplicationIni ini;
    ini.SetFileName(IniFile());
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.DB->GetDatabasePath(), DatabasePath); // a path on the server, passed as written
    // The file holds the password, so only its owner may read it.
    const QFileDevice::Permissions groupOrOther(0x0077);
    EXPECT_EQ(QFile::permissions(IniFile()) & groupOrOther, QFileDevice::Permissions());

    const TVariantDynArray who = SqlColumn(*Storage, "SELECT CURRENT_USER FROM RDB$DATABASE UNION ALL "
                                                     "SELECT RDB$GET_CONTEXT('SYSTEM', 'WIRE_ENCRYPTED') "
                                                     "FROM RDB$DATABASE UNION ALL "
                                                     "SELECT RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') "
                                                     "FROM RDB$DATABASE UNION ALL "
                                                     "SELECT RDB$GET_CONTEXT('SYSTEM', 'CLIENT_ADDRESS') "
                                                     "FROM RDB$DATABASE");
    ASSERT_EQ(who.size(), 4);
    EXPECT_EQ(who.at(0).AsString(), QStringLiteral("SYSDBA"));
    EXPECT_EQ(who.at(1).AsString(), QStringLiteral("TRUE"));
    EXPECT_EQ(who.at(2).AsString(), QStringLiteral("TCPv4"));
    EXPECT_TRUE(who.at(3).AsString().startsWith(QStringLiteral("127.0.0.1/"))) << qPrintable(who.at(3).AsString());
    // the restored template is there
    EXPECT_EQ(Cell(*Storage, "SELECT COUNT(*) FROM DBInfo").AsInteger(), 1);
}

TEST_F(ServerStorage, ValuesRoundTripWithIdsFromTheServersSequence)
{
    const TId first = Storage->NewId("Account");
    const TId rub = NewNamed<TMoneyType>(QStringLiteral("Рубль сервера"));
    EXPECT_GT(rub, first);
    TAccount a;
    a.SetAttrValue("Name", QStringLiteral("Кошелёк «общий»"));
    a.SetAttrValue("MoneyType", rub);
    a.SetAttrValue("Notes", QStringLiteral("Заметка №1"));
    a.SetAttrValue("TotalInvalidDate", EncodeDate(2026, 3, 5));
    a.Save();

    // Another client sees the committed row, texts and dates unchanged.
    auto other = Connect();
    const TVariantDynArray row = [&] {
        IQueryPtr q = other->CreateQuery("SELECT Name, Name_Mir, MoneyType, Notes, TotalInvalidDate, Balance "
                                         "FROM Account WHERE Id = :Id");
        q->SetParamValueByName("Id", a.Id());
        q->Execute();
        TVariantDynArray r;
        if (q->Next())
            for (int i = 0; i < 6; ++i)
                r << q->GetValue(i);
        return r;
    }();
    ASSERT_EQ(row.size(), 6);
    EXPECT_EQ(row.at(0).AsString(), QStringLiteral("Кошелёк «общий»"));
    EXPECT_EQ(row.at(1).AsString(), QStringLiteral("КОШЕЛЁК «ОБЩИЙ»"));
    EXPECT_EQ(row.at(2).AsInt64(), rub);
    EXPECT_EQ(row.at(3).AsString(), QStringLiteral("Заметка №1"));
    EXPECT_EQ(FormatDateTime(u"yyyy-mm-dd", row.at(4).AsDateTime()), QStringLiteral("2026-03-05"));
    // A new account starts at a balance of 0,00, not an unknown one.
    ASSERT_FALSE(row.at(5).IsNull());
    EXPECT_EQ(row.at(5).AsDouble(), 0.0);

    // Table descriptions come from the server's system tables.
    IMetaDataPtr md = Storage->GetMetaData("account");
    EXPECT_TRUE(md->FieldInfo("NAME").Required);
    EXPECT_EQ(md->FieldInfo("NAME").Size, 64);
    EXPECT_EQ(md->FieldInfo("MONEYTYPE").ReferenceTable, QStringLiteral("MONEYTYPE"));
    EXPECT_EQ(md->FieldInfo("BALANCE").FieldType, atFloat);
}

TEST_F(ServerStorage, ConstraintErrorsBecomeStorageExceptionsByStatusCode)
{
    ExecSql(*Storage, "INSERT INTO MoneyType (Id, Name, Name_Mir) VALUES (-10, 'Т', 'Т')");
    ExecSql(*Storage, "INSERT INTO Account (Id, Name, Name_Mir, MoneyType) VALUES (-10, 'Счёт', 'СЧЁТ', -10)");
    const struct
    {
        const char *Sql;
        const char *Message;
    } cases[] = {
        {"INSERT INTO Account (Id, Name_Mir) VALUES (-11, 'Б')", "Требуется ввести значение поля \"NAME\""},
        {"INSERT INTO Account (Id, Name, Name_Mir) VALUES (-12, 'Б', 'СЧЁТ')",
         "\"ACCOUNT\" с таким же значением поля \"NAME_MIR\" уже существует"},
        {"INSERT INTO Account (Id, Name, MoneyType) VALUES (-13, 'Г', -99)",
         "Поле \"MONEYTYPE\" объекта \"ACCOUNT\" не может ссылаться на несуществующий объект \"MONEYTYPE\""},
        {"DELETE FROM MoneyType WHERE Id = -10",
         "Нельзя удалить объект \"MONEYTYPE\", т.к. на него ссылаются \"ACCOUNT\" (поле \"MONEYTYPE\")"},
    };
    for (const auto &c : cases) {
        try {
            ExecSql(*Storage, QString::fromUtf8(c.Sql));
            ADD_FAILURE() << c.Sql;
        } catch (const ERepository &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.Message)) << c.Sql;
        }
        EXPECT_EQ(Storage->GetTransactionLevel(), 0) << c.Sql;
    }
    EXPECT_EQ(Cell(*Storage, "SELECT COUNT(*) FROM Account WHERE Id < 0").AsInteger(), 1);
}

TEST_F(ServerStorage, TwoClientsOnOneExpenseLoseNothingOfTheFirstSave)
{
    const TId account = NewAccount(QStringLiteral("Общий кошелёк"), QStringLiteral("Рубль двоих"));
    const TId bread = NewNamed<TCommodity>(QStringLiteral("Хлеб двоих"));
    TId id = 0;
    {
        TExpense e;
        FillExpense(e, account, EncodeDate(2026, 3, 10), bread, 2.0, 10.0);
        e.Save();
        id = e.Id();
    }
    auto open = [&](const std::shared_ptr<TIBStorage> &storage) {
        auto e = TStoredRecord::CreateInStorage<TExpense>(storage);
        e->LoadById(id);
        e->Items->LoadAll();
        return e;
    };
    // Both computers open the expense.
    auto second = Connect();
    auto mine = open(Storage);
    auto theirs = open(second);

    mine->Items->GetContentItem(0)->SetAttrValue("Price", 12.0);
    mine->Save();

    theirs->Items->GetContentItem(0)->SetAttrValue("Qty", 5.0);
    try {
        theirs->Save();
        ADD_FAILURE() << "the second save overwrote the first";
    } catch (const EKernel &e) {
        EXPECT_EQ(e.Message(), ObjVersionChangedText());
    }
    EXPECT_EQ(second->GetTransactionLevel(), 0);

    // Whoever reads now sees the first save whole: the line, the total and the balance.
    for (const auto &storage : {Storage, second, Connect()}) {
        auto e = open(storage);
        EXPECT_DOUBLE_EQ(e->Items->GetContentItem(0)->GetAttrValue("Qty").AsDouble(), 2.0);
        EXPECT_DOUBLE_EQ(e->Items->GetContentItem(0)->GetAttrValue("Price").AsDouble(), 12.0);
        EXPECT_DOUBLE_EQ(e->Total().ToDouble(), 24.0);
        EXPECT_DOUBLE_EQ(Cell(*storage, "SELECT Balance FROM Account WHERE Id = ?", {account}).AsDouble(), -24.0);
    }

    // The second computer opens the expense again and its change then goes through.
    theirs = open(second);
    theirs->Items->GetContentItem(0)->SetAttrValue("Qty", 5.0);
    theirs->Save();
    EXPECT_DOUBLE_EQ(open(Storage)->Total().ToDouble(), 60.0);
    EXPECT_DOUBLE_EQ(Cell(*Storage, "SELECT Balance FROM Account WHERE Id = ?", {account}).AsDouble(), -60.0);
}

TEST_F(ServerStorage, WrongPasswordAndUnreachableServerFailClearlyAndSoon)
{
    const QString wrong = QStringLiteral("not-") + Server->Password();
    const QString message = RaisedMessage([&] {
        TIBStorage s;
        s.Connect(Server->ServerName(), DatabasePath, TTestFirebirdServer::User(), wrong);
    });
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("Сервер баз данных \"%1\" не принял имя пользователя \"SYSDBA\" или пароль.")
            .arg(Server->ServerName())))
        << qPrintable(message);
    EXPECT_FALSE(message.contains(wrong));
    EXPECT_FALSE(message.contains(Server->Password()));

    // A port where nothing listens, and one that takes the connection but never answers.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    for (const quint16 port : {closedPort, silent.serverPort()}) {
        const QString server = QStringLiteral("127.0.0.1/%1").arg(port);
        QElapsedTimer timer;
        timer.start();
        try {
            TIBStorage s;
            s.SetConnectTimeout(2);
            s.Connect(server, DatabasePath, TTestFirebirdServer::User(), Server->Password());
            ADD_FAILURE() << port;
        } catch (const EFirebirdError &e) {
            EXPECT_TRUE(e.Message().startsWith(
                QStringLiteral("Не удалось соединиться с сервером баз данных \"%1\".").arg(server)))
                << qPrintable(e.Message());
            EXPECT_FALSE(e.Message().contains(Server->Password()));
        }
        EXPECT_LT(timer.elapsed(), 10000) << port;
    }
}

// A household's saves across a restart of the server: the open card keeps what
// it holds, its save is told once in the user's words and goes through when
// repeated, and nothing is saved twice.
TEST_F(ServerStorage, ASaveAfterTheServerRestartedIsToldOnceThenGoesThroughOnce)
{
    const TId account = NewAccount(QStringLiteral("Кошелёк семьи на продукты"), QStringLiteral("Рубль общего кошелька"));
    const TId bread = NewNamed<TCommodity>(QStringLiteral("Хлеб бородинский нарезной"));
    const TId milk = NewNamed<TCommodity>(QStringLiteral("Молоко пастеризованное 3,2%"));
    const QString lost = QStringLiteral("Соединение с сервером баз данных \"%1\" потеряно").arg(Server->ServerName());
    const auto addLine = [](TExpense &e, TId comm, double qty, double price) {
        auto *line = static_cast<TEarnSpendItem *>(e.Items->Add());
        line->SetAttrValue("Comm", comm);
        line->SetAttrValue("Qty", qty);
        line->SetAttrValue("Price", price);
    };

    // A saved expense, changed in its open card while the server restarts.
    TExpense saved;
    saved.SetAttrValue("Account", account);
    saved.SetAttrValue("TransferDate", EncodeDate(2026, 3, 12));
    addLine(saved, bread, 2.0, 1234567.0);
    saved.Save();
    saved.Items->GetContentItem(0)->SetAttrValue("Price", 1500000.0);
    addLine(saved, milk, 3.0, 2000000.0);
    // A new one, never saved yet.
    TExpense fresh;
    fresh.SetAttrValue("Account", account);
    fresh.SetAttrValue("TransferDate", EncodeDate(2026, 3, 13));
    addLine(fresh, milk, 1.0, 3000000.0);

    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "killed" : "restarted");
        TExpense &card = kill ? fresh : saved;
        const QString restarted = Server->Restart(kill);
        ASSERT_TRUE(restarted.isEmpty()) << qPrintable(restarted);
        const QString message = RaisedMessage([&] { card.Save(); });
        EXPECT_TRUE(message.startsWith(lost)) << qPrintable(message);
        EXPECT_EQ(Storage->GetTransactionLevel(), 0);
        EXPECT_EQ(RaisedMessage([&] { card.Save(); }), QString());
    }

    // Whoever reads now finds each expense once with its lines once.
    auto other = Connect();
    EXPECT_EQ(SqlRows(*other,
                      "SELECT E.Id, COUNT(*), SUM(I.Qty * I.Price) FROM Expense E JOIN ExpenseItem I "
                      "ON I.Expense = E.Id WHERE E.Account = ? GROUP BY E.Id ORDER BY E.Id",
                      {account}),
              QStringList({QStringLiteral("%1|2|9000000").arg(saved.Id()), QStringLiteral("%1|1|3000000").arg(fresh.Id())}));
    // 2 x 1 500 000 + 3 x 2 000 000 + 1 x 3 000 000 spent.
    EXPECT_DOUBLE_EQ(Cell(*other, "SELECT Balance FROM Account WHERE Id = ?", {account}).AsDouble(), -12000000.0);
}

// The storage of one computer reaches the server through a relay that loses
// the answers to its commits; what the program tells the person without
// stopping the save is collected.
class LostCommitStorage : public ServerStorage
{
protected:
    void SetUp() override
    {
        ServerStorage::SetUp();
        if (HasFatalFailure())
            return;
        const QString relayed = Relay.Start(Server->Port());
        ASSERT_TRUE(relayed.isEmpty()) << qPrintable(relayed);
        Relayed = std::make_shared<TIBStorage>();
        Relayed->Connect(QStringLiteral("127.0.0.1/%1").arg(Relay.Port()), DatabasePath, TTestFirebirdServer::User(),
                         Server->Password());
        SetDefaultStorage(Relayed);
        Relayed->GetHandlers()->Add(Loser);
        m_previous = SetApplicationExceptionHandler([this](TObject *, std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const Exception &x) {
                Told << x.Message();
            }
        });
        m_handlerSet = true;
    }
    void TearDown() override
    {
        if (m_handlerSet)
            SetApplicationExceptionHandler(m_previous);
        if (Relayed) {
            Relayed->GetHandlers()->Remove(Loser);
            Relayed->Disconnect(); // while the relay is there
        }
        ServerStorage::TearDown();
    }
    QString Lost() const
    {
        return QStringLiteral("Соединение с сервером баз данных \"127.0.0.1/%1\" потеряно").arg(Relay.Port());
    }
    // The account's documents as whoever reads now finds them: id, lines, total of the lines.
    QStringList Documents(TId account)
    {
        auto other = Connect();
        return SqlRows(*other,
                       "SELECT E.Id, COUNT(*), SUM(I.Qty * I.Price) FROM Expense E JOIN ExpenseItem I "
                       "ON I.Expense = E.Id WHERE E.Account = ? GROUP BY E.Id",
                       {account});
    }
    double StoredBalance(TId account)
    {
        auto other = Connect();
        return Cell(*other, "SELECT Balance FROM Account WHERE Id = ?", {account}).AsDouble();
    }

    const QString Kept = QStringLiteral("Соединение с базой данных было потеряно после того, как она получила "
                                        "сохранение. Программа соединилась с ней снова: сохранение выполнено, "
                                        "повторять его не нужно.");
    TTestTcpRelay Relay;
    std::shared_ptr<TIBStorage> Relayed;
    const std::shared_ptr<TLoseAtCommit> Loser = std::make_shared<TLoseAtCommit>(Relay);
    QStringList Told;

private:
    TApplicationExceptionHandler m_previous;
    bool m_handlerSet = false;
};

// A save whose commit reached the server while its answer was lost on the way
// back (a relay between the client and the server drops it and cuts the
// connection): once the connection is made again, now or at the repeated
// save, the save is found in the database, told as kept and never made twice;
// a changed document is not taken for one changed elsewhere.
TEST_F(LostCommitStorage, ASaveWhoseAnswerWasLostIsFoundKeptAndNotMadeTwice)
{
    const TId milk = NewNamed<TCommodity>(QStringLiteral("Молоко топлёное в стеклянной бутылке"));

    const struct {
        const char *Name;
        bool Edited;    // a saved document changed, else a new one
        bool Reachable; // the server is reached again at once, else only at the repeated save
    } cases[] = {
        {"a new expense, the connection made again at once", false, true},
        {"a changed expense, the connection made again at once", true, true},
        {"a new expense, the server reached only at the repeat", false, false},
        {"a changed expense, the server reached only at the repeat", true, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ++n;
        const TId account = NewAccount(QStringLiteral("Кошелёк семьи, случай %1").arg(n),
                                       QStringLiteral("Рубль случая %1").arg(n));
        TExpense card;
        FillExpense(card, account, EncodeDate(2026, 3, 14), milk, 3.0, 1000000.0);
        if (c.Edited) {
            card.Save();
            card.Items->GetContentItem(0)->SetAttrValue("Price", 2500000.0);
        }
        Told.clear();
        Relay.SetRefused(!c.Reachable);
        Loser->Armed = true;
        const QString first = RaisedMessage([&] { card.Save(); });
        EXPECT_EQ(Relay.AnswersLost(), n);
        if (c.Reachable) {
            EXPECT_EQ(first, QString());
        } else {
            EXPECT_TRUE(first.startsWith(Lost())) << qPrintable(first);
            EXPECT_EQ(Told, QStringList());
            // The person repeats the save, as the message says.
            Relay.SetRefused(false);
            EXPECT_EQ(RaisedMessage([&] { card.Save(); }), QString());
        }
        EXPECT_EQ(Told, QStringList({Kept}));
        EXPECT_FALSE(card.IsNew());
        EXPECT_FALSE(card.IsModified());

        // One document, as saved: 3 x 1 000 000 new, 3 x 2 500 000 changed, and the balance moved once.
        const double total = c.Edited ? 7500000.0 : 3000000.0;
        EXPECT_EQ(Documents(account), QStringList({QStringLiteral("%1|1|%2").arg(card.Id()).arg(qint64(total))}));
        EXPECT_DOUBLE_EQ(StoredBalance(account), -total);
        // The card reads what the database holds, and saves on from there.
        EXPECT_DOUBLE_EQ(card.Total().ToDouble(), total);
        card.Items->LoadAll();
        ASSERT_EQ(card.Items->LoadedCount(), 1);
        card.Items->GetContentItem(0)->SetAttrValue("Qty", 4.0);
        EXPECT_EQ(RaisedMessage([&] { card.Save(); }), QString());
        EXPECT_DOUBLE_EQ(StoredBalance(account), -total / 3 * 4);
    }
}

// The commit's answer is lost and the server cannot be reached at once: the
// card says to repeat. The person changes the quantity from 3 to 5 and saves
// again; the earlier save was kept, and the 5 is stored on top of it.
TEST_F(LostCommitStorage, AChangeAfterAnUnconfirmedSaveIsStoredOnTopOfTheKeptSave)
{
    const TId bread = NewNamed<TCommodity>(QStringLiteral("Хлеб бородинский нарезной в упаковке"));
    for (const bool edited : {false, true}) {
        SCOPED_TRACE(edited ? "a changed expense" : "a new expense");
        const TId account = NewAccount(edited ? QStringLiteral("Карта семьи для покупок, изменённый расход")
                                              : QStringLiteral("Карта семьи для покупок, новый расход"),
                                       edited ? QStringLiteral("Рубль изменённого") : QStringLiteral("Рубль нового"));
        TExpense card;
        // 2 x 1 234 567,00 first when edited.
        FillExpense(card, account, EncodeDate(2026, 3, 15), bread, edited ? 2.0 : 3.0, 1234567.0);
        if (edited) {
            card.Save();
            card.Items->GetContentItem(0)->SetAttrValue("Qty", 3.0);
        }
        Told.clear();
        Relay.SetRefused(true);
        Loser->Armed = true;
        const QString first = RaisedMessage([&] { card.Save(); });
        EXPECT_TRUE(first.startsWith(Lost())) << qPrintable(first);
        Relay.SetRefused(false);

        card.Items->GetContentItem(0)->SetAttrValue("Qty", 5.0);
        EXPECT_EQ(RaisedMessage([&] { card.Save(); }), QString());
        EXPECT_EQ(Told, QStringList());
        EXPECT_FALSE(card.IsModified());
        // 5 x 1 234 567,00 = 6 172 835,00, once, and the balance moved by it alone.
        EXPECT_EQ(Documents(account), QStringList({QStringLiteral("%1|1|6172835").arg(card.Id())}));
        EXPECT_DOUBLE_EQ(StoredBalance(account), -6172835.0);
        EXPECT_DOUBLE_EQ(card.Total().ToDouble(), 6172835.0);
    }
}

// Both computers open the same expense; this one's save of a new price is cut
// at its commit, with the server out of reach for a while, and the other
// computer saves a new quantity from the same version. Only one of the two is
// stored: the other's when this commit never reached the server (this one's
// repeat is refused as changed elsewhere), this one's when only the commit's
// answer was lost (told kept once; the other's save is refused).
TEST_F(LostCommitStorage, AnotherComputersSaveOfTheSameVersionIsNotTakenForThisOnes)
{
    const TId milk = NewNamed<TCommodity>(QStringLiteral("Молоко пастеризованное в картонном пакете"));
    const struct {
        const char *Name;
        TLoseAtCommit::TLost Lost;
        bool OursKept;
        qint64 Total; // 3 x 2 500 000 ours, 5 x 1 000 000 the other's
    } cases[] = {
        {"the commit lost on its way", TLoseAtCommit::TLost::Commit, false, 5000000},
        {"the commit's answer lost", TLoseAtCommit::TLost::CommitAnswer, true, 7500000},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ++n;
        const TId account = NewAccount(QStringLiteral("Кошелёк семьи на двух компьютерах, случай %1").arg(n),
                                       QStringLiteral("Рубль двух компьютеров %1").arg(n));
        TExpense card;
        FillExpense(card, account, EncodeDate(2026, 3, 16), milk, 3.0, 1000000.0);
        card.Save();
        auto second = Connect();
        auto theirs = TStoredRecord::CreateInStorage<TExpense>(second);
        theirs->LoadById(card.Id());
        theirs->Items->LoadAll();
        const TId attachment = Cell(*Relayed, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").AsInt64();

        card.Items->GetContentItem(0)->SetAttrValue("Price", 2500000.0);
        Told.clear();
        Relay.SetRefused(true);
        Loser->Lost = c.Lost;
        Loser->Armed = true;
        const int lost = Relay.RequestsLost() + Relay.AnswersLost();
        const QString first = RaisedMessage([&] { card.Save(); });
        EXPECT_TRUE(first.startsWith(Lost())) << qPrintable(first);
        EXPECT_EQ(Relay.RequestsLost() + Relay.AnswersLost(), lost + 1);
        // The server ends the cut connection's transaction in its own time;
        // until then its lock would refuse the other computer's save.
        for (int i = 0; i < 1000; ++i)
            if (Cell(*Connect(), "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?", {attachment})
                    .AsInteger()
                == 0)
                break;

        theirs->Items->GetContentItem(0)->SetAttrValue("Qty", 5.0);
        EXPECT_EQ(RaisedMessage([&] { theirs->Save(); }), c.OursKept ? ObjVersionChangedText() : QString());
        Relay.SetRefused(false);
        // This computer repeats its save, as told.
        EXPECT_EQ(RaisedMessage([&] { card.Save(); }), c.OursKept ? QString() : ObjVersionChangedText());
        EXPECT_EQ(Told, c.OursKept ? QStringList({Kept}) : QStringList());
        EXPECT_EQ(Relayed->GetTransactionLevel(), 0);
        EXPECT_EQ(Documents(account), QStringList({QStringLiteral("%1|1|%2").arg(card.Id()).arg(c.Total)}));
        EXPECT_DOUBLE_EQ(StoredBalance(account), -double(c.Total));
    }
}

// An account's save that books a balance correction of 1 234 567,50 loses its
// commit's answer while the server cannot be reached; the person then types
// the account's notes and saves again. The kept save is found, the notes go on
// top of it, the correction is booked once, and the balance the booking moved
// stays: the card's balance read before the save is not written back.
TEST_F(LostCommitStorage, ABalanceCorrectionOfASaveWhoseAnswerWasLostIsBookedOnce)
{
    const TId comm = NewNamed<TCommodity>(QStringLiteral("Найденные наличные в копилке семьи"));
    for (const bool isNew : {false, true}) {
        SCOPED_TRACE(isNew ? "a new account" : "a saved account");
        const QString name = isNew ? QStringLiteral("Новая копилка семьи на каникулы")
                                   : QStringLiteral("Кошелёк семьи с копилкой");
        const QString money = isNew ? QStringLiteral("Рубль новой копилки") : QStringLiteral("Рубль копилки");
        TAccount account;
        if (isNew) {
            account.SetAttrValue("Name", name);
            account.SetAttrValue("MoneyType", NewNamed<TMoneyType>(money));
        } else {
            account.LoadById(NewAccount(name, money));
        }
        auto corrector = std::make_shared<TAccountBalanceCorrector>();
        corrector->Comm = comm;
        corrector->Diff = TCurrency::FromDouble(1234567.5);
        corrector->TransferDate = EncodeDate(2026, 3, 17);
        corrector->UserVL = Cell(*Storage, "SELECT FIRST 1 Id FROM UserVL ORDER BY Id").AsInt64();
        GetStoredObjectSaveAttacher()->Attach(&account, corrector);
        account.SetAttrValue("LastCorrectBalComm", comm);

        Told.clear();
        Relay.SetRefused(true);
        Loser->Armed = true;
        const QString first = RaisedMessage([&] { account.Save(); });
        EXPECT_TRUE(first.startsWith(Lost())) << qPrintable(first);
        Relay.SetRefused(false);

        account.SetAttrValue("Notes", QStringLiteral("Копилка разбита на день рождения"));
        EXPECT_EQ(RaisedMessage([&] { account.Save(); }), QString());
        EXPECT_EQ(Told, QStringList());
        auto other = Connect();
        EXPECT_EQ(SqlRows(*other,
                          "SELECT COUNT(*), SUM(I.Qty * I.Price) FROM Income E JOIN IncomeItem I ON I.Income = E.Id "
                          "WHERE E.Account = ?",
                          {account.Id()}),
                  QStringList({"1|1234567.5"}));
        EXPECT_EQ(SqlRows(*other, "SELECT Notes FROM Account WHERE Id = ?", {account.Id()}),
                  QStringList({"Копилка разбита на день рождения"}));
        // The one movement of the account is the correction's income: 0 + 1 234 567,50.
        EXPECT_DOUBLE_EQ(StoredBalance(account.Id()), 1234567.5);
        EXPECT_DOUBLE_EQ(account.Balance.ToDouble(), 1234567.5);
    }
}

// This computer's save of a new expense is cut before its commit reaches the
// server, which has not noticed the cut: the cut connection's transaction
// still holds the rows the save changed. The repeat, as told, is not refused
// for that transaction, which was this program's own: the expense is stored
// once and the balance moved once. A change of another computer's still open
// on the account refuses the repeat as before, and the next repeat stores.
TEST_F(LostCommitStorage, ARepeatAfterACutIsNotRefusedForTheCutConnectionsOwnChange)
{
    const TId milk = NewNamed<TCommodity>(QStringLiteral("Молоко козье в стеклянной бутылке 0,5 л"));
    const QString refused = QStringLiteral("в это же время их изменила другая программа, открывшая ту же базу "
                                           "данных. Повторите сохранение позже.");
    const struct {
        const char *Name;
        bool OtherHolds; // the server ends the cut connection, then another computer changes the account
    } cases[] = {
        {"the cut connection's transaction still open on the server", false},
        {"another computer's change open on the account", true},
    };
    Loser->Lost = TLoseAtCommit::TLost::Commit;
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ++n;
        const TId account = NewAccount(QStringLiteral("Кошелёк семьи после обрыва, случай %1").arg(n),
                                       QStringLiteral("Рубль обрыва %1").arg(n));
        TExpense card;
        FillExpense(card, account, EncodeDate(2026, 3, 18), milk, 3.0, 1234567.0);
        const TId attachment = Cell(*Relayed, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").AsInt64();
        Told.clear();
        Relay.SetHoldServerSides(true);
        Loser->Armed = true;
        const QString first = RaisedMessage([&] { card.Save(); });
        EXPECT_TRUE(first.startsWith(Lost())) << qPrintable(first);
        std::shared_ptr<TIBStorage> other;
        if (c.OtherHolds) {
            // The server notices the cut and ends the connection's transaction.
            Relay.SetHoldServerSides(false);
            for (int i = 0; i < 1000; ++i)
                if (Cell(*Connect(), "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?", {attachment})
                        .AsInteger()
                    == 0)
                    break;
            other = Connect();
            other->StartTransaction();
            ExecSql(*other, "UPDATE Account SET Notes = ? WHERE Id = ?",
                    {QStringLiteral("Сверено с выпиской банка за март"), account});
        }
        // The person repeats the save, as told.
        const QString repeat = RaisedMessage([&] { card.Save(); });
        if (c.OtherHolds) {
            EXPECT_TRUE(repeat.endsWith(refused)) << qPrintable(repeat);
            EXPECT_EQ(Documents(account), QStringList());
            other->Rollback();
            EXPECT_EQ(RaisedMessage([&] { card.Save(); }), QString());
        } else {
            EXPECT_EQ(repeat, QString());
        }
        Relay.SetHoldServerSides(false);
        EXPECT_EQ(Told, QStringList());
        // 3 x 1 234 567,00 = 3 703 701,00, once.
        EXPECT_EQ(Documents(account), QStringList({QStringLiteral("%1|1|3703701").arg(card.Id())}));
        EXPECT_DOUBLE_EQ(StoredBalance(account), -3703701.0);
    }
}

// As above, with the program logged in as a household member's own login: not
// the database's owner, not SYSDBA, given the rights the program needs: on
// the household's tables and sequence, and to end its own attachments. The
// cut connection's transaction, still open on the server, is that login's
// own; it is ended, and the repeat is not refused for it.
TEST_F(LostCommitStorage, ARepeatAfterACutUnderAnOrdinaryLoginIsNotRefusedForItsOwnChange)
{
    const QString user = QStringLiteral("Pavel_Orlov"), password = QStringLiteral("Pavel-pw-3141");
    const QString added = Server->AddUser(DatabasePath, user, password);
    ASSERT_TRUE(added.isEmpty()) << qPrintable(added);
    // What the owner (SYSDBA here) grants the login; grants take no parameters,
    // the names are the database's own, quoted.
    auto quoted = [](const TVariant &name) {
        return QLatin1Char('"') + name.AsString().trimmed().replace(QLatin1Char('"'), QStringLiteral("\"\""))
            + QLatin1Char('"');
    };
    for (const TVariant &table :
         SqlColumn(*Storage, "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
        ExecSql(*Storage, QStringLiteral("GRANT ALL ON %1 TO USER %2").arg(quoted(table), user));
    for (const TVariant &sequence :
         SqlColumn(*Storage, "SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"))
        ExecSql(*Storage, QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO USER %2").arg(quoted(sequence), user));
    // Firebird 3.0 shows a login only its own attachments, yet refuses their
    // deletion ("no permission for DELETE access to TABLE MON$ATTACHMENTS")
    // to all but the owner and SYSDBA unless granted.
    ExecSql(*Storage, QStringLiteral("GRANT DELETE ON MON$ATTACHMENTS TO USER %1").arg(user));
    const TId milk = NewNamed<TCommodity>(QStringLiteral("Молоко овечье в стеклянной бутылке 0,5 л"));
    const TId account = NewAccount(QStringLiteral("Кошелёк Павла после обрыва"), QStringLiteral("Рубль Павла"));

    // The program's connection through the relay is the login's.
    Relayed->GetHandlers()->Remove(Loser);
    Relayed->Disconnect();
    Relayed = std::make_shared<TIBStorage>();
    Relayed->Connect(QStringLiteral("127.0.0.1/%1").arg(Relay.Port()), DatabasePath, user, password);
    SetDefaultStorage(Relayed);
    Relayed->GetHandlers()->Add(Loser);
    ASSERT_EQ(Cell(*Relayed, "SELECT CURRENT_USER FROM RDB$DATABASE").AsString().trimmed(), user.toUpper());

    TExpense card;
    // 3 x 2 345 678,00 = 7 037 034,00.
    FillExpense(card, account, EncodeDate(2026, 3, 19), milk, 3.0, 2345678.0);
    const TId attachment = Cell(*Relayed, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").AsInt64();
    Told.clear();
    Relay.SetHoldServerSides(true);
    Loser->Lost = TLoseAtCommit::TLost::Commit;
    Loser->Armed = true;
    const QString first = RaisedMessage([&] { card.Save(); });
    EXPECT_TRUE(first.startsWith(Lost())) << qPrintable(first);
    // The person repeats the save, as told.
    EXPECT_EQ(RaisedMessage([&] { card.Save(); }), QString());
    // Ended by the program: the server has not noticed the cut.
    EXPECT_EQ(Cell(*Connect(), "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?", {attachment})
                  .AsInteger(),
              0);
    Relay.SetHoldServerSides(false);
    EXPECT_EQ(Told, QStringList());
    EXPECT_EQ(Documents(account), QStringList({QStringLiteral("%1|1|7037034").arg(card.Id())}));
    EXPECT_DOUBLE_EQ(StoredBalance(account), -7037034.0);
}

// A server login that is not the database's owner and was given no rights:
// the start's first read says so, naming the login, instead of the engine's
// English.
TEST_F(ServerStorage, ALoginWithoutRightsIsToldByNameAtTheStart)
{
    const QString added = Server->AddUser(DatabasePath, QStringLiteral("Vera_Sokolova"), QStringLiteral("Vera-pw-2718"));
    ASSERT_TRUE(added.isEmpty()) << qPrintable(added);
    TApplicationIni ini;
    ini.SetFileName(IniFile());
    ASSERT_TRUE(ini.Load());
    ini.DB->SetAttrValue(QStringLiteral("UserName"), QStringLiteral("Vera_Sokolova"));
    ini.DB->SetAttrValue(QStringLiteral("Password"), QStringLiteral("Vera-pw-2718"));
    ini.Save();
    Storage = Connect();
    SetDefaultStorage(Storage);
    const QString message = RaisedMessage([] { InitDBInfo(); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Пользователю \"Vera_Sokolova\" сервера баз данных \"%1\" не "
                                                  "разрешено читать эту базу данных")
                                       .arg(Server->ServerName())))
        << qPrintable(message);
}

using namespace WindowTest;

// Notes how many packets the relay had passed at each outermost commit.
class TCommitPackets : public TBasicStorageHandler
{
public:
    explicit TCommitPackets(TTestTcpRelay &relay)
        : m_relay(relay)
    {
    }
    void BeforeCommit(IStorage &storage) override
    {
        if (storage.GetTransactionLevel() == 1)
            At << m_relay.Packets();
    }
    QList<int> At;

private:
    TTestTcpRelay &m_relay;
};

class LostAnswerCards : public THouseholdDbTest, protected TMdiTestHost
{
protected:
    // One server and one relay for the suite.
    static void SetUpTestSuite()
    {
        Server = new TTestFirebirdServer;
        StartError = Server->Start();
        if (StartError.isEmpty()) {
            Relay = new TTestTcpRelay;
            StartError = Relay->Start(Server->Port());
        }
    }
    static void TearDownTestSuite()
    {
        delete Relay;
        Relay = nullptr;
        delete Server;
        Server = nullptr;
    }
    // The cut swept over the packets of a save of the document named (a row's name) whose number
    // leaves Residue when divided by Modulus.
    void SweepCuts(const QString &document, int residue, int modulus);
    // As the program connects: the save notifier first, before any save.
    void ConnectStorage() override
    {
        ASSERT_TRUE(StartError.isEmpty()) << qPrintable(StartError);
        // Copied, not restored: a restore through the server takes most of a second, a copy a few milliseconds.
        const QString error = Server->CopyDatabase(Prepared.isEmpty() ? RestoredTemplate() : Prepared,
                                                   QStringLiteral("lost-%1.fdb").arg(++Databases), DatabasePath);
        ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
        Storage->Connect(QStringLiteral("127.0.0.1/%1").arg(Relay->Port()), DatabasePath, TTestFirebirdServer::User(),
                         Server->Password());
        Loser = std::make_shared<TLoseAtCommit>(*Relay, TLoseAtCommit::TLost::AnswerAfterCommit);
        Storage->GetHandlers()->Add(Loser);
        Notifier = TStoredObjectSaveNotifier::Create(Storage);
    }
    void SetUp() override
    {
        THouseholdDbTest::SetUp();
        if (HasFatalFailure())
            return;
        SetUpHousehold(true);
        ShowMdiHost(1100, 750);
        RegisterProgramForms({"IncomeCard", "ExpenseCard", "MoneyTransferCard", "MoneyExchangeCard", "IncomeList",
                              "ExpenseList", "MoneyTransferList", "MoneyExchangeList"});
    }
    // Made: the household's objects are saved, else the database holds them (a prepared household).
    void SetUpHousehold(bool made)
    {
        if (made) {
            Shop = NewNamed<TOrganization>(QStringLiteral("Гипермаркет «Лента» на Московском проспекте"));
            Milk = NewNamed<TCommodity>(QStringLiteral("Молоко топлёное в стеклянной бутылке 1 л"));
            Exec("UPDATE MoneyType SET Sign = ? WHERE Id = ?", {"РУБЛ", Rub});
            Exec("UPDATE MoneyType SET Sign = ? WHERE Id = ?", {"ДОЛЛ", Usd});
        }
        User = Cell("SELECT FIRST 1 Id FROM UserVL ORDER BY Id").AsInt64();
        SetCurrentUserId(User);
        dm = std::make_unique<TDM>();
        caught = std::make_unique<TCaughtExceptions>();
    }
    void TearDown() override
    {
        TearDownHousehold();
        THouseholdDbTest::TearDown();
    }
    void TearDownHousehold()
    {
        CloseAllForms();
        caught.reset();
        dm.reset();
        SetCurrentUserId(0);
        if (Storage) {
            Storage->GetHandlers()->Remove(Loser);
            Storage->GetHandlers()->Remove(Notifier);
            Storage->Disconnect(); // while the relay is there
        }
    }
    // The household again on a database of its own, with the windows closed: the prepared
    // household's copy once there is one, else made anew on the template.
    void FreshHousehold()
    {
        TearDownHousehold();
        THouseholdDbTest::TearDown();
        QFile::remove(Path);
        // Every connection has left it (a cut one's server side may still hold it open: Linux keeps
        // the file for it).
        QFile::remove(DatabasePath);
        if (Prepared.isEmpty())
            THouseholdDbTest::SetUp();
        else
            TFinanceDbTest::SetUp(); // the ids of the prepared household's objects kept
        if (!HasFatalFailure())
            SetUpHousehold(Prepared.isEmpty());
    }
    // The household as it stands now kept for FreshHousehold, every connection having left it.
    void PrepareHousehold()
    {
        TearDownHousehold();
        PreparedDir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(PreparedDir->isValid());
        Prepared = PreparedDir->filePath(QStringLiteral("prepared.fdb"));
        ASSERT_TRUE(QFile::copy(DatabasePath, Prepared)) << qPrintable(DatabasePath);
    }

    template <class F>
    F *OpenForm(const QString &id, TId objectId = 0)
    {
        if (objectId == 0 && id.endsWith(QLatin1String("List"))) {
            F *list = nullptr;
            manager.OpenForm(id, QString(), nullptr, list);
            PumpEvents();
            return list;
        }
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, id, objectId, nullptr, &card);
        PumpEvents();
        return dynamic_cast<F *>(card);
    }
    void SetField(TfrmCard *card, const QString &field, const TVariant &value)
    {
        card->codCardData->Edit();
        card->codCardData->FieldByName(field)->SetValue(value);
        card->codCardData->Post();
        PumpEvents();
    }
    void AddLine(TfrmEarnSpendCard *card, TId comm, double qty, double price)
    {
        card->frItems->aAdd->trigger();
        PumpEvents();
        TDBGrid *grid = card->frItems->ugGrid;
        if (QWidget *editor = grid->indexWidget(grid->currentIndex()))
            QMetaObject::invokeMethod(grid, "closeEditor", Q_ARG(QWidget *, editor),
                                      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
        PumpEvents();
        TCoatedColDataSet *ds = card->ccdItems;
        ds->FieldByName("Comm")->SetValue(comm);
        ds->FieldByName("Qty")->SetValue(qty);
        ds->FieldByName("Price")->SetValue(price);
        ds->Post();
        PumpEvents();
    }
    // What a field or cell shows, with the thousands' no-break spaces as the spaces typed.
    static QString Shown(QString text) { return text.replace(QChar(0x00A0), QLatin1Char(' ')); }
    // What the card was typed to show, read again just before the save: a later step never undoes
    // an earlier one quietly.
    struct TShown
    {
        QPointer<QWidget> Where;
        int Row, Column; // of a line's cell; -1 for a field
        QString Text;
    };
    QList<TShown> Typed;
    // A date or a sum typed over a field of the card as shown in Russian, left with Tab.
    void TypeField(QWidget *editor, const QString &text)
    {
        ASSERT_NE(editor, nullptr);
        FillEditor(editor, text);
        ASSERT_EQ(Shown(static_cast<QLineEdit *>(editor)->text()), text) << qPrintable(editor->objectName());
        Typed.append({editor, -1, -1, text});
    }
    // A name picked in a lookup box: its beginning typed, the rest completed, Enter.
    void PickByName(TDBEditorLookup *editor, const QString &part, const QString &name)
    {
        ASSERT_NE(editor, nullptr);
        editor->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        TypeText(editor, part);
        PumpEvents();
        ASSERT_EQ(editor->text(), name) << "completed from \"" << qPrintable(part) << "\"";
        QTest::keyClick(editor, Qt::Key_Return);
        PumpEvents();
        ASSERT_EQ(editor->text(), name) << qPrintable(editor->objectName());
        Typed.append({editor, -1, -1, name});
    }
    // A lock button clicked; it shows itself pressed.
    void ClickLock(QToolButton *lock)
    {
        ASSERT_NE(lock, nullptr);
        Click(lock);
        PumpEvents();
        ASSERT_TRUE(lock->isChecked()) << qPrintable(lock->objectName());
    }
    // The field of the lines' cell the keyboard is on.
    static QString CurrentField(TfrmEarnSpendCard *card)
    {
        const QModelIndex at = card->frItems->ugGrid->currentIndex();
        return at.isValid() ? card->ccdItems->Field(at.column())->FieldName() : QString();
    }
    // A cell of the lines typed in its in-place editor, F2 opening it, Enter closing it and going
    // on to the next column; the keyboard must be on Field. A shown text of the cell as typed.
    void TypeCell(TfrmEarnSpendCard *card, const QString &field, const QString &text)
    {
        TDBGrid *grid = card->frItems->ugGrid;
        ASSERT_EQ(CurrentField(card), field);
        const QModelIndex at = grid->currentIndex();
        if (!grid->EditorOpen())
            QTest::keyClick(grid, Qt::Key_F2);
        PumpEvents();
        QWidget *editor = grid->indexWidget(at);
        ASSERT_NE(editor, nullptr) << "the cell " << qPrintable(field) << " opens its editor";
        ASSERT_EQ(QApplication::focusWidget(), editor);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
        TypeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        WaitUntil([&] { return !grid->EditorOpen(); }, 1000);
        ASSERT_FALSE(grid->EditorOpen()) << "Enter closes the cell " << qPrintable(field);
        ASSERT_NE(CurrentField(card), field) << "Enter goes on from " << qPrintable(field);
        ASSERT_EQ(Shown(at.data().toString()), text) << qPrintable(field);
        Typed.append({grid, at.row(), at.column(), text});
    }
    // A new line as typed: Insert, the article picked by the beginning of its name and Enter, Enter
    // on to the price, the price and the quantity each with Enter.
    void TypeLine(TfrmEarnSpendCard *card, const QString &part, const QString &article, const QString &price,
                  const QString &qty)
    {
        TDBGrid *grid = card->frItems->ugGrid;
        grid->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(grid, Qt::Key_Insert);
        PumpEvents();
        auto *ed = grid->findChild<TDBEditorLookup *>(QStringLiteral("EditCtrlComm"));
        ASSERT_NE(ed, nullptr) << "Insert opens the new line's article";
        const QModelIndex at = grid->currentIndex();
        ed->setFocus(Qt::OtherFocusReason);
        TypeText(ed, part);
        PumpEvents();
        ASSERT_EQ(ed->text(), article) << "completed from \"" << qPrintable(part) << "\"";
        // The drop-down list shows what the beginning finds: Enter picks there, Enter again goes on.
        ASSERT_NE(ed->OpenPopup(), nullptr) << "the drop-down list opens as the name is typed";
        QTest::keyClick(ed, Qt::Key_Return);
        PumpEvents();
        ASSERT_EQ(ed->OpenPopup(), nullptr) << "Enter picks in the drop-down list";
        ASSERT_EQ(ed->text(), article);
        QTest::keyClick(ed, Qt::Key_Return);
        WaitUntil([&] { return !grid->EditorOpen(); }, 1000);
        ASSERT_FALSE(grid->EditorOpen()) << "Enter after the pick closes the article's cell";
        PumpEvents();
        ASSERT_EQ(at.data().toString(), article);
        Typed.append({grid, at.row(), at.column(), article});
        TypeCell(card, QStringLiteral("Price"), price);
        TypeCell(card, QStringLiteral("Qty"), qty);
    }
    // A line's cell typed anew: clicked, then typed as any cell.
    void RetypeCell(TfrmEarnSpendCard *card, int row, const QString &field, const QString &text)
    {
        TDBGrid *grid = card->frItems->ugGrid;
        TGridColumn *column = FindGridColumn(grid, field);
        ASSERT_NE(column, nullptr) << qPrintable(field);
        const QModelIndex at = grid->model()->index(row, column->Section());
        grid->scrollTo(at);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
        PumpEvents();
        ASSERT_EQ(grid->currentIndex(), at);
        TypeCell(card, field, text);
    }
    // Everything typed still shows as typed.
    void ExpectShownAsTyped()
    {
        PumpEvents();
        for (const TShown &t : Typed) {
            ASSERT_FALSE(t.Where.isNull());
            if (t.Row < 0)
                EXPECT_EQ(Shown(static_cast<QLineEdit *>(t.Where.data())->text()), t.Text)
                    << qPrintable(t.Where->objectName());
            else
                EXPECT_EQ(Shown(static_cast<QAbstractItemView *>(t.Where.data())->model()->index(t.Row, t.Column).data().toString()),
                          t.Text)
                    << "line " << t.Row << ", column " << t.Column;
        }
        Typed.clear();
    }
    // Whoever reads the database now, on a connection of its own.
    TVariant Stored(const QString &sql, const TVariantDynArray &params = {})
    {
        TIBStorage other;
        other.Connect(Server->ServerName(), DatabasePath, TTestFirebirdServer::User(), Server->Password());
        const TVariantDynArray c = SqlColumn(other, sql, params);
        return c.isEmpty() ? TVariant::Null() : c.first();
    }

    static TTestFirebirdServer *Server;
    static TTestTcpRelay *Relay;
    static QString StartError;
    static int Databases;
    QString DatabasePath;
    std::unique_ptr<QTemporaryDir> PreparedDir;
    QString Prepared; // the prepared household's database, empty while there is none
    std::shared_ptr<TLoseAtCommit> Loser;
    TStoredObjectSaveNotifierPtr Notifier;
    std::unique_ptr<TDM> dm;
    std::unique_ptr<TCaughtExceptions> caught;
    TId Shop = 0, Milk = 0, User = 0;
};

TTestFirebirdServer *LostAnswerCards::Server = nullptr;
TTestTcpRelay *LostAnswerCards::Relay = nullptr;
QString LostAnswerCards::StartError;
int LostAnswerCards::Databases = 0;


// The list of expenses is open while a new expense is saved from its card;
// the commit is answered, the list's reading after it is cut. The press of
// "Добавить" that saved is taken as saved: the card closes as after any save,
// the expense is stored once, and the next expense is saved from a new card
// as usual, the list reading the rows anew.
TEST_F(LostAnswerCards, ASaveWhoseFollowingReadIsCutIsTakenAsSavedAtTheFirstPress)
{
    GetDefaultSettingsManager()->GetNode<TExpenseDefaultSettings>()->SetAttrValue("Account", A);
    auto *list = OpenForm<TfrmList>("ExpenseList");
    ASSERT_NE(list, nullptr);
    for (const int n : {1, 2}) {
        SCOPED_TRACE(n);
        auto *card = OpenForm<TfrmExpenseCard>("ExpenseCard");
        ASSERT_NE(card, nullptr);
        QPointer<TfrmExpenseCard> alive = card;
        SetField(card, "TransferDate", Day(2026, 3, 13 + n));
        SetField(card, "CommonTradePlace", Shop);
        AddLine(card, Milk, 3, 1234567.5);
        // The first save's following read is cut; the second goes through.
        Loser->Armed = n == 1;
        Click(card->btnOK);
        PumpEvents(50);
        EXPECT_EQ(Relay->AnswersLost(), 1);
        // As told of a lost connection, the person presses again while the card is open.
        for (int again = 0; alive && again < 3; ++again) {
            Click(card->btnOK);
            PumpEvents(50);
        }
        EXPECT_TRUE(alive.isNull()) << "the card closes at its first press";
        // Told once that the save is done and the windows are to be read again.
        EXPECT_EQ(caught->Messages,
                  n > 1 ? QStringList() : QStringList({QStringLiteral("Окна не прочитали изменение: соединение с базой данных прервалось, "
                                              "когда они его читали. Изменение выполнено, повторять его не нужно. "
                                              "Программа соединится с базой данных снова при следующем действии; "
                                              "чтобы прочитать список заново, нажмите в нем F5.")}));
        caught->Messages.clear();
        // 3 x 1 234 567,50 = 3 703 702,50 for each expense, once.
        EXPECT_EQ(Stored("SELECT COUNT(*) FROM Expense WHERE Account = ?", {A}).AsInteger(), n);
        EXPECT_DOUBLE_EQ(Stored("SELECT Balance FROM Account WHERE Id = ?", {A}).AsDouble(), -3703702.5 * n);
    }
}

// Two expenses are deleted together from their list and the answer to the
// commit is lost: the deletion is found made once the connection is made
// again, else the person is told that it may have been made and where to
// look; each expense is gone once and the balance moved back once.
TEST_F(LostAnswerCards, ADeletionOfSeveralRowsWhoseAnswerWasLostIsFoundMadeOrToldWhereToLook)
{
    const struct {
        const char *Name;
        bool Reachable;
        const char *Told;
    } cases[] = {
        {"the connection made again at once", true,
         "Соединение с базой данных было потеряно после того, как она получила изменение. Программа соединилась с "
         "ней снова: изменение выполнено, повторять его не нужно."},
        {"the server not reached yet", false,
         "Соединение с базой данных было потеряно после того, как она получила изменение, и пока не восстановлено: "
         "изменение, возможно, выполнено. Прежде чем повторять его, проверьте список, из которого удаляли записи."},
    };
    Loser->Lost = TLoseAtCommit::TLost::CommitAnswer;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // 3 x 1 234 567,50 and 2 x 7 654 321,00: 19 012 344,50 spent.
        for (const auto &[qty, price] : {std::pair{3.0, 1234567.5}, std::pair{2.0, 7654321.0}}) {
            TExpense e;
            e.SetAttrValue("Account", A);
            e.SetAttrValue("TransferDate", Day(2026, 3, 20));
            auto *line = static_cast<TEarnSpendItem *>(e.Items->Add());
            line->SetAttrValue("Comm", Milk);
            line->SetAttrValue("Qty", qty);
            line->SetAttrValue("Price", price);
            e.Save();
        }
        ASSERT_DOUBLE_EQ(Stored("SELECT Balance FROM Account WHERE Id = ?", {A}).AsDouble(), -19012344.5);
        auto *list = OpenForm<TfrmList>("ExpenseList");
        ASSERT_NE(list, nullptr);
        QItemSelectionModel *selection = list->ugItems->selectionModel();
        for (int row : {0, 1})
            selection->select(list->ugItems->model()->index(row, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_EQ(list->GetGridSelectedIds().size(), 2);

        caught->Messages.clear();
        const int lost = Relay->AnswersLost();
        Relay->SetRefused(!c.Reachable);
        Loser->Armed = true;
        TDialogAnswerer answerer;
        answerer.ThenClick("Да");
        list->aDelete->trigger();
        PumpEvents();
        Relay->SetRefused(false);
        EXPECT_EQ(Relay->AnswersLost(), lost + 1);
        EXPECT_EQ(caught->Messages, QStringList({QString::fromUtf8(c.Told)}));
        EXPECT_EQ(Storage->GetTransactionLevel(), 0);
        EXPECT_EQ(Stored("SELECT COUNT(*) FROM Expense WHERE Account = ?", {A}).AsInteger(), 0);
        EXPECT_DOUBLE_EQ(Stored("SELECT Balance FROM Account WHERE Id = ?", {A}).AsDouble(), 0.0);
        CloseAllForms();
    }
}

// The connection cut at every packet of a save pressed through the card with
// the list open, each way, from the save's first statement to the reads that
// follow its commit, each cut on a household of its own. The person does as
// told: presses again when told to repeat, else goes on. Then the card is
// closed, the document stored once as typed, each account's balance moved
// once, and the open list shows the document, or told of the cut and F5 shows it.
void LostAnswerCards::SweepCuts(const QString &document, int residue, int modulus)
{
    // The household's articles, made anew with each household.
    TId bread = 0, cheese = 0, salary = 0, bonus = 0, toCard = 0, fee = 0, exchange = 0;
    // Their names, picked by their beginnings.
    const QString shop = QStringLiteral("Гипермаркет «Лента» на Московском проспекте"),
                  milk = QStringLiteral("Молоко топлёное в стеклянной бутылке 1 л"),
                  breadName = QStringLiteral("Хлеб бородинский нарезной в упаковке"),
                  cheeseName = QStringLiteral("Сыр пармезан выдержанный 24 месяца"),
                  salaryName = QStringLiteral("Заработная плата за март основная"),
                  bonusName = QStringLiteral("Премия квартальная по итогам отдела"),
                  toCardName = QStringLiteral("Пополнение зарплатной карты банка"),
                  feeName = QStringLiteral("Комиссия банка за перевод средств"),
                  exchangeName = QStringLiteral("Покупка валюты на отпуск за границей");
    const QString day = QStringLiteral("14.03.2026");
    const auto threeLines = [&](TfrmCard *card) {
        auto *doc = static_cast<TfrmExpenseCard *>(card);
        TypeField(doc->edTransferDate, day);
        PickByName(doc->edCommonTradePlace, QStringLiteral("Гипер"), shop);
        TypeLine(doc, QStringLiteral("Мол"), milk, QStringLiteral("1 234 567,50"), QStringLiteral("3,00"));
        TypeLine(doc, QStringLiteral("Хле"), breadName, QStringLiteral("7 654 321,25"), QStringLiteral("2,00"));
        TypeLine(doc, QStringLiteral("Сыр"), cheeseName, QStringLiteral("12 345 678 901 234,50"), QStringLiteral("1,00"));
    };
    const QString expenseLines = QStringLiteral("SELECT Qty, Price FROM ExpenseItem WHERE Expense = ? ORDER BY Id");
    const QString balances = QStringLiteral("SELECT A.Name, A.Balance, M.Sign FROM Account A JOIN MoneyType M ON "
                                            "M.Id = A.MoneyType WHERE A.Id IN (?, ?, ?) ORDER BY A.Id");
    const struct {
        const char *Name;
        QString Card, List, Table;
        std::function<TId()> Stored; // the document the card opens, 0 for a new one
        std::function<void(TfrmCard *)> Type; // what the person types into the card
        QString Kept; // the stored document by its id, as typed
        QStringList Typed;
        const char *ListedAttr; // the list's figure of the document
        double Listed;
        QStringList Balances; // of the wallet, the card and the currency account
    } cases[] = {
        // By hand: 3 x 1 234 567,50 + 2 x 7 654 321,25 + 1 x 12 345 678 901 234,50 = 12 345 697 913 579,50.
        {"a new expense of three lines", "ExpenseCard", "ExpenseList", "Expense", [] { return TId(0); }, threeLines,
         expenseLines, {"3|1234567.5", "2|7654321.25", "1|12345678901234.5"}, "Total", 12345697913579.5,
         {"Кошелек|-12345697913579.5|РУБЛ", "Карта|0|РУБЛ", "Валютный|0|ДОЛЛ"}},
        // The stored one's first line's quantity goes from 3 to 5: 2 x 1 234 567,50 = 2 469 135 more.
        {"an edited expense", "ExpenseCard", "ExpenseList", "Expense",
         [&] {
             TExpense e;
             e.SetAttrValue("Account", A);
             e.SetAttrValue("TransferDate", Day(2026, 3, 14));
             e.SetAttrValue("CommonTradePlace", Shop);
             for (const auto &[comm, qty, price] : {std::tuple{Milk, 3.0, 1234567.5}, std::tuple{bread, 2.0, 7654321.25},
                                                    std::tuple{cheese, 1.0, 12345678901234.5}}) {
                 auto *line = static_cast<TEarnSpendItem *>(e.Items->Add());
                 line->SetAttrValue("Comm", comm);
                 line->SetAttrValue("Qty", qty);
                 line->SetAttrValue("Price", price);
             }
             e.Save();
             return e.Id();
         },
         [&](TfrmCard *card) { RetypeCell(static_cast<TfrmEarnSpendCard *>(card), 0, QStringLiteral("Qty"), QStringLiteral("5,00")); },
         expenseLines, {"5|1234567.5", "2|7654321.25", "1|12345678901234.5"}, "Total", 12345700382714.5,
         {"Кошелек|-12345700382714.5|РУБЛ", "Карта|0|РУБЛ", "Валютный|0|ДОЛЛ"}},
        // 1 x 12 345 678 901 234,50 + 2 x 7 654 321,25 = 12 345 694 209 877,00 into the card account.
        {"a new income of two lines", "IncomeCard", "IncomeList", "Income", [] { return TId(0); },
         [&](TfrmCard *card) {
             auto *doc = static_cast<TfrmIncomeCard *>(card);
             TypeField(doc->edTransferDate, day);
             PickByName(doc->edAccount, QStringLiteral("Кар"), QStringLiteral("Карта"));
             TypeLine(doc, QStringLiteral("Зар"), salaryName, QStringLiteral("12 345 678 901 234,50"), QStringLiteral("1,00"));
             TypeLine(doc, QStringLiteral("Пре"), bonusName, QStringLiteral("7 654 321,25"), QStringLiteral("2,00"));
         },
         QStringLiteral("SELECT Qty, Price FROM IncomeItem WHERE Income = ? ORDER BY Id"),
         {"1|12345678901234.5", "2|7654321.25"}, "Total", 12345694209877.0,
         {"Кошелек|0|РУБЛ", "Карта|12345694209877|РУБЛ", "Валютный|0|ДОЛЛ"}},
        // 12 345 678 901 234,50 sent, 12 345 678 888 888,50 come: a fee of 12 346,00.
        {"a new transfer with a fee", "MoneyTransferCard", "MoneyTransferList", "MoneyTransfer",
         [] { return TId(0); },
         [&](TfrmCard *card) {
             auto *doc = static_cast<TfrmMoneyTransferCard *>(card);
             TypeField(doc->edTransferDate, day);
             PickByName(doc->edSource, QStringLiteral("Кош"), QStringLiteral("Кошелек"));
             PickByName(doc->edDest, QStringLiteral("Кар"), QStringLiteral("Карта"));
             PickByName(doc->edOrganization, QStringLiteral("Гипер"), shop);
             PickByName(doc->edComm, QStringLiteral("Поп"), toCardName);
             ClickLock(doc->sbLockFee);
             TypeField(doc->edAmount, QStringLiteral("12 345 678 901 234,50"));
             TypeField(doc->edDestAmount, QStringLiteral("12 345 678 888 888,50"));
             PickByName(doc->edFeeComm, QStringLiteral("Ком"), feeName);
             EXPECT_EQ(Shown(doc->edFee->text()), QStringLiteral("12 346,00")) << "the fee follows";
         },
         QStringLiteral("SELECT S.Name, T.Amount, D.Name, T.DestAmount, T.Fee, M.Sign FROM MoneyTransfer T "
                        "JOIN Account S ON S.Id = T.Source JOIN Account D ON D.Id = T.Dest "
                        "JOIN MoneyType M ON M.Id = T.MoneyType WHERE T.Id = ?"),
         {"Кошелек|12345678901234.5|Карта|12345678888888.5|12346|РУБЛ"}, "Amount", 12345678901234.5,
         {"Кошелек|-12345678901234.5|РУБЛ", "Карта|12345678888888.5|РУБЛ", "Валютный|0|ДОЛЛ"}},
        // 12 345 678 901 234,50 roubles give 135 802 467 913,58 of the other money, the rate computed.
        {"a new currency exchange", "MoneyExchangeCard", "MoneyExchangeList", "MoneyExchange",
         [] { return TId(0); },
         [&](TfrmCard *card) {
             auto *doc = static_cast<TfrmMoneyExchangeCard *>(card);
             TypeField(doc->edExchangeDate, day);
             PickByName(doc->edSource, QStringLiteral("Кош"), QStringLiteral("Кошелек"));
             PickByName(doc->edDest, QStringLiteral("Вал"), QStringLiteral("Валютный"));
             PickByName(doc->edTradePlace, QStringLiteral("Гипер"), shop);
             PickByName(doc->edComm, QStringLiteral("Пок"), exchangeName);
             ClickLock(doc->sbLockRate);
             TypeField(doc->edSourceAmount, QStringLiteral("12 345 678 901 234,50"));
             TypeField(doc->edDestAmount, QStringLiteral("135 802 467 913,58"));
         },
         QStringLiteral("SELECT S.Name, E.SourceAmount, SM.Sign, D.Name, E.DestAmount, DM.Sign FROM MoneyExchange E "
                        "JOIN Account S ON S.Id = E.Source JOIN Account D ON D.Id = E.Dest "
                        "JOIN MoneyType SM ON SM.Id = E.SourceMoneyType JOIN MoneyType DM ON DM.Id = E.DestMoneyType "
                        "WHERE E.Id = ?"),
         {"Кошелек|12345678901234.5|РУБЛ|Валютный|135802467913.58|ДОЛЛ"}, "SourceAmount", 12345678901234.5,
         {"Кошелек|-12345678901234.5|РУБЛ", "Карта|0|РУБЛ", "Валютный|135802467913.58|ДОЛЛ"}},
        // The stored one's second line's quantity goes from 2 to 4: 1 x 12 345 678 901 234,50 + 4 x 7 654 321,25
        // = 12 345 678 901 234,50 + 30 617 285,00 = 12 345 709 518 519,50 into the card account.
        {"an edited income of two lines", "IncomeCard", "IncomeList", "Income",
         [&] {
             TIncome e;
             e.SetAttrValue("Account", B);
             e.SetAttrValue("TransferDate", Day(2026, 3, 14));
             for (const auto &[comm, qty, price] : {std::tuple{salary, 1.0, 12345678901234.5},
                                                    std::tuple{bonus, 2.0, 7654321.25}}) {
                 auto *line = static_cast<TEarnSpendItem *>(e.Items->Add());
                 line->SetAttrValue("Comm", comm);
                 line->SetAttrValue("Qty", qty);
                 line->SetAttrValue("Price", price);
             }
             e.Save();
             return e.Id();
         },
         [&](TfrmCard *card) { RetypeCell(static_cast<TfrmEarnSpendCard *>(card), 1, QStringLiteral("Qty"), QStringLiteral("4,00")); },
         QStringLiteral("SELECT Qty, Price FROM IncomeItem WHERE Income = ? ORDER BY Id"),
         {"1|12345678901234.5", "4|7654321.25"}, "Total", 12345709518519.5,
         {"Кошелек|0|РУБЛ", "Карта|12345709518519.5|РУБЛ", "Валютный|0|ДОЛЛ"}},
        // Stored: 12 345 678 901 234,50 sent, 12 345 678 888 888,50 come. The sent amount typed anew as
        // 12 345 678 911 234,50: the fee follows, 12 345 678 911 234,50 - 12 345 678 888 888,50 = 22 346,00.
        {"an edited transfer with a fee", "MoneyTransferCard", "MoneyTransferList", "MoneyTransfer",
         [&] {
             TMoneyTransfer t;
             t.SetAttrValue("CalcField", qint32(mtcfFee));
             t.SetAttrValue("Source", A);
             t.SetAttrValue("Dest", B);
             t.SetAttrValue("Amount", 12345678901234.5);
             t.SetAttrValue("DestAmount", 12345678888888.5);
             t.SetAttrValue("Comm", toCard);
             t.SetAttrValue("FeeComm", fee);
             t.SetAttrValue("Organization", Shop);
             t.SetAttrValue("UserVL", User);
             t.SetAttrValue("TransferDate", Day(2026, 3, 14));
             t.Save();
             return t.Id();
         },
         [&](TfrmCard *card) {
             TypeField(static_cast<TfrmMoneyTransferCard *>(card)->edAmount, QStringLiteral("12 345 678 911 234,50"));
         },
         QStringLiteral("SELECT S.Name, T.Amount, D.Name, T.DestAmount, T.Fee, M.Sign FROM MoneyTransfer T "
                        "JOIN Account S ON S.Id = T.Source JOIN Account D ON D.Id = T.Dest "
                        "JOIN MoneyType M ON M.Id = T.MoneyType WHERE T.Id = ?"),
         {"Кошелек|12345678911234.5|Карта|12345678888888.5|22346|РУБЛ"}, "Amount", 12345678911234.5,
         {"Кошелек|-12345678911234.5|РУБЛ", "Карта|12345678888888.5|РУБЛ", "Валютный|0|ДОЛЛ"}},
        // Stored: 12 345 678 901 234,50 roubles for 135 802 467 913,58 of the other money, the rate computed;
        // the received amount typed anew as 135 802 468 000,00.
        {"an edited currency exchange", "MoneyExchangeCard", "MoneyExchangeList", "MoneyExchange",
         [&] {
             TMoneyExchange e;
             e.SetAttrValue("CalcField", qint32(mecfRate));
             e.SetAttrValue("Source", A);
             e.SetAttrValue("Dest", U);
             e.SetAttrValue("TradePlace", Shop);
             e.SetAttrValue("SourceAmount", 12345678901234.5);
             e.SetAttrValue("DestAmount", 135802467913.58);
             e.SetAttrValue("Comm", exchange);
             e.SetAttrValue("UserVL", User);
             e.SetAttrValue("ExchangeDate", Day(2026, 3, 14));
             e.Save();
             return e.Id();
         },
         [&](TfrmCard *card) {
             TypeField(static_cast<TfrmMoneyExchangeCard *>(card)->edDestAmount, QStringLiteral("135 802 468 000,00"));
         },
         QStringLiteral("SELECT S.Name, E.SourceAmount, SM.Sign, D.Name, E.DestAmount, DM.Sign FROM MoneyExchange E "
                        "JOIN Account S ON S.Id = E.Source JOIN Account D ON D.Id = E.Dest "
                        "JOIN MoneyType SM ON SM.Id = E.SourceMoneyType JOIN MoneyType DM ON DM.Id = E.DestMoneyType "
                        "WHERE E.Id = ?"),
         {"Кошелек|12345678901234.5|РУБЛ|Валютный|135802468000|ДОЛЛ"}, "SourceAmount", 12345678901234.5,
         {"Кошелек|-12345678901234.5|РУБЛ", "Карта|0|РУБЛ", "Валютный|135802468000|ДОЛЛ"}},
    };
    const QString lost = QStringLiteral("Соединение с сервером баз данных \"127.0.0.1/%1\" потеряно").arg(Relay->Port());
    const QString saved = QStringLiteral("Соединение с базой данных было потеряно после того, как она получила "
                                         "сохранение. Программа соединилась с ней снова: сохранение выполнено, "
                                         "повторять его не нужно.");
    // The connection cut after the commit, while the windows read the saved document.
    const QString unread = QStringLiteral("Окна не прочитали изменение: соединение с базой данных прервалось, когда "
                                          "они его читали. Изменение выполнено, повторять его не нужно. Программа "
                                          "соединится с базой данных снова при следующем действии; чтобы прочитать "
                                          "список заново, нажмите в нем F5.");

    qsizetype named = 0;
    for (const auto &c : cases) {
        if (document != QString::fromUtf8(c.Name))
            continue;
        ++named;
        SCOPED_TRACE(c.Name);
        int packets = -1; // of one save, counted first
        auto commits = std::make_shared<TCommitPackets>(*Relay);
        const auto swept = [&](int cut) { return cut < 0 || cut % modulus == residue; };
        // The household, its articles and the document the card opens, made once and copied for each cut.
        Prepared.clear();
        FreshHousehold();
        ASSERT_FALSE(HasFatalFailure());
        bread = NewNamed<TCommodity>(breadName);
        cheese = NewNamed<TCommodity>(cheeseName);
        salary = NewNamed<TCommodity>(salaryName);
        bonus = NewNamed<TCommodity>(bonusName);
        toCard = NewNamed<TCommodity>(toCardName);
        fee = NewNamed<TCommodity>(feeName);
        exchange = NewNamed<TCommodity>(exchangeName);
        const TId stored = c.Stored();
        PrepareHousehold();
        ASSERT_FALSE(HasFatalFailure());
        for (int cut = -1; cut <= packets; ++cut) {
            if (!swept(cut))
                continue;
            SCOPED_TRACE(cut < 0 ? std::string("counted") : "cut after " + std::to_string(cut) + " of " + std::to_string(packets) + " packets");
            QElapsedTimer timer;
            timer.start();
            FreshHousehold();
            ASSERT_FALSE(HasFatalFailure());
            GetDefaultSettingsManager()->GetNode<TExpenseDefaultSettings>()->SetAttrValue("Account", A);
            auto *list = OpenForm<TfrmList>(c.List);
            ASSERT_NE(list, nullptr);
            auto *card = OpenForm<TfrmCard>(c.Card, stored);
            ASSERT_NE(card, nullptr);
            QPointer<TfrmCard> alive = card;
            const qint64 prepared = timer.elapsed();
            c.Type(card);
            ASSERT_FALSE(HasFatalFailure());
            ExpectShownAsTyped();
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_EQ(caught->Messages, QStringList());
            const qint64 typed = timer.elapsed();

            if (cut < 0) {
                Storage->GetHandlers()->Add(commits);
                Relay->CountPackets();
            } else
                Relay->CutAfter(cut);
            Click(card->btnOK);
            PumpEvents(50);
            if (cut < 0) {
                packets = Relay->Packets();
                Storage->GetHandlers()->Remove(commits);
                ASSERT_GT(packets, 0);
                ASSERT_FALSE(commits->At.isEmpty());
                EXPECT_TRUE(alive.isNull());
                EXPECT_EQ(caught->Messages, QStringList());
                std::printf("[ sweep    ] %s: %d packets; %lld ms (household %lld, typing %lld)\n", c.Name, packets,
                            timer.elapsed(), prepared, typed - prepared);
                continue;
            }
            // As told: again while told to repeat (a repeat "позже" too: the server is reachable at once).
            const bool cutMet = Relay->HasCut(), closedAtFirst = alive.isNull();
            QStringList told = caught->Messages;
            for (int again = 0; alive && again < 5 && !caught->Messages.isEmpty()
                                && caught->Messages.last().contains(QStringLiteral("овторите"));
                 ++again) {
                caught->Messages.clear();
                Click(card->btnOK);
                PumpEvents(50);
                told += caught->Messages;
            }
            // What the last press told: the card's own or the list's.
            const QStringList last = caught->Messages;
            // The cut connection's transaction may still hold its rows when the
            // repeat comes: told to repeat later, nothing stored, the card kept.
            const QString conflict = QStringLiteral("Повторите сохранение позже.");
            // A list whose read of the saved document was cut says the save is done.
            const auto listNotice = [](const QString &m) {
                return m.startsWith(QStringLiteral("Список \"")) && m.contains(QStringLiteral("повторять его не нужно"))
                       && m.endsWith(QStringLiteral("нажмите в нем F5."));
            };
            for (const QString &m : told)
                EXPECT_TRUE(m.startsWith(lost) || m == saved || m == unread || m.endsWith(conflict) || listNotice(m))
                    << qPrintable(m);
            EXPECT_TRUE(alive.isNull()) << "the card closes once the save is done: " << qPrintable(told.join('\n'));
            // The press that closed the card saved: nothing it told asks for a repeat.
            if (!alive) {
                for (const QString &m : last)
                    EXPECT_FALSE(m.startsWith(lost)) << "the closing press: " << qPrintable(m);
            }
            if (alive) {
                alive->ForceClose();
                PumpEvents();
            }
            caught->Messages.clear();

            // Stored once as typed, each balance moved once.
            EXPECT_EQ(Stored(QStringLiteral("SELECT COUNT(*) FROM ") + c.Table).AsInteger(), 1);
            const TId id = Stored(QStringLiteral("SELECT MIN(Id) FROM ") + c.Table).AsInt64();
            {
                TIBStorage other;
                other.Connect(Server->ServerName(), DatabasePath, TTestFirebirdServer::User(), Server->Password());
                EXPECT_EQ(SqlRows(other, c.Kept, {id}), c.Typed);
                EXPECT_EQ(SqlRows(other, balances, {A, B, U}), c.Balances);
            }

            // The list shows it, or was told of the cut.
            const auto listed = [&] {
                for (int row = 0; row < list->Collection()->LoadedCount(); ++row) {
                    const TCoatedObject *o = list->Collection()->GetItem(row);
                    if (IdOfObject(o) == id)
                        return o->GetAttrValue(c.ListedAttr).AsDouble() == c.Listed;
                }
                return false;
            };
            const bool short_ = !listed();
            if (short_) {
                EXPECT_TRUE(!last.isEmpty() && (last.last() == unread || listNotice(last.last())))
                    << "a list short of the saved document says so: " << qPrintable(last.join('\n'));
                list->ugItems->setFocus();
                QTest::keyClick(list->ugItems, Qt::Key_F5);
                PumpEvents();
                EXPECT_TRUE(listed()) << "F5 shows it";
                EXPECT_EQ(caught->Messages, QStringList());
            }
            QStringList atCommits;
            for (const int at : commits->At)
                atCommits << QString::number(at);
            std::printf("[ sweep    ] %s, cut %d of %d (commits at %s)%s: card %s; %s%s; %lld ms (household %lld, "
                        "typing %lld)\n",
                        c.Name, cut, packets,
                        qPrintable(atCommits.join(',')), cutMet ? "" : " (not met)",
                        closedAtFirst ? "closed at the first press" : "kept open",
                        qPrintable(told.isEmpty() ? QStringLiteral("nothing told")
                                                  : QStringLiteral("told %1 time(s), last: ").arg(told.size()) + told.last().left(60)),
                        short_ ? " (list short)" : "", timer.elapsed(), prepared, typed - prepared);
        }
    }
    EXPECT_EQ(named, 1) << "the document named is a row of the sweep";
}

// A part of the sweep: the cuts of a document's save whose number leaves Residue when divided by
// Modulus. The parts of a document cut each of its packets once between them; each part is a suite
// of its own, for the suites run side by side.
struct TSweepPart
{
    const char *Document;
    int Residue, Modulus;
};
void PrintTo(const TSweepPart &p, std::ostream *os)
{
    *os << p.Document << ", cuts " << p.Residue << " mod " << p.Modulus;
}

class LostAnswerSweep : public LostAnswerCards, public ::testing::WithParamInterface<TSweepPart>
{
};

TEST_P(LostAnswerSweep, ASaveCutAtAnyPacketIsStoredOnceAndListedOrToldSo)
{
    SweepCuts(QString::fromUtf8(GetParam().Document), GetParam().Residue, GetParam().Modulus);
}

// The longer saves in more parts, for parts of about equal length.
#define VELMORA_SWEEP_PART(prefix, document, residue, modulus)                                                    \
    INSTANTIATE_TEST_SUITE_P(prefix, LostAnswerSweep, ::testing::Values(TSweepPart{document, residue, modulus}))
VELMORA_SWEEP_PART(NewExpense0, "a new expense of three lines", 0, 3);
VELMORA_SWEEP_PART(NewExpense1, "a new expense of three lines", 1, 3);
VELMORA_SWEEP_PART(NewExpense2, "a new expense of three lines", 2, 3);
VELMORA_SWEEP_PART(EditedExpense0, "an edited expense", 0, 2);
VELMORA_SWEEP_PART(EditedExpense1, "an edited expense", 1, 2);
VELMORA_SWEEP_PART(NewIncome0, "a new income of two lines", 0, 2);
VELMORA_SWEEP_PART(NewIncome1, "a new income of two lines", 1, 2);
VELMORA_SWEEP_PART(EditedIncome0, "an edited income of two lines", 0, 2);
VELMORA_SWEEP_PART(EditedIncome1, "an edited income of two lines", 1, 2);
VELMORA_SWEEP_PART(NewTransfer, "a new transfer with a fee", 0, 1);
VELMORA_SWEEP_PART(EditedTransfer, "an edited transfer with a fee", 0, 1);
VELMORA_SWEEP_PART(NewExchange, "a new currency exchange", 0, 1);
VELMORA_SWEEP_PART(EditedExchange, "an edited currency exchange", 0, 1);
#undef VELMORA_SWEEP_PART

// Between them the parts cut every packet of each document's save once: a document's parts share
// one modulus and take each residue once. Read from the parts registered, as ctest runs them.
TEST(LostAnswerSweepParts, CutEachPacketOfEachDocumentOnce)
{
    static const QRegularExpression part(QStringLiteral("^(.+), cuts (\\d+) mod (\\d+)$"));
    QMap<QString, QList<int>> residues;
    QMap<QString, QSet<int>> moduli;
    const ::testing::UnitTest *all = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < all->total_test_suite_count(); ++i) {
        const ::testing::TestSuite *suite = all->GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const ::testing::TestInfo *test = suite->GetTestInfo(j);
            if (!QByteArray(suite->name()).endsWith("/LostAnswerSweep") || !test->value_param())
                continue;
            const QRegularExpressionMatch m = part.match(QString::fromUtf8(test->value_param()));
            ASSERT_TRUE(m.hasMatch()) << test->value_param();
            residues[m.captured(1)] << m.captured(2).toInt();
            moduli[m.captured(1)] << m.captured(3).toInt();
        }
    }
    EXPECT_EQ(residues.keys(), QStringList({"a new currency exchange", "a new expense of three lines",
                                            "a new income of two lines", "a new transfer with a fee",
                                            "an edited currency exchange", "an edited expense",
                                            "an edited income of two lines", "an edited transfer with a fee"}));
    for (auto it = residues.begin(); it != residues.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        ASSERT_EQ(moduli[it.key()].size(), 1);
        const int modulus = *moduli[it.key()].begin();
        QList<int> sorted = it.value();
        std::sort(sorted.begin(), sorted.end());
        QList<int> each;
        for (int r = 0; r < modulus; ++r)
            each << r;
        EXPECT_EQ(sorted, each);
    }
}

// Notes how many packets the relay had passed at each commit of an update
// step's transaction (the runner's, in which the version is saved at a level
// of its own; the reads between the steps commit theirs alone), and has the
// relay lose the Target-th such commit, or its answer, when armed.
class TUpdateCommitCut : public TBasicStorageHandler
{
public:
    explicit TUpdateCommitCut(TTestTcpRelay &relay)
        : m_relay(relay)
    {
    }
    enum class TCut { None, Commit, CommitAnswer };
    void AfterStartTransaction(IStorage &storage) override
    {
        if (storage.GetTransactionLevel() == 2)
            m_stepTransaction = true;
    }
    void BeforeCommit(IStorage &storage) override
    {
        if (storage.GetTransactionLevel() != 1 || !m_stepTransaction)
            return;
        At << m_relay.Packets();
        if (At.size() != Target)
            return;
        if (Cut == TCut::Commit)
            m_relay.LoseNextRequest();
        else if (Cut == TCut::CommitAnswer)
            m_relay.LoseNextAnswer();
    }
    void AfterCommit(IStorage &storage) override { Ended(storage); }
    void AfterRollback(IStorage &storage) override { Ended(storage); }
    TCut Cut = TCut::None;
    int Target = 1;
    QList<int> At;

private:
    void Ended(IStorage &storage)
    {
        if (storage.GetTransactionLevel() == 0)
            m_stepTransaction = false;
    }
    TTestTcpRelay &m_relay;
    bool m_stepTransaction = false;
};

// The database update a start runs on a database of the oldest released
// schema, on a server reached through a relay that cuts the connection:
// before each step's commit reaches the server, after it did with its answer
// lost, and at packets spread over each step's work. Each cut start tells
// the person the connection was lost and ends; the next start goes on from
// the version the server kept, and the last one leaves the database as an
// uncut update does.
class LostUpdateSweep : public ServerStorage
{
protected:
    void SetUp() override
    {
        ServerStorage::SetUp();
        if (HasFatalFailure())
            return;
        const QString relayed = Relay.Start(Server->Port());
        ASSERT_TRUE(relayed.isEmpty()) << qPrintable(relayed);
        m_previous = SetApplicationExceptionHandler(
            [this](TObject *, std::exception_ptr e) { Shown << GetExceptionMessage(e); });
        m_handlerSet = true;
    }
    void TearDown() override
    {
        if (m_handlerSet)
            SetApplicationExceptionHandler(m_previous);
        ServerStorage::TearDown();
    }

    // A database of the oldest released schema restored on the server; its path.
    QString OldDatabase(const QString &fileName)
    {
        // The build leaves the backup it made that database from beside it.
        const QString backup = QFileInfo(QStringLiteral(VELMORA_TEST_OLD_SCHEMA_FDB)).absolutePath()
            + QStringLiteral("/vl-1.0.0-test/built.fbk");
        QString path;
        const QString error = Server->RestoreDatabase(backup, fileName, path);
        EXPECT_TRUE(error.isEmpty()) << qPrintable(error);
        return path;
    }
    QString Lost() const
    {
        return QStringLiteral("Соединение с сервером баз данных \"127.0.0.1/%1\" потеряно").arg(Relay.Port());
    }

    // One start of the program on the database through the relay, from its
    // connection to its update, which it ends as the start does: what the
    // start ends with telling the person, empty when the update went through.
    // CutAfter, when not negative, cuts after that many packets of the update.
    QString Start(const QString &path, TUpdateCommitCut::TCut cut, int cutAfter = -1, int target = 1)
    {
        auto program = std::make_shared<TIBStorage>();
        program->Connect(QStringLiteral("127.0.0.1/%1").arg(Relay.Port()), path, TTestFirebirdServer::User(),
                         Server->Password());
        const TId attachment = Cell(*program, "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").AsInt64();
        SetDefaultStorage(program);
        const auto commits = std::make_shared<TUpdateCommitCut>(Relay);
        commits->Cut = cut;
        commits->Target = target;
        program->GetHandlers()->Add(commits);
        Relay.CountPackets();
        if (cutAfter >= 0)
            Relay.CutAfter(cutAfter);
        QString told;
        try {
            RunDBUpdates(GetDBUpdateManager(), 1);
        } catch (const EAbort &) {
            told = QStringLiteral("<silent abort>");
        } catch (const Exception &e) {
            told = e.Message();
        }
        Packets = Relay.Packets();
        CutMade = cutAfter >= 0 && Relay.HasCut();
        CommitsAt = commits->At;
        // Not armed beyond this start.
        if (cutAfter >= 0 && !CutMade)
            Relay.CutAfter(1 << 29);
        program->GetHandlers()->Remove(commits);
        SetDefaultStorage(nullptr);
        program->Disconnect();
        program.reset();
        // The next start comes once the server has ended the cut connection.
        auto watcher = std::make_shared<TIBStorage>();
        watcher->Connect(Server->ServerName(), path, TTestFirebirdServer::User(), Server->Password());
        for (int i = 0; i < 1000; ++i) {
            if (Cell(*watcher, "SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?", {attachment})
                    .AsInteger()
                == 0)
                break;
            QThread::msleep(10);
        }
        return told;
    }

    // Reads of the database directly from the server.
    std::shared_ptr<TIBStorage> Direct(const QString &path)
    {
        auto storage = std::make_shared<TIBStorage>();
        storage->Connect(Server->ServerName(), path, TTestFirebirdServer::User(), Server->Password());
        return storage;
    }
    QString Version(const QString &path)
    {
        return SqlRows(*Direct(path), "SELECT MajorVersion, MinorVersion, ReleaseVersion FROM DBInfo")
            .join(QLatin1Char(';'))
            .replace(QLatin1Char('|'), QLatin1Char('.'));
    }
    // Below zero, zero or above when A is older than, the same as or newer than B ("1.4.16").
    static int CompareVersions(const QString &a, const QString &b)
    {
        const QStringList x = a.split(QLatin1Char('.')), y = b.split(QLatin1Char('.'));
        for (int i = 0; i < 3; ++i)
            if (const int d = x.value(i).toInt() - y.value(i).toInt())
                return d;
        return 0;
    }
    // Columns with their types, null flags and places, indexes by their
    // columns and what they refer to (generated names differ after a
    // rolled-back step), and every row of every table but the version's,
    // without its id (its first column), numbers of three digits and more
    // read "#": the ids a step drew from a sequence or a table's generator
    // before it was rolled back are drawn no more, so the rows it makes again
    // take others, and so do the rows that refer to them.
    QStringList Fingerprint(const QString &path)
    {
        auto storage = Direct(path);
        QStringList out = SqlRows(
            *storage,
            "SELECT TRIM(rf.RDB$RELATION_NAME), TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$FIELD_SUB_TYPE, "
            "f.RDB$FIELD_SCALE, f.RDB$CHARACTER_LENGTH, COALESCE(rf.RDB$NULL_FLAG, 0), rf.RDB$FIELD_POSITION "
            "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
            "WHERE COALESCE(rf.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, 2");
        QMap<QString, QString> indexes;
        for (const QString &row : SqlRows(
                 *storage,
                 "SELECT TRIM(i.RDB$INDEX_NAME), TRIM(i.RDB$RELATION_NAME), COALESCE(i.RDB$UNIQUE_FLAG, 0), "
                 "TRIM(r.RDB$RELATION_NAME), TRIM(s.RDB$FIELD_NAME) FROM RDB$INDICES i "
                 "JOIN RDB$INDEX_SEGMENTS s ON s.RDB$INDEX_NAME = i.RDB$INDEX_NAME "
                 "LEFT JOIN RDB$INDICES r ON r.RDB$INDEX_NAME = i.RDB$FOREIGN_KEY "
                 "WHERE COALESCE(i.RDB$SYSTEM_FLAG, 0) = 0 ORDER BY 1, s.RDB$FIELD_POSITION")) {
            const QStringList cells = row.split(QLatin1Char('|'));
            QString &text = indexes[cells.at(0)];
            if (text.isEmpty())
                text = QStringLiteral("index %1 unique %2 refers %3 on").arg(cells.at(1), cells.at(2), cells.at(3));
            text += QLatin1Char(' ') + cells.at(4);
        }
        QStringList indexTexts = indexes.values();
        indexTexts.sort();
        out += indexTexts;
        for (const TVariant &table :
             SqlColumn(*storage, "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) "
                                 "= 0 AND RDB$VIEW_BLR IS NULL ORDER BY 1")) {
            if (table.AsString() == QLatin1String("DBINFO"))
                continue;
            static const QRegularExpression id(QStringLiteral("(?<![\\d.])\\d{3,}(?![\\d.])"));
            QStringList rows = SqlRows(*storage, QStringLiteral("SELECT * FROM \"%1\"").arg(table.AsString()));
            for (QString &row : rows)
                row = row.section(QLatin1Char('|'), 1).replace(id, QStringLiteral("#"));
            rows.sort();
            for (const QString &row : std::as_const(rows))
                out << table.AsString() + QStringLiteral(": ") + row;
        }
        return out;
    }

    TTestTcpRelay Relay;
    QStringList Shown;
    int Packets = 0;
    bool CutMade = false;
    QList<int> CommitsAt;

private:
    TApplicationExceptionHandler m_previous;
    bool m_handlerSet = false;
};

TEST_F(LostUpdateSweep, AnUpdateCutAtAnyPointIsToldAndTheNextStartFinishesIt)
{
    // An uncut update: what it leaves, and how many packets it takes.
    const QString reference = OldDatabase(QStringLiteral("reference.fdb"));
    ASSERT_EQ(Version(reference), QStringLiteral("1.0.0"));
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(Start(reference, TUpdateCommitCut::TCut::None), QString());
    const int packets = Packets;
    const qint64 uncutMs = clock.elapsed();
    ASSERT_EQ(Shown, QStringList());
    const QString current = Version(reference);
    const QSet<QString> versions = DBUpdateStepVersions();
    ASSERT_TRUE(versions.contains(current)) << qPrintable(current);
    ASSERT_NE(current, QStringLiteral("1.0.0"));
    const QStringList expected = Fingerprint(reference);

    // The packets of each step's work are cut at one in every Stride, so that
    // the sweep's starts stay near Budget and its time within a few minutes.
    const int budget = 150;
    const int stride = std::max(1, (packets + budget - 1) / budget);
    const QString path = OldDatabase(QStringLiteral("cut.fdb"));
    QString version = Version(path);
    int starts = 0, cuts = 0;
    bool finished = false;
    auto cutStart = [&](const char *what, TUpdateCommitCut::TCut cut, int cutAfter, int target) {
        SCOPED_TRACE(QStringLiteral("%1 at version %2, cut after %3 packets, step commit %4")
                         .arg(QLatin1String(what), version)
                         .arg(cutAfter)
                         .arg(target)
                         .toStdString());
        Shown.clear();
        const QString told = Start(path, cut, cutAfter, target);
        ++starts;
        const QString now = Version(path);
        EXPECT_TRUE(versions.contains(now)) << qPrintable(now);
        EXPECT_GE(CompareVersions(now, version), 0) << qPrintable(now);
        if (told.isEmpty() && !CutMade && CommitsAt.isEmpty()) {
            // Nothing left to update.
            EXPECT_EQ(now, current);
            finished = true;
        } else {
            ++cuts;
            // The start ends: the person is told the update goes on at the next start.
            EXPECT_TRUE(told.startsWith(QStringLiteral("Обновление базы данных прервано:\r\n") + Lost()))
                << qPrintable(told);
            EXPECT_TRUE(told.endsWith(QStringLiteral("при следующем запуске программа проверит версию базы данных "
                                                     "и продолжит обновление.")))
                << qPrintable(told);
            EXPECT_EQ(told.count(Lost()), 1) << "the loss told once: " << qPrintable(told);
            EXPECT_EQ(Shown, QStringList()) << "the start's message alone";
        }
        version = now;
    };
    // The step commit of a start the sweep is at: the first, or a later one
    // when a patch that a step needs made before it commits first; the patch
    // keeps no version, and the next start makes it again.
    int target = 1;
    while (!finished && !HasFailure()) {
        ASSERT_LT(starts, 3000) << "the sweep goes on";
        const QString before = version;
        // The commit lost on its way: the step is not made.
        cutStart("the commit lost", TUpdateCommitCut::TCut::Commit, -1, target);
        if (finished || HasFailure())
            break;
        EXPECT_EQ(version, before);
        ASSERT_GE(CommitsAt.size(), target);
        // Cuts within the work between the commit before and this one: the step is not made.
        const int from = target > 1 ? CommitsAt.at(target - 2) + 1 : 0, to = CommitsAt.at(target - 1);
        for (int at = from; at < to && !HasFailure(); at += stride) {
            cutStart("a cut in the work", TUpdateCommitCut::TCut::None, at, target);
            if (!CutMade)
                break;
        }
        if (HasFailure())
            break;
        // The commit made, its answer lost: the next start goes on after it.
        cutStart("the commit's answer lost", TUpdateCommitCut::TCut::CommitAnswer, -1, target);
        target = version == before ? target + 1 : 1;
    }
    ASSERT_FALSE(HasFailure());
    // The start after the last cut updated the rest; one more finds nothing to do.
    Shown.clear();
    EXPECT_EQ(Start(path, TUpdateCommitCut::TCut::None), QString());
    EXPECT_EQ(Shown, QStringList());
    EXPECT_EQ(Version(path), current);
    const QStringList made = Fingerprint(path);
    QStringList missing, extra;
    for (const QString &line : expected)
        if (!made.contains(line))
            missing << line.left(300);
    for (const QString &line : made)
        if (!expected.contains(line))
            extra << line.left(300);
    EXPECT_EQ(made.size(), expected.size());
    EXPECT_EQ(missing, QStringList()) << "of an uncut update, missing";
    EXPECT_EQ(extra, QStringList()) << "not of an uncut update";
    std::printf("[ sweep    ] %d packets in an uncut update (%lld ms), every %d cut: %d starts, %d cut\n", packets,
                qint64(uncutMs), stride, starts, cuts);
}

TEST(TestFirebirdServer, RefusesAPortThatIsTaken)
{
    QTcpServer stranger;
    ASSERT_TRUE(stranger.listen(QHostAddress::LocalHost, 0));
    TTestFirebirdServer server;
    const QString error = server.Start(stranger.serverPort());
    EXPECT_TRUE(error.contains(QStringLiteral("taken"))) << qPrintable(error);
    EXPECT_FALSE(server.IsRunning());
}

} // namespace
