/*
 * Drives object cards inside an MDI area the way a user does, by typing, clicking and closing, and
 * checks the window state against the rows in a test database. The fixture sets up the database,
 * the host window and a registry entry, and the tests then open cards by id, where id 0 asks for a
 * new object. Typed text goes from the editor into the card's dataset and object, and reaches the
 * table when the card is saved. Closing and opening finish in the event loop, so events are pumped
 * between a user action and its check. The last part defines a second card with a numeric field to
 * test how a window widens for its content.
 */
#include "CardTestClasses.h"
#include "UDBEditors.h"
#include "UKFormSettings.h"
#include "WindowSweepChecks.h"
#include "EditorTestSupport.h"
#include "UKGUIUtils.h"
#include "UKUtil.h"
#include "MdiTestHost.h"
#include "WindowTestSupport.h"
#include <QHBoxLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace WindowTest;
using namespace CardTest;

namespace {

// Compared as a whole with the message caught when a card is saved over a newer row, so it must
// match the application's text character for character.
const QString StaleMessage = "Этот объект был изменен в другом месте после того как был открыт Вами для просмотра. "
                             "Сохранение невозможно.";

class CardTest : public ::testing::Test, protected TMdiTestHost
{
protected:
    // The registration has to come before any Open call, because OpenCard is given the text id
    // "ThingCard" and not a form class.
    void SetUp() override
    {
        db = std::make_unique<TCardTestDb>();
        ShowMdiHost(800, 560);
        TRegInfo reg;
        reg.Id = "ThingCard";
        reg.FormClass = FormClassOf<TfrmThingCard>();
        reg.Register(manager);
    }
    // The forms go first because their cards work on objects stored in this database; it is
    // released once no card is left.
    void TearDown() override
    {
        CloseAllForms();
        db.reset();
    }
    // Ignores the result of OpenCard, which is false when a card for that id is already open, and
    // takes the window from the out parameter instead. The cast holds because "ThingCard" is
    // registered with TfrmThingCard. An id whose row is gone raises EMissingObject from here.
    TfrmThingCard *Open(TId id)
    {
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, "ThingCard", id, nullptr, &card);
        return static_cast<TfrmThingCard *>(card);
    }
    // Replaces the whole name, since the old text is selected before typing. UpdateRecord then
    // moves the editor's text into the record without a change of focus, so Mode and the button
    // caption can be checked right after this call.
    void Type(TfrmThingCard *card, const QString &text)
    {
        PumpEvents(); // the user comes after the card has opened
        card->edName->setFocus();
        card->edName->selectAll();
        TypeText(card->edName, text);
        card->codCardData->UpdateRecord();
    }

    std::unique_ptr<TCardTestDb> db;
};

} // namespace

// A card is identified by its key, which is the object's id as text and is empty for a new object.
// An existing id therefore has one window, while new cards share the empty key and may be open
// side by side.
TEST_F(CardTest, OneWindowPerObjectAndNewCardsApartUntilSaved)
{
    const TId id = db->AddThing("Стол");
    TfrmThingCard *first = Open(id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Key(), IdToStr(id));
    EXPECT_EQ(first->Thing()->Name, "Стол");
    EXPECT_EQ(first->windowTitle(), "Вещь") << "the registry item's object name";
    EXPECT_FALSE(TfrmCard::OpenCard(manager, "ThingCard", id, nullptr)) << "the open card is brought forward";
    EXPECT_EQ(manager.FindInstances("ThingCard", IdToStr(id)).size(), 1);

    TfrmThingCard *a = Open(0);
    TfrmThingCard *b = Open(0);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_EQ(manager.FindInstances("ThingCard", QString()).size(), 2);

    // Saving moves this card from the empty key to its new id, so the count of instances with an
    // empty key drops from 2 to 1, leaving b.
    Type(a, "Стул");
    a->PerformOK();
    const TId newId = a->Thing()->Id();
    ASSERT_NE(newId, 0);
    EXPECT_EQ(a->Key(), IdToStr(newId));
    TfrmCard *found = nullptr;
    EXPECT_FALSE(TfrmCard::OpenCard(manager, "ThingCard", newId, nullptr, &found));
    EXPECT_EQ(found, a) << "the saved card is found by its new id";
    EXPECT_EQ(manager.FindInstances("ThingCard", QString()).size(), 1);

    // A card for an id that is gone does not open.
    EXPECT_THROW(Open(987654), EMissingObject);
}

