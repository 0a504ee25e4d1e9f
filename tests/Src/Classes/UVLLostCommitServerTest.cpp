// Changes of several rows in one transaction whose commit reached the server
// while its answer was lost on the way back (a relay between the program and
// the server drops it and cuts the connection): each is found made, or told
// that it may have been made and where to look, and never made twice.
#include "FinanceTestEnv.h"
#include "LoseAtCommit.h"
#include "RaisedMessage.h"
#include "TestFirebirdServer.h"
#include "TestQueries.h"
#include "TestTcpRelay.h"
#include "UKAppException.h"
#include "UKDefaultSettingsManager.h"
#include "UVLAccountList.h"
#include "UVLCommodity.h"
#include "UVLDownloadMoneyTypeRates.h"
#include "UVLExpense.h"
#include "UVLIBStorage.h"
#include "UVLMergeDlg.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeRateSource.h"

#include <gtest/gtest.h>

namespace {

const QString MadeText = QStringLiteral("Соединение с базой данных было потеряно после того, как она получила "
                                        "изменение. Программа соединилась с ней снова: изменение выполнено, "
                                        "повторять его не нужно.");

QString MayBeMadeText(const QString &where)
{
    return QStringLiteral("Соединение с базой данных было потеряно после того, как она получила изменение, и пока "
                          "не восстановлено: изменение, возможно, выполнено. Прежде чем повторять его, проверьте %1.")
        .arg(where);
}

class LostCommitServer : public ::testing::Test
{
protected:
    // One server and one restored template per test program.
    static void SetUpTestSuite()
    {
        Server = new TTestFirebirdServer;
        StartError = Server->Start();
        if (StartError.isEmpty())
            StartError = Server->RestoreDatabase(QStringLiteral(VELMORA_TEMPLATE_FBK), QStringLiteral("lost.fdb"),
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
        const QString relayed = Relay.Start(Server->Port());
        ASSERT_TRUE(relayed.isEmpty()) << qPrintable(relayed);
        Storage = std::make_shared<TIBStorage>();
        Storage->Connect(QStringLiteral("127.0.0.1/%1").arg(Relay.Port()), DatabasePath, TTestFirebirdServer::User(),
                         Server->Password());
        SetDefaultStorage(Storage);
        Storage->GetHandlers()->Add(Loser);
        // What the program tells the person without stopping the action.
        Previous = SetApplicationExceptionHandler([this](TObject *, std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const Exception &x) {
                Told << x.Message();
            }
        });
    }

    void TearDown() override
    {
        SetApplicationExceptionHandler(Previous);
        FreeDefaultSettingsManager();
        SetDefaultStorage(nullptr);
        if (Storage) {
            Storage->GetHandlers()->Remove(Loser);
            Relay.SetRefused(false);
            Storage->Disconnect(); // while the relay is there
        }
        Storage.reset();
    }

    // A connection of its own, past the relay: what another computer reads.
    std::shared_ptr<TIBStorage> Other() const
    {
        auto other = std::make_shared<TIBStorage>();
        other->Connect(Server->ServerName(), DatabasePath, TTestFirebirdServer::User(), Server->Password());
        return other;
    }

    // Runs the action with the answer to its commit lost and the server
    // reachable again at once or not; the action's message.
    QString LoseCommitOf(const std::function<void()> &action, bool reachable)
    {
        Told.clear();
        Relay.SetRefused(!reachable);
        Loser->Armed = true;
        const int lostBefore = Relay.AnswersLost();
        const QString message = RaisedMessage(action);
        EXPECT_EQ(Relay.AnswersLost(), lostBefore + 1);
        Relay.SetRefused(false);
        return message;
    }

