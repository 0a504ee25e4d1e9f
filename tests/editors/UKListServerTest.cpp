// The list window over a database on a Firebird server, as a household shares
// one from several computers, with a relay between the program and the server
// that cuts the connection: a list whose reading was cut says so once, reads
// on at the person's next action, and F5 reads it again whole.
#include "CardTestClasses.h"
#include "CollectedExceptions.h"
#include "MdiTestHost.h"
#include "RaisedMessage.h"
#include "TestFirebirdServer.h"
#include "TestTcpRelay.h"
#include "UKList.h"
#include "WindowTestSupport.h"

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

using namespace CardTest;
using namespace WindowTest;

namespace {

constexpr int ThingCount = 545;
constexpr int PageRows = 100;

class ListOnServer : public ::testing::Test, protected TMdiTestHost
{
protected:
    static void SetUpTestSuite()
    {
        s_server = std::make_unique<TTestFirebirdServer>();
        s_error = s_server->Start();
        if (!s_error.isEmpty())
            return;
        s_error = s_server->CreateDatabase(QStringLiteral("list.fdb"), s_path);
        if (!s_error.isEmpty())
            return;
        TLoggingStorage owner;
        owner.Connect(s_server->ServerName(), s_path, TTestFirebirdServer::User(), s_server->Password());
        ExecSql(owner, QStringLiteral("CREATE SEQUENCE IdGen"));
        CreateCardTestTables(owner);
        owner.StartTransaction();
        for (int id = 1; id <= ThingCount; ++id)
            ExecSql(owner, QStringLiteral("INSERT INTO CardThing (Id, Name, Kind, Amount, ObjVersion) "
                                          "VALUES (:Id, :Name, 0, :Amount, 1)"),
                    {id, ThingName(id), id * 1000});
        owner.Commit();
        owner.Disconnect();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(s_error.isEmpty()) << qPrintable(s_error);
        const QString relayed = relay.Start(s_server->Port());
        ASSERT_TRUE(relayed.isEmpty()) << qPrintable(relayed);
        storage = std::make_shared<TLoggingStorage>();
        storage->Connect(QStringLiteral("127.0.0.1/%1").arg(relay.Port()), s_path, TTestFirebirdServer::User(),
                         s_server->Password());
        SetDefaultStorage(storage);
        ShowMdiHost(900, 600);
        TRegInfo card;
        card.Id = "ThingCard";
        card.FormClass = FormClassOf<TfrmThingCard>();
        card.Register(manager);
        reg.Id = "ThingList";
        reg.FormClass = FormClassOf<TfrmList>();
        reg.ItemClass = TCardThing::StoredClass();
        reg.CardFormId = "ThingCard";
        reg.OrderBy = "Id";
        reg.LoadFrameSize = PageRows;
        reg.RegisterWithPickLists(manager);
    }
    void TearDown() override
    {
        CloseAllForms();
        if (storage)
            storage->Disconnect(); // while the relay is there
        SetDefaultStorage(nullptr);
        storage.reset();
    }

    TfrmList *Open()
    {
        TfrmList *list = nullptr;
        manager.OpenForm("ThingList", QString(), nullptr, list);
        PumpEvents();
        return list;
    }
    // Ctrl+End until the list reads no more, as a person goes to its end; how many rows it then holds.
    static int ReadToTheEnd(TfrmList *list)
    {
        for (int press = 0; press < 20; ++press) {
            const int before = list->Collection()->LoadedCount();
            QTest::keyClick(list->ugItems, Qt::Key_End, Qt::ControlModifier);
            PumpEvents();
            if (list->Collection()->LoadedCount() == before)
                break;
        }
        return list->Collection()->LoadedCount();
    }
    // The ids of the rows the grid shows, in order.
    static QList<qint64> ShownIds(TfrmList *list)
    {
        QList<qint64> ids;
        for (int row = 0; row < list->ccdItems->rowCount(QModelIndex()); ++row)
            ids << IdOfObject(list->Collection()->GetItem(row));
        return ids;
    }
    static QList<qint64> AllIds()
    {
        QList<qint64> ids;
        for (int id = 1; id <= ThingCount; ++id)
            ids << id;
        return ids;
    }
    static QString ThingName(int id)
    {
        return QStringLiteral("Вещь домашнего хозяйства номер %1").arg(id, 4, 10, QLatin1Char('0'));
    }
    // Another computer renames the thing, straight through the server; its new name.
    static QString RenamedElsewhere(int id, int time)
    {
        const QString name = ThingName(id) + QStringLiteral(", переименована в %1-й раз").arg(time);
        TLoggingStorage other;
        other.Connect(s_server->ServerName(), s_path, TTestFirebirdServer::User(), s_server->Password());
        ExecSql(other, QStringLiteral("UPDATE CardThing SET Name = :Name WHERE Id = :Id"), {name, id});
        other.Disconnect();
        return name;
    }
    static QString ShownName(TfrmList *list, int row)
    {
        return static_cast<TCardThing *>(list->Collection()->GetItem(row))->Name;
    }
    // The wheel turned one notch toward the list's end over the grid.
    static void WheelDown(TfrmList *list)
    {
        QWidget *viewport = list->ugItems->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
        PumpEvents();
    }