// Mode is 0 for an object not yet saved, 1 for a saved one without changes and 2 for a saved one
// with changes; the caption of btnOK follows it. Typing into a new object does not move it to 2.
TEST_F(CardTest, OKCaptionFollowsTheMode)
{
    TfrmThingCard *card = Open(0);
    EXPECT_EQ(card->Mode(), 0);
    EXPECT_EQ(card->btnOK->text(), "Добавить");
    Type(card, "Шкаф");
    EXPECT_EQ(card->btnOK->text(), "Добавить") << "a new object stays new until saved";
    card->PerformOK();
    EXPECT_EQ(card->Mode(), 1);
    EXPECT_EQ(card->btnOK->text(), "OK");

    // Edits through the dataset and not the editor, so that Cancel below has one edit to roll back
    // and Mode can return from 2 to 1.
    card->codCardData->Edit();
    card->codCardData->FieldByName("Name")->SetValue(TVariant("Шкаф2"));
    EXPECT_EQ(card->Mode(), 2);
    EXPECT_EQ(card->btnOK->text(), "Сохранить");
    card->codCardData->Cancel();
    EXPECT_EQ(card->Mode(), 1) << "undoing the edit leaves nothing modified";
    EXPECT_EQ(card->btnOK->text(), "OK");
}

TEST_F(CardTest, OKOfAnUnchangedCardWritesNothingAndCloses)
{
    const TId id = db->AddThing("Лампа");
    // QPointer turns null when the window is destroyed, which is how the test sees that the card
    // has closed; a plain pointer would dangle.
    QPointer<TfrmThingCard> card = Open(id);
    // Drops what adding the row and opening the card have logged, so that Writes reports on the
    // click alone.
    db->Storage->Statements.clear();
    Click(card->btnOK);
    PumpEvents();
    EXPECT_TRUE(card.isNull());
    EXPECT_TRUE(db->Storage->Writes().isEmpty());
}

TEST_F(CardTest, TheCloseBoxAsksAndAnswersYesNoCancel)
{
    // One answer to the question, the names the table must hold afterwards, and whether the card
    // is gone.
    struct Case
    {
        const char *answer;
        QStringList names;
        bool closed;
    };
    const Case cases[] = {
        {"Да", {"Ваза"}, true},
        {"Нет", {}, true},
        {"Отмена", {}, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.answer);
        // The "Да" case leaves a saved "Ваза" behind. Without this the next cases would find it in
        // the table and fail the check of the names.
        db->Exec("DELETE FROM CardThing");
        QPointer<TfrmThingCard> card = Open(0);
        Type(card, "Ваза");
        // Has to exist before close is called, because the question comes up during the closing
        // and must be answered from there.
        TDialogAnswerer answerer;
        answerer.ThenClick(c.answer);
        card->SubWindow()->close();
        PumpEvents();
        EXPECT_EQ(answerer.SeenTexts(), QStringList{"Сохранить изменения?"});
        EXPECT_EQ(card.isNull(), c.closed);
        EXPECT_EQ(db->Names(), c.names);
        // After "Отмена" the card is still open with unsaved text. It is closed without a
        // question, so that the next case starts with no card left over.
        if (card)
            card->ForceClose();
        PumpEvents();
    }
}

