#include "UDBEditorFixedStates.h"
#include "UDBEditorLookup.h"
#include "UKBalloonHint.h"
#include "UKRegistryBinding.h"

#include "EditorTestClasses.h"
#include "EditorTestSupport.h"
#include "WindowTestSupport.h"

#include <QDir>
#include <QFormLayout>
#include <QTableView>
#include <QToolTip>
#include <QHelpEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <gtest/gtest.h>

using namespace EditorTest;
using namespace WindowTest;

namespace {

// A card whose "Count" holds the key of a goods list.
class Lookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const auto &[id, name] : QList<QPair<int, QString>>{{1, "Молоко"}, {2, "Масло"}, {3, "Хлеб"}}) {
            auto *t = static_cast<TThing *>(goods.Add());
            t->SetAttrValue("Id", id);
            t->SetAttrValue("Name", name);
        }
        form = std::make_unique<QWidget>();
        form->setObjectName("frmLookupCard");
        auto *layout = new QFormLayout(form.get());
        ds = new TCoatedObjDataSet(form.get());
        ds->SetObject(&thing);
        src = new TDataSource(form.get());
        src->SetDataSet(ds);
        ds->Open();
        list = new TCoatedColDataSet(form.get());
        list->SetCollection(&goods);
        listSrc = new TDataSource(form.get());
        listSrc->SetDataSet(list);
        list->Open();
        ed = new TDBEditorLookup(form.get());
        ed->setObjectName("edGoods");
        ed->SetDataSource(src);
        ed->SetDataField("Count");
        ed->LookupParams().SetDataSource(listSrc);
        ed->LookupParams().SetKeyField("Id");
        ed->LookupParams().SetLookupField("Name");
        layout->addRow("Товар", ed);
        other = new QLineEdit(form.get());
        other->setObjectName("edOther");
        layout->addRow("", other);
        form->resize(300, 90);
        form->show();
        QApplication::setActiveWindow(form.get());
        WaitUntil([&] { return form->isActiveWindow(); });
        ed->setFocus(Qt::OtherFocusReason);
        WaitUntil([&] { return ed->hasFocus(); });
    }
    void TearDown() override
    {
        form.reset();
        PumpEvents();
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(ed, &press);
        PumpEvents();
    }
    void Leave()
    {
        other->setFocus(Qt::TabFocusReason);
        PumpEvents(20);
    }

    TThing thing;
    TThings goods;
    std::unique_ptr<QWidget> form;
    TCoatedObjDataSet *ds = nullptr;
    TDataSource *src = nullptr;
    TCoatedColDataSet *list = nullptr;
    TDataSource *listSrc = nullptr;
    TDBEditorLookup *ed = nullptr;
    QLineEdit *other = nullptr;
    TCaughtExceptions caught;
};

} // namespace