    static inline std::unique_ptr<TTestFirebirdServer> s_server;
    static inline QString s_error;
    static inline QString s_path;
    TTestTcpRelay relay;
    std::shared_ptr<TLoggingStorage> storage;
    TCardTestRegistry registry;
    TListRegInfo reg;
};

// The cut swept over the points of the list's reading: after its first page,
// after some, before its last short page, and once it holds every row; another
// window's action meets it first (at some points while the engine's client
// reads ahead for the list). The list's next read says so once; the
// person's next move toward the end reads on, and the list ends with every row
// once; F5 reads it again from its first row and whole.
TEST_F(ListOnServer, ACutListSaysSoOnceAndReadsOnAtTheNextActionAndF5ReadsItWhole)
{
    enum class TNext { PageDown, Wheel, CtrlEnd, Down, F5 };
    const struct {
        const char *Name;
        int Pages;  // the pages the list read before the cut
        TNext Next; // the person's action after the message
    } cases[] = {
        {"the first page read, Page Down", 1, TNext::PageDown},
        {"two pages read, the wheel", 2, TNext::Wheel},
        {"three pages read, Ctrl+End", 3, TNext::CtrlEnd},
        {"four pages read, Down", 4, TNext::Down},
        {"the first page read, F5", 1, TNext::F5},
        {"every row read, Page Down", 6, TNext::PageDown},
    };
    const QString lost = QStringLiteral("Соединение с сервером баз данных \"127.0.0.1/%1\" потеряно").arg(relay.Port());
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ++n;
        TCollectedExceptions told;
        TfrmList *list = Open();
        ASSERT_NE(list, nullptr);
        list->ugItems->setFocus();
        for (int page = 1; page < c.Pages; ++page)
            QTest::keyClick(list->ugItems, Qt::Key_End, Qt::ControlModifier);
        PumpEvents();
        const int held = list->Collection()->LoadedCount();
        ASSERT_GE(held, std::min(c.Pages * PageRows, ThingCount));
        ASSERT_EQ(told.Messages, QStringList());

        // The cut, met first by another window's action.
        relay.Cut();
        const QString other = RaisedMessage(
            [&] { ExecSql(*storage, QStringLiteral("UPDATE CardThing SET Amount = Amount WHERE Id = 1")); });
        EXPECT_TRUE(other.startsWith(lost)) << qPrintable(other);
        // The list's next read meets it: the cut took the list's open cursor too.
        QTest::keyClick(list->ugItems, Qt::Key_End, Qt::ControlModifier);
        PumpEvents();
        const int cutAt = list->Collection()->LoadedCount();
        if (held == ThingCount) {
            EXPECT_EQ(told.Messages, QStringList()) << "a list that holds every row reads nothing";
        } else {
            ASSERT_EQ(told.Messages.size(), 1);
            EXPECT_TRUE(told.Messages.first().startsWith(lost)) << qPrintable(told.Messages.first());
            EXPECT_LT(cutAt, ThingCount);
        }
        told.Messages.clear();
        // Shown to its last row read, where a view reads no more by itself.
        const QScrollBar *bar = list->ugItems->verticalScrollBar();
        const bool atItsEnd = cutAt < ThingCount && bar->value() == bar->maximum();

        // Meanwhile another computer renames the first and the last thing: what F5 reads shows it.
        const QString first = RenamedElsewhere(1, n), last = RenamedElsewhere(ThingCount, n);

        // The person's next action reads on.
        switch (c.Next) {
        case TNext::PageDown:
            QTest::keyClick(list->ugItems, Qt::Key_PageDown);
            break;
        case TNext::Wheel:
            WheelDown(list);
            break;
        case TNext::CtrlEnd:
            QTest::keyClick(list->ugItems, Qt::Key_End, Qt::ControlModifier);
            break;
        case TNext::Down:
            QTest::keyClick(list->ugItems, Qt::Key_Down);
            break;
        case TNext::F5:
            QTest::keyClick(list->ugItems, Qt::Key_F5);
            break;
        }
        PumpEvents();
        EXPECT_EQ(told.Messages, QStringList());
        if (c.Next == TNext::F5) {
            EXPECT_EQ(ShownName(list, 0), first) << "read again from its first row";
        } else if (atItsEnd) {
            EXPECT_GT(list->Collection()->LoadedCount(), cutAt) << "the next action reads on";
        }
        EXPECT_EQ(ReadToTheEnd(list), ThingCount);
        EXPECT_EQ(ShownIds(list), AllIds());

        // F5 reads it again from its first row, and whole.
        QTest::keyClick(list->ugItems, Qt::Key_F5);
        PumpEvents();
        EXPECT_EQ(ReadToTheEnd(list), ThingCount);
        EXPECT_EQ(ShownIds(list), AllIds());
        EXPECT_EQ(ShownName(list, 0), first);
        EXPECT_EQ(ShownName(list, ThingCount - 1), last);
        EXPECT_EQ(told.Messages, QStringList());
        list->ForceClose();
        PumpEvents();
    }
}