// Two ways for a save to fail: a name that another row already has, and a row changed since the
// card read it. In both the window, the typed text and the mode must survive, so that the user
// loses nothing.
TEST_F(CardTest, FailedSavesKeepTheCardOpenWithTheEdits)
{
    db->AddThing("Диван");
    const TId id = db->AddThing("Кресло");
    {
        SCOPED_TRACE("duplicate name");
        // Collects the exception raised by the click, which runs inside event handling and so
        // cannot be caught around Click.
        TCaughtExceptions caught;
        QPointer<TfrmThingCard> card = Open(0);
        Type(card, "Диван");
        Click(card->btnOK);
        PumpEvents();
        ASSERT_FALSE(card.isNull());
        EXPECT_EQ(caught.Messages.size(), 1);
        EXPECT_EQ(card->edName->text(), "Диван");
        EXPECT_EQ(card->Mode(), 0);
        EXPECT_EQ(card->btnOK->text(), "Добавить");
        EXPECT_EQ(db->Names(), QStringList({"Диван", "Кресло"}));
        // A failed save must also end the transaction it began; a level left above 0 would put
        // later statements inside it.
        EXPECT_EQ(db->Storage->GetTransactionLevel(), 0);
        card->ForceClose();
    }
    {
        SCOPED_TRACE("stale copy");
        TCaughtExceptions caught;
        QPointer<TfrmThingCard> card = Open(id);
        // A second object for the same row saves first, so the copy in the open card is out of
        // date by the time OK is clicked.
        TCardThing elsewhere;
        elsewhere.LoadById(id);
        elsewhere.SetAttrValue("Name", "Кресло-качалка");
        elsewhere.Save();
        Type(card, "Кресло мягкое");
        Click(card->btnOK);
        PumpEvents();
        ASSERT_FALSE(card.isNull());
        EXPECT_EQ(caught.Messages, QStringList{StaleMessage});
        EXPECT_EQ(card->Mode(), 2);
        EXPECT_EQ(card->edName->text(), "Кресло мягкое");
        // The other save stands and the card's text has not overwritten it.
        EXPECT_EQ(db->Names(), QStringList({"Диван", "Кресло-качалка"}));
    }
}

// CopyFrom takes over the values but not the identity: the card stays in mode 0, and saving gives
// the copy an id of its own.
TEST_F(CardTest, CopyFillsANewCardThatInsertsANewRow)
{
    const TId owner = db->AddOwner("Иван");
    const TId id = db->AddThing("Полка", 1, owner, 3);
    TfrmThingCard *card = Open(0);
    card->CopyFrom(id);
    EXPECT_EQ(card->Mode(), 0);
    EXPECT_EQ(card->btnOK->text(), "Добавить");
    EXPECT_EQ(card->edName->text(), "Полка");
    Type(card, "Полка вторая");
    card->PerformOK();
    EXPECT_NE(card->Thing()->Id(), id);
    EXPECT_EQ(db->Names(), QStringList({"Полка", "Полка вторая"}));
    // Owner and Kind were never touched in the card, so finding them in the new row shows that
    // CopyFrom carried them over along with the name.
    EXPECT_EQ(db->Scalar("SELECT Owner FROM CardThing WHERE Name = 'Полка вторая'"), owner);
    EXPECT_EQ(db->Scalar("SELECT Kind FROM CardThing WHERE Name = 'Полка вторая'"), 1);
}

// With true as its argument RequireSaved insists on saving for new objects only. Answering "Нет"
// raises EAbort, which stops the caller's operation and leaves the card unsaved, so the second
// block can ask again on the same card.
TEST_F(CardTest, RequireSavedAsksOnlyWhenItMust)
{
    TfrmThingCard *card = Open(0);
    Type(card, "Ковёр");
    {
        TDialogAnswerer answerer;
        answerer.ThenClick("Нет");
        EXPECT_THROW(card->RequireSaved(true), EAbort);
        EXPECT_EQ(answerer.SeenTexts(),
                  QStringList{"Для выполнения данной операции необходимо сохранить изменения.\r\n"
                              "\"Да\" - сохранить изменения и продолжить работу.\r\n"
                              "\"Нет\" - отменить операцию."});
    }
    {
        TDialogAnswerer answerer;
        answerer.ThenClick("Да");
        card->RequireSaved(true);
        EXPECT_EQ(db->Names(), QStringList{"Ковёр"});
        EXPECT_EQ(card->Mode(), 1);
    }
    // The object has been saved by now, so this edit puts the card in mode 2, where
    // RequireSaved(true) returns without a question.
    Type(card, "Ковёр2");
    TDialogAnswerer none; // no question in mode 2 when only new objects must be saved
    EXPECT_NO_THROW(card->RequireSaved(true));
    EXPECT_EQ(none.Answered(), 0);
}