TEST_F(Lookup, TypingCompletesAndHoldsTheKey)
{
    ed->DropDownOptions.ShowOnTyping = false;
    TypeText(ed, "Мо");
    EXPECT_EQ(ed->text(), "Молоко");
    EXPECT_EQ(ed->selectedText(), "локо");
    EXPECT_EQ(ed->Value().AsInteger(), 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(thing.Count, 1);

    // Backspace cuts the completion and never completes again.
    ed->selectAll();
    TypeText(ed, "Ма");
    EXPECT_EQ(ed->text(), "Масло");
    Key(Qt::Key_Backspace);
    EXPECT_EQ(ed->text(), "Ма");

    // A letter that begins no name keeps the old text.
    ed->selectAll();
    TypeText(ed, "Х");
    EXPECT_EQ(ed->text(), "Хлеб");
    ed->setCursorPosition(4);
    TypeText(ed, "z");
    EXPECT_EQ(ed->text(), "Хлеб");
    EXPECT_EQ(ed->Value().AsInteger(), 3);
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
}

TEST_F(Lookup, ClearingGivesNullThenTheNullText)
{
    thing.SetAttrValue("Count", 2);
    ed->RefreshText();
    ed->SetNullValue("<нет>");
    ed->DropDownOptions.ShowOnTyping = false;
    ed->selectAll();
    Key(Qt::Key_Delete);
    EXPECT_TRUE(ed->Value().IsNull());
    Leave();
    EXPECT_TRUE(thing.GetAttrValue("Count").IsNull() || thing.Count == 0);
    EXPECT_EQ(ed->text(), "<нет>");
}

TEST_F(Lookup, ArrowsStepAndTheListChooses)
{
    ed->DropDownOptions.ShowOnTyping = false;
    Key(Qt::Key_Down);
    EXPECT_EQ(thing.Count, 1) << "no value: the first record";
    Key(Qt::Key_Down);
    EXPECT_EQ(thing.Count, 2);
    Key(Qt::Key_Up);
    EXPECT_EQ(thing.Count, 1);

    ed->SetNullValue("<нет>");
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_NE(ed->OpenPopup(), nullptr);
    // A busy window system may activate the list first; the editor takes the keyboard back.
    EXPECT_TRUE(WaitUntil([&] { return ed->hasFocus(); })) << "the list never keeps the keyboard";
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_EQ(ed->OpenPopup(), nullptr);
    EXPECT_EQ(thing.Count, 3);

    // Up past the first record reaches the Null entry.
    ed->DropDown(true, 0);
    ASSERT_NE(ed->StdPopup()->Form(), nullptr);
    WaitUntil([&] { return ed->hasFocus(); });
    for (int i = 0; i < 3; ++i)
        Key(Qt::Key_Up);
    EXPECT_TRUE(ed->StdPopup()->TitleSelected());
    Key(Qt::Key_Return);
    EXPECT_TRUE(thing.GetAttrValue("Count").IsNull() || thing.Count == 0);

    // Escape closes without a choice and goes no further.
    ed->DropDown(true, 0);
    Key(Qt::Key_Escape);
    EXPECT_EQ(ed->OpenPopup(), nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
}

TEST_F(Lookup, ListOpensAboveNearTheBottomAndIsGrabbed)
{
    const QRect screen(0, 0, 1000, 800);
    const QSize list(200, 150);
    EXPECT_EQ(TDropDownPopup::PlaceBelowOrAbove(QRect(10, 100, 200, 22), list, screen), QPoint(10, 122));
    EXPECT_EQ(TDropDownPopup::PlaceBelowOrAbove(QRect(10, 700, 200, 22), list, screen), QPoint(10, 550));
    // Neither fits: below.
    EXPECT_EQ(TDropDownPopup::PlaceBelowOrAbove(QRect(10, 100, 200, 22), QSize(200, 790), screen), QPoint(10, 122));
    // Wider than the room right of a box near the screen's right edge: moved left, whole on the screen.
    EXPECT_EQ(TDropDownPopup::PlaceBelowOrAbove(QRect(900, 100, 80, 22), list, screen), QPoint(800, 122));

    const QRect avail = ed->screen()->availableGeometry();
    form->move(avail.left() + 20, avail.bottom() - form->height() - 10);
    PumpEvents(20);
    ed->SetNullValue("<нет>");
    ed->DropDown(true, 0);
    ASSERT_NE(ed->StdPopup()->Form(), nullptr);
    const QRect popup = ed->StdPopup()->Form()->geometry();
    EXPECT_LE(popup.bottom(), ed->mapToGlobal(QPoint(0, 0)).y());
    EXPECT_EQ(ed->StdPopup()->Grid()->model()->rowCount(), 3);

    // The card and its open list on one picture.
    QPixmap shot(form->width(), form->height() + popup.height() + 4);
    shot.fill(Qt::white);
    QPainter p(&shot);
    p.drawPixmap(0, popup.height() + 4, form->grab());
    p.drawPixmap(ed->x(), 0, ed->StdPopup()->Form()->grab());
    p.end();
    EXPECT_TRUE(shot.save(ShotPath("velmora-lookup-popup.png")));
    ed->CloseUp(false);
}

// A list dropped down from a narrow box shows each entry whole, so that a person tells
// "Наличные рубли в домашнем кошельке Анны" from "Наличные доллары в домашнем сейфе" before
// choosing; an entry wider than the screen tells itself whole in its tooltip.
TEST_F(Lookup, TheListShowsEveryEntryWholeFromANarrowBox)
{
    const QStringList names{"Наличные рубли в домашнем кошельке Анны", "Наличные доллары в домашнем сейфе семьи",
                            "Сберегательный счет в банке «Северный кредитный союз»",
                            QString("Очень длинное название счета ").repeated(12).trimmed()};
    for (int i = 0; i < names.size(); ++i) {
        auto *t = static_cast<TThing *>(goods.Add());
        t->SetAttrValue("Id", 10 + i);
        t->SetAttrValue("Note", names[i]);
    }
    // The names are long: the list shows the notes.
    ed->LookupParams().SetLookupField("Note");
    ed->setFixedWidth(110);
    PumpEvents();
    ed->DropDown(false, 0);
    TStdLookupPopup *popup = ed->StdPopup();
    ASSERT_NE(popup->Form(), nullptr);
    PumpEvents(20);
    QTableView *grid = popup->Grid();
    const int column = list->FieldByName("Note")->Index();
    const int screen = ed->screen()->availableGeometry().width();
    int told = 0;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QModelIndex entry = grid->model()->index(row, column);
        const QString text = entry.data().toString();
        SCOPED_TRACE(text.toStdString());
        if (TextFitsColumn(grid, text, grid->columnWidth(column), false))
            continue;
        EXPECT_GT(QFontMetrics(grid->font()).horizontalAdvance(text), screen) << "only what the screen cannot hold is cut";
        grid->scrollTo(entry);
        const QRect cell = grid->visualRect(entry);
        QHelpEvent help(QEvent::ToolTip, cell.center(), grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->viewport(), &help);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), text);
        QToolTip::hideText();
        ++told;
    }
    EXPECT_EQ(told, 1) << "the entry wider than the screen";
    grid->scrollToTop();
    EXPECT_TRUE(GrabWithDropDown(form.get(), ed, popup->Form(), ShotPath("velmora-lookup-long-names.png")));
    ed->CloseUp(false);
}