    static TTestFirebirdServer *Server;
    static QString StartError;
    static QString DatabasePath;
    TTestTcpRelay Relay;
    std::shared_ptr<TLoseAtCommit> Loser = std::make_shared<TLoseAtCommit>(Relay);
    std::shared_ptr<TIBStorage> Storage;
    QStringList Told;
    TApplicationExceptionHandler Previous;
};

TTestFirebirdServer *LostCommitServer::Server = nullptr;
QString LostCommitServer::StartError;
QString LostCommitServer::DatabasePath;

// The rate download's save: the rates of two days, one of them stored before
// and changed by the download, or both new; whether the save is found made at
// once or the person repeats it after being told it may have been made, each
// rate is stored once and holds the downloaded value.
TEST_F(LostCommitServer, ARateDownloadWhoseAnswerWasLostStoresEachRateOnce)
{
    const TDateTime day1 = EncodeDate(2026, 11, 23), day2 = EncodeDate(2026, 11, 24);
    const struct {
        const char *Name;
        bool Reachable;
        bool StoredBefore; // the first day's rate, else none
    } cases[] = {
        {"the connection made again at once", true, true},
        {"the server reached only at the repeat", false, true},
        {"every rate new, the server reached only at the repeat", false, false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ++n;
        // Codes of their own per case: the download matches every money type by code.
        const QString buyCode = QStringLiteral("ZLT%1").arg(QChar(u'A' + n));
        const QString sellCode = QStringLiteral("KRN%1").arg(QChar(u'A' + n));
        TMoneyType buy, sell;
        buy.SetAttrValue("Name", QStringLiteral("Злотый поездки, случай %1").arg(n));
        buy.SetAttrValue("Code", buyCode);
        buy.Save();
        sell.SetAttrValue("Name", QStringLiteral("Крона поездки, случай %1").arg(n));
        sell.SetAttrValue("Code", sellCode);
        sell.Save();
        TMoneyTypeRateSource source;
        source.SetAttrValue("Name", QStringLiteral("Центральный банк страны поездки, случай %1").arg(n));
        source.SetAttrValue("Code", QStringLiteral("CBPT%1").arg(n));
        source.SetAttrValue("UpdateKind", int(mtrukLastRates));
        source.SetAttrValue("UpdateInterval", 1);
        source.Save();
        // 5,25 crowns a zloty on the first day (the zloty has the smaller id, so it buys).
        if (c.StoredBefore) {
            TMoneyTypeRate old;
            old.SetAttrValue("RateDate", day1);
            old.SetAttrValue("BuyMoneyType", buy.Id());
            old.SetAttrValue("SellMoneyType", sell.Id());
            old.SetAttrValue("Rate", 5.25);
            old.Save();
        }

        TSourceRates rows;
        rows.append({buyCode, sellCode, day1, 5.5});
        rows.append({buyCode, sellCode, day2, 5.75});
        TDownloadedMoneyTypeRates rates;
        TIdArray unmatched;
        rows.BuildRates(rates, unmatched);
        ASSERT_EQ(rates.Count(), 2);

        const QString first = LoseCommitOf([&] { rates.Save(source.Id()); }, c.Reachable);
        if (c.Reachable) {
            EXPECT_EQ(first, QString());
            EXPECT_EQ(Told, QStringList({MadeText}));
        } else {
            EXPECT_EQ(first, MayBeMadeText(QStringLiteral("курсы валют за загруженные дни")));
            EXPECT_EQ(Told, QStringList());
            // The person repeats the save.
            EXPECT_EQ(RaisedMessage([&] { rates.Save(source.Id()); }), QString());
        }
        EXPECT_EQ(Storage->GetTransactionLevel(), 0);

        auto other = Other();
        EXPECT_EQ(SqlRows(*other,
                          "SELECT CAST(RateDate AS VARCHAR(10)), Rate, COUNT(*) FROM MoneyTypeRate WHERE "
                          "BuyMoneyType = ? AND SellMoneyType = ? GROUP BY RateDate, Rate ORDER BY RateDate",
                          {buy.Id(), sell.Id()}),
                  QStringList({"2026-11-23|5.5|1", "2026-11-24|5.75|1"}));
        EXPECT_EQ(SqlRows(*other, "SELECT CAST(CAST(LastUpdated AS DATE) AS VARCHAR(10)) FROM MoneyTypeRateSource "
                                  "WHERE Id = ?", {source.Id()}),
                  QStringList({"2026-11-24"}));
    }
}

// The merge of two accounts: the kept one takes the other's expense and
// balance; found made at once, or told that it may have been made.
TEST_F(LostCommitServer, AMergeWhoseAnswerWasLostIsFoundMadeOrToldWhereToLook)
{
    const TId bread = NewNamed<TCommodity>(QStringLiteral("Хлеб бородинский для объединения счетов"));
    const struct {
        const char *Name;
        bool Reachable;
    } cases[] = {
        {"the connection made again at once", true},
        {"the server not reached yet", false},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ++n;
        const TId rouble = NewNamed<TMoneyType>(QStringLiteral("Рубль объединения, случай %1").arg(n));
        TId ids[2] = {};
        for (int i = 0; i < 2; ++i) {
            TAccount a;
            a.SetAttrValue("Name", QStringLiteral("Кошелёк для объединения %1, случай %2").arg(i + 1).arg(n));
            a.SetAttrValue("MoneyType", rouble);
            a.Save();
            ids[i] = a.Id();
        }
        const TId keep = ids[0], drop = ids[1];
        TExpense e;
        e.SetAttrValue("Account", drop);
        e.SetAttrValue("TransferDate", EncodeDate(2026, 11, 26));
        auto *line = static_cast<TEarnSpendItem *>(e.Items->Add());
        line->SetAttrValue("Comm", bread);
        line->SetAttrValue("Qty", 3.0);
        line->SetAttrValue("Price", 1234567.0);
        e.Save();

        TAccountMergeAction action(nullptr);
        TMergeParams params;
        params.SetAttrValue("MergeSource", keep);
        params.SetAttrValue("MergeWith", drop);
        const QString message = LoseCommitOf([&] { action.Merge(params); }, c.Reachable);
        if (c.Reachable) {
            EXPECT_EQ(message, QString());
            EXPECT_EQ(Told, QStringList({MadeText}));
        } else {
            EXPECT_EQ(message, MayBeMadeText(QStringLiteral("список, в котором объединяли объекты")));
            EXPECT_EQ(Told, QStringList());
        }
        EXPECT_EQ(Storage->GetTransactionLevel(), 0);
        // Made once: the expense moved, and the kept account holds its 3 x 1 234 567 spent.
        auto other = Other();
        EXPECT_EQ(SqlRows(*other, "SELECT Id, Balance FROM Account WHERE Id IN (?, ?)", {keep, drop}),
                  QStringList({QStringLiteral("%1|-3703701").arg(keep)}));
        EXPECT_EQ(SqlRows(*other, "SELECT Account FROM Expense WHERE Id = ?", {e.Id()}),
                  QStringList({QString::number(keep)}));
    }
}

} // namespace