TEST_F(CardTest, EachModeGrabbed)
{
    QTemporaryDir dir;
    const TId id = db->AddThing("Зеркало");
    TfrmThingCard *fresh = Open(0);
    TfrmThingCard *saved = Open(id);
    TfrmThingCard *changed = Open(db->AddThing("Часы"));
    Type(changed, "Часы настенные");
    EXPECT_FALSE(saved->SubWindow()->windowFlags() & Qt::WindowMaximizeButtonHint);
    // Gives the three windows time to lay out and paint before they are grabbed.
    PumpEvents(50);
    const std::pair<TfrmThingCard *, const char *> shots[] = {
        {fresh, "CardNew.png"}, {saved, "CardSaved.png"}, {changed, "CardModified.png"}};
    for (const auto &[card, file] : shots)
    {
        EXPECT_TRUE(GrabToPng(card->SubWindow(), ShotPath(file, dir.path()))) << file;
        EXPECT_LE(card->SubWindow()->width(), window.width());
    }
}

// A new card's defaults are no changes: closed untouched it asks nothing; a typed card asks.
TEST_F(CardTest, AnUntouchedNewCardClosesWithoutAsking)
{
    struct TCase
    {
        const char *Name;
        bool Typed;
        bool CloseBox; // else the Cancel button
    };
    const TCase cases[] = {
        {"untouched, Cancel", false, false},
        {"untouched, close box", false, true},
        {"typed, Cancel", true, false},
        {"typed, close box", true, true},
    };
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        QPointer<TfrmThingCard> card = Open(0);
        // What the opener fills in right away counts among the defaults.
        card->Thing()->SetAttrValue("Kind", 2);
        // Ends the opening phase. Kind was set before this point and so counts as a default; what
        // Type enters afterwards counts as a change.
        PumpEvents();
        if (c.Typed)
            Type(card, "Ваза");
        TDialogAnswerer answerer;
        // Prepared in every case, but used only when a question appears; for the untouched cards
        // SeenTexts must stay empty.
        answerer.ThenClick("Нет");
        if (c.CloseBox)
            card->SubWindow()->close();
        else
            Click(card->btnCancel);
        PumpEvents();
        EXPECT_EQ(answerer.SeenTexts(), c.Typed ? QStringList{"Сохранить изменения?"} : QStringList{});
        EXPECT_TRUE(card.isNull());
        // No case saves anything, as the typed ones are answered with "Нет", so the table needs no
        // clearing between cases.
        EXPECT_TRUE(db->Names().isEmpty());
    }
}

// Closing a window brings back the one that was in front when it opened, not the area's choice.
TEST_F(CardTest, TheWindowThatOpenedACardComesBack)
{
    const TId first = db->AddThing("Стол");
    const TId second = db->AddThing("Стул");
    struct TCase
    {
        const char *Name;
        bool Owned; // opened for an owner, while another window is in front
        bool Save;  // closed by saving, else by Cancel
    };
    const TCase cases[] = {
        {"opened from the front window, cancelled", false, false},
        {"opened from the front window, saved", false, true},
        {"opened for its owner, cancelled", true, false},
        {"opened for its owner, saved", true, true},
    };
    // Both kinds of case must end with a in front, though b would be a plausible choice too.
    // Without an owner, b is visited after the card has opened and so was active more recently
    // than a. With an owner, b is in front at the moment the card opens for a.
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Name);
        TfrmThingCard *a = Open(first);
        TfrmThingCard *b = Open(second);
        PumpEvents();
        // A in front, B behind it, as the user left them.
        BringFormToFront(c.Owned ? b : a);
        PumpEvents();
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, "ThingCard", 0, c.Owned ? a : nullptr, &card);
        ASSERT_NE(card, nullptr);
        PumpEvents();
        if (!c.Owned)
        {
            // The user looks at the other window and comes back to the new card.
            BringFormToFront(b);
            PumpEvents();
            BringFormToFront(card);
            PumpEvents();
        }
        // Makes sure the new card is really in front; otherwise closing it would not have to
        // activate anything.
        ASSERT_EQ(area->activeSubWindow(), card->SubWindow());
        if (c.Save)
        {
            // The case's name makes the text unique, because rows saved by earlier cases remain
            // and a duplicate name would fail to save.
            Type(static_cast<TfrmThingCard *>(card), QString("Новая вещь %1").arg(c.Name));
            Click(card->btnOK);
        }
        else
            Click(card->btnCancel);
        PumpEvents(20);
        ASSERT_NE(area->activeSubWindow(), nullptr);
        EXPECT_EQ(area->activeSubWindow(), a->SubWindow());
        CloseAllForms();
        PumpEvents();
    }
}