TEST_F(Lookup, FixedStatesFromAnEnumeration)
{
    auto kind = std::make_shared<TRegistryEnumType>();
    kind->Enums.AddEnum("0", "Обычная");
    kind->Enums.AddEnum("2", "Срочная");
    auto item = std::make_shared<TRegistryItem>();
    item->Attrs().AddAttr("Count", "Вид")->SetAttrType(kind);
    item->Attrs().AddAttr("Name", "Наименование");

    auto *states = new TDBEditorFixedStates(form.get());
    states->SetDataSource(src);
    states->SetDataField("Count");
    InitFixedStatesByItem(states, item.get());
    ASSERT_EQ(states->States().Count(), 2);
    EXPECT_EQ(states->States().State(1)->KeyValue, "2");
    EXPECT_EQ(states->States().State(1)->LookupValue, "Срочная");
    thing.SetAttrValue("Count", 2);
    states->RefreshText();
    EXPECT_EQ(states->text(), "Срочная");

    // A field that is no enumeration leaves the states alone.
    states->SetDataField("Name");
    InitFixedStatesByItem(states, item.get());
    EXPECT_EQ(states->States().Count(), 2);
    states->UpdateStates([](TDBEditorStates &s) { s.Clear(); });
    states->SetDataField("Count");
    states->RefreshText();
    EXPECT_EQ(states->text(), "");
}