// Right after a cut, an action of the list that meets it tells so and opens
// nothing; done again, as the message says, it opens one card.
TEST_F(ListOnServer, AListsActionThatMeetsACutOpensNoCardAndOnceDoneAgainOne)
{
    const struct {
        const char *Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        const char *CardKey; // the card's key: the edited object's id, empty for a new one
    } cases[] = {
        {"Копировать (Ctrl+D)", Qt::Key_D, Qt::ControlModifier, ""},
        {"Редактировать (F4)", Qt::Key_F4, Qt::NoModifier, "3"},
    };
    const QString lost = QStringLiteral("Соединение с сервером баз данных \"127.0.0.1/%1\" потеряно").arg(relay.Port());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TCollectedExceptions told;
        TfrmList *list = Open();
        ASSERT_NE(list, nullptr);
        list->ugItems->setFocus();
        QTest::keyClick(list->ugItems, Qt::Key_Down);
        QTest::keyClick(list->ugItems, Qt::Key_Down);
        ASSERT_EQ(IdOfObject(list->ccdItems->CurrentObject()), 3);
        relay.Cut();

        QTest::keyClick(list->ugItems, c.Key, c.Modifiers);
        PumpEvents();
        ASSERT_EQ(told.Messages.size(), 1);
        EXPECT_TRUE(told.Messages.first().startsWith(lost)) << qPrintable(told.Messages.first());
        EXPECT_EQ(manager.FindInstances("ThingCard", QString()).size() +
                      manager.FindInstances("ThingCard", QStringLiteral("3")).size(),
                  0)
            << "a failed action opens nothing";
        told.Messages.clear();

        list->ugItems->setFocus();
        QTest::keyClick(list->ugItems, c.Key, c.Modifiers);
        PumpEvents();
        EXPECT_EQ(told.Messages, QStringList());
        const QList<TfrmUnique *> cards = manager.FindInstances("ThingCard", QLatin1String(c.CardKey));
        ASSERT_EQ(cards.size(), 1);
        auto *card = static_cast<TfrmThingCard *>(cards.first());
        EXPECT_EQ(card->edName->text(), ThingName(3));
        card->ForceClose();
        list->ForceClose();
        PumpEvents();
    }
}

} // namespace