namespace {

// A name beside a sum that shares the row's room with it, or, when Fixed, keeps its width.
class TfrmAmountCard : public TfrmCard
{
    Q_OBJECT
public:
    // Read in the constructor, which the registry calls, so it must be set before the card is
    // opened and set back afterwards, as it is shared by every later instance.
    static inline bool Fixed = false;
    explicit TfrmAmountCard(const TFormContext &context)
        : TfrmCard(context)
    {
        setObjectName("frmAmountCard");
        auto *row = new QHBoxLayout;
        edName = new TDBEditor(pnlCard);
        edName->setObjectName("edName");
        edName->SetDataSource(dsCardData);
        edName->SetDataField("Name");
        edAmount = new TDBEditorNumeric(pnlCard);
        edAmount->setObjectName("edAmount");
        edAmount->SetDataSource(dsCardData);
        edAmount->SetDataField("Amount");
        if (Fixed)
            edAmount->setFixedWidth(60);
        // Stretch factors 3 and 1 give the sum about a quarter of the row, so the window has to
        // grow by several pixels for each one the sum gains.
        row->addWidget(edName, 3);
        row->addWidget(edAmount, 1);
        CardLayout()->addLayout(row);
        CardLayout()->addStretch();
        // The starting size, wide enough for a sum such as 7 but not for 1234567890.
        resize(320, 130);
    }
    const TStoredRecordClass *ObjectClass() const override { return TCardThing::StoredClass(); }
    TDBEditor *edName;
    TDBEditorNumeric *edAmount;
};

} // namespace

// A sum, a date or a chosen name a card opens with is read, not typed: the card widens until it
// shows whole, over the width it stored when it last closed too, and as far as the area lets it;
// a field that does not grow with the window leaves the window as it was.
TEST_F(CardTest, ACardWidensUntilTheSumItOpensWithIsWhole)
{
    // Its own class only: the association outlives the test.
    AssociateFormSettings<TfrmAmountCard, TUniqueFormSizePosSettings>(manager);
    TRegInfo reg;
    reg.Id = "AmountCard";
    reg.FormClass = FormClassOf<TfrmAmountCard>();
    reg.Register(manager);
    // Widening is complete only after events have run, so the width is read after this pump.
    const auto open = [this](TId id) {
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, "AmountCard", id, nullptr, &card);
        PumpEvents(50);
        return card;
    };
    const TId small = db->AddThing("Тумба", 0, 0, 7);
    const TId large = db->AddThing("Стеллаж книжный угловой", 0, 0, 1234567890);

    // The first card stores the width it closed with; the second opens with a sum too long for it.
    TfrmCard *card = open(small);
    // Taken from a card whose sum fits, so this is the width without widening, against which the
    // later cards are measured.
    const int stored = card->SubWindow()->width();
    EXPECT_EQ(WindowSweep::CutValueFindings(card).join('\n').toStdString(), "");
    ASSERT_TRUE(card->CloseForm());
    PumpEvents();
    card = open(large);
    Shot(card, "AmountCard-widened.png");
    EXPECT_EQ(WindowSweep::CutValueFindings(card).join('\n').toStdString(), "");
    EXPECT_GT(card->SubWindow()->width(), stored);
    EXPECT_LE(card->SubWindow()->geometry().right(), area->viewport()->width());
    card->ForceClose();
    PumpEvents();

    // In an area too narrow for the sum the card stops at the area's edge.
    window.resize(300, 400);
    PumpEvents();
    card = open(large);
    EXPECT_EQ(card->SubWindow()->width(), area->viewport()->width());
    card->ForceClose();
    PumpEvents();
    // Restores the room before the fixed-field case; in the narrow area the width would be held
    // down by the edge and prove nothing about the field.
    window.resize(800, 560);
    PumpEvents();

    TfrmAmountCard::Fixed = true;
    card = open(large);
    // Both results are read while the card exists, and checked after it is closed and Fixed is set
    // back.
    const bool cut = !WindowSweep::CutValueFindings(card).isEmpty();
    const int width = card->SubWindow()->width();
    card->ForceClose();
    PumpEvents();
    TfrmAmountCard::Fixed = false;
    EXPECT_TRUE(cut) << "the fixed field shows the sum whole: the case shows nothing";
    // Wider cards were opened and closed in between, so this also needs their widened width not to
    // have replaced the stored one.
    EXPECT_EQ(width, stored);
}

#include "UKCardTest.moc"