// Enter in an open list takes the entry the field shows after typing, however the list was opened.
TEST_F(Lookup, EnterTakesWhatTheFieldShows)
{
    struct TCase
    {
        const char *Name;
        int StartKey;   // the field's value before
        bool OpenFirst; // the list is dropped down before typing (a click into the field)
        QString Typed;
        QString Shown;
        int Stored;
    };
    const TCase cases[] = {
        {"open on the first entry, completed to the last", 0, true, "Хл", "Хлеб", 3},
        {"open on the first entry, completed to the second", 0, true, "Ма", "Масло", 2},
        {"open on a chosen entry, completed to another", 3, true, "Мо", "Молоко", 1},
        {"opened by typing, completion moves on", 0, false, "Ма", "Масло", 2},
        {"a letter beginning no name keeps the completion", 0, true, "Хz", "Хлеб", 3},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        thing.SetAttrValue("Count", c.StartKey);
        ed->RefreshText();
        if (c.OpenFirst) {
            Key(Qt::Key_Down, Qt::AltModifier);
            ASSERT_NE(ed->OpenPopup(), nullptr);
        }
        ed->selectAll();
        for (QChar ch : c.Typed) {
            TypeText(ed, QString(ch));
            PumpEvents();
        }
        ASSERT_NE(ed->OpenPopup(), nullptr);
        EXPECT_EQ(ed->text(), c.Shown);
        Key(Qt::Key_Return);
        EXPECT_EQ(ed->OpenPopup(), nullptr);
        EXPECT_EQ(thing.Count, c.Stored);
        EXPECT_EQ(ed->text(), c.Shown);
    }
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
}

// Refused typing is told above the field, in what the person typed since the field last
// took a key (each letter is refused alone), or, where the text is kept until Enter, in
// the text Enter refused; what the field holds stays.
TEST_F(Lookup, RefusedTypingIsToldInWhatWasTyped)
{
    struct TCase
    {
        const char *Name;
        int StartKey;
        int AutoCompleteChars;
        QString Typed;
        bool Enter;
        QString Told; // empty: no hint
        int Stored;
        QString Shown;
    };
    const TCase cases[] = {
        {"no name begins so", 0, 0, "Яблоко", false,
         "В списке нет значения, которое начинается с \"Яблоко\"", 0, ""},
        {"a completion typed on", 0, 0, "Масть", false,
         "В списке нет значения, которое начинается с \"Масть\"", 2, "Масло"},
        {"over a chosen name", 3, 0, "Яр", false, "В списке нет значения, которое начинается с \"Яр\"", 3, "Хлеб"},
        {"a name of the list", 0, 0, "Хлеб", true, "", 3, "Хлеб"},
        // The end of a refused name completes to no other entry ("Молоко" begins with "М").
        {"typed on after a refusal", 0, 0, "Я М", false, "В списке нет значения, которое начинается с \"Я М\"", 0, ""},
        {"Backspace ends the refused name", 0, 0, "Я\bМ", false, "", 1, "Молоко"},
        {"kept until Enter", 0, 3, "Яб", true, "В списке нет значения \"Яб\"", 0, ""},
    };
    ed->DropDownOptions.ShowOnTyping = false;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        thing.SetAttrValue("Count", c.StartKey);
        ed->AutoCompleteChars = c.AutoCompleteChars;
        ed->RefreshText();
        ed->setFocus(Qt::OtherFocusReason);
        ed->selectAll();
        if (ed->NoEntryHint())
            ed->NoEntryHint()->CancelHint();
        // "\b" is Backspace.
        const QStringList parts = c.Typed.split(u'\b');
        for (qsizetype i = 0; i < parts.size(); ++i) {
            if (i > 0)
                Key(Qt::Key_Backspace);
            TypeText(ed, parts[i]);
        }
        PumpEvents();
        if (c.Enter)
            Key(Qt::Key_Return);
        TBalloonHint *hint = ed->NoEntryHint();
        if (c.Told.isEmpty()) {
            EXPECT_TRUE(!hint || !hint->isVisible());
        } else {
            ASSERT_NE(hint, nullptr);
            EXPECT_TRUE(hint->isVisible());
            EXPECT_EQ(hint->lblText->text(), c.Told);
            // Above the field, where no list that drops down covers it.
            EXPECT_LE(hint->geometry().bottom(), ed->mapToGlobal(QPoint(0, 0)).y());
            if (QLatin1String(c.Name) == QLatin1String("no name begins so")) {
                EXPECT_TRUE(GrabWithFloating(form.get(), hint, ShotPath("velmora-lookup-no-entry-told.png")));
            }
        }
        if (!c.Enter)
            Key(Qt::Key_Return);
        EXPECT_EQ(thing.Count, c.Stored);
        EXPECT_EQ(ed->text(), c.Shown);
    }
    ed->AutoCompleteChars = 0;
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
}

// Typed text that names no entry is refused, list or no list: Enter and leaving store what the field
// shows, and nothing when it shows no entry; the list has no entry current the user did not see chosen.
TEST_F(Lookup, EnterStoresNothingTheFieldDidNotShow)
{
    struct TCase
    {
        const char *Name;
        int StartKey;         // 0: the field is empty
        int AutoCompleteChars;
        bool List;            // the list drops down on typing
        QString Typed;        // "\b" is Backspace
        int EnterPresses;     // the last one, or Tab when 0
        int Stored;
        QString Shown;        // after Enter or Tab
    };
    const TCase cases[] = {
        {"no name begins so, the list open", 0, 0, true, "Ябл", 1, 0, ""},
        {"too short to refuse, the list open", 0, 3, true, "Ябл", 1, 0, ""},
        {"too short to refuse, a value before", 2, 3, true, "На", 1, 2, "Масло"},
        {"too short to refuse, no list", 0, 3, false, "На", 1, 0, ""},
        {"too short to refuse, leaving", 0, 3, false, "На", 0, 0, ""},
        {"a completion cut short by Backspace", 0, 0, true, "Мо\b", 2, 0, ""},
        {"a completion cut short, no list", 3, 0, false, "Мо\b", 1, 3, "Хлеб"},
        {"a completion cut short, leaving", 0, 0, false, "Мо\b", 0, 0, ""},
        {"a completion is taken", 0, 3, true, "Мол", 1, 1, "Молоко"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        thing.SetAttrValue("Count", c.StartKey);
        ed->AutoCompleteChars = c.AutoCompleteChars;
        ed->DropDownOptions.ShowOnTyping = c.List;
        ed->setFocus(Qt::OtherFocusReason);
        WaitUntil([&] { return ed->hasFocus(); });
        ed->RefreshText();
        ed->selectAll();
        for (QChar ch : c.Typed) {
            if (ch == u'\b')
                Key(Qt::Key_Backspace);
            else
                TypeText(ed, QString(ch));
            PumpEvents();
        }
        if (c.List) {
            ASSERT_NE(ed->OpenPopup(), nullptr);
            // The rows are Молоко, Масло, Хлеб: a completion to Молоко stands on the first.
            EXPECT_EQ(ed->StdPopup()->CurrentRow(), c.Stored == 1 ? 0 : -1);
            if (c.AutoCompleteChars == 3 && c.StartKey == 0 && c.Stored == 0)
                GrabWithDropDown(form.get(), ed, ed->StdPopup()->Form(), ShotPath("velmora-lookup-typed-no-entry.png"));
        }
        if (c.EnterPresses == 0) {
            Leave();
        } else {
            for (int i = 0; i < c.EnterPresses; ++i)
                Key(Qt::Key_Return);
        }
        EXPECT_EQ(ed->OpenPopup(), nullptr);
        EXPECT_EQ(thing.Count, c.Stored);
        EXPECT_EQ(ed->text(), c.Shown);
    }
    ed->AutoCompleteChars = 0;
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
}
