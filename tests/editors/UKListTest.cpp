/*
 * Opens list windows in an MDI host over a test database and checks what they show and what they
 * do to the data, from captions, paging and filters to picking, deleting, totals, layouts, export
 * and heap use. The fixture prepares the database, the save notifier, the settings user and one
 * registration record; a test adjusts that record, registers it, adds things and opens a form by
 * its id. Steps are then driven through the list's own actions and widgets, with PumpEvents
 * letting queued events run before the outcome is read. Tests that care about SQL clear the
 * storage's statement log just before the step they measure.
 */
#include "CardTestClasses.h"
#include "EditorTestSupport.h"
#include "HeapInUse.h"
#include "UDBEditor.h"
#include "UKCoatedObjectRegistry.h"
#include "UKCoatedObjectStreamer.h"
#include "UKCurrentUser.h"
#include "UKExcelData.h"
#include "UKKernelImages.h"
#include "UKList.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UKUtil.h"
#include "MdiTestHost.h"
#include "WindowTestSupport.h"
#include "XlsxTestReader.h"
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>

using namespace WindowTest;
using namespace CardTest;

namespace {

// Finds things whose name holds a text; the text travels as a parameter.
class TThingNameFilter : public TListFilter
{
    K_COATED(TThingNameFilter, TListFilter)
public:
    QString NamePart;
    // Publishing the field is what lets the tests set it by name through SetAttrValue, and lets an
    // editor bind to it as a data field.
    static void Published(TPublisher<TThingNameFilter> &p) { p.Field("NamePart", &TThingNameFilter::NamePart); }
    // An empty text leaves the condition as it came in, so the filter then narrows nothing and the
    // list shows all its rows.
    void GetCondition(QString &condition) const override
    {
        if (!NamePart.isEmpty())
            condition = QStringLiteral("Name CONTAINING :NamePart");
    }
    // The name bound here must equal the placeholder written in GetCondition; if one is renamed
    // alone, the typed text no longer reaches the query.
    void SetParams(IQuery &query) const override { BindParam(query, QStringLiteral("NamePart"), TVariant(NamePart)); }
};

// The list under test: the stock list form plus a name filter and a counter, so that a test can
// tell one reload from two.
class TfrmThingList : public TfrmList
{
    Q_OBJECT
public:
    using TfrmList::TfrmList;
    // Each call makes a new filter and hands over its ownership. Its type is what makes the
    // static_cast of Filter() to TThingNameFilter in the tests valid.
    std::unique_ptr<TListFilter> CreateFilter() override { return std::make_unique<TThingNameFilter>(); }
    void LoadItems() override
    {
        // Counted before the inherited load runs, so a load that throws is counted too.
        ++Loads;
        TfrmList::LoadItems();
    }
    // Tests compare this with a value read just before the step, so loads done while opening do
    // not matter.
    int Loads = 0;
};

// Shared setup for the list tests. It registers the card but leaves the list unregistered, so each
// test can still change the registration record.
class ListTest : public ::testing::Test, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        db = std::make_unique<TCardTestDb>();
        // The foreign key makes a thing with a row here impossible to delete, which the
        // all-or-nothing delete test relies on.
        db->Exec("CREATE TABLE ThingUse (Id BIGINT NOT NULL PRIMARY KEY, Thing BIGINT REFERENCES CardThing (Id))");
        // This caption is the base of the window titles and of the list action's text that the
        // tests expect.
        db->ThingItem->RepositoryCaption = "Вещи";
        notifier = TStoredObjectSaveNotifier::Create(db->Storage);
        // Column layouts are kept per settings user; a later test switches from 7 to 8 to get a
        // fresh layout.
        SetSettingsUserId(7);
        ShowMdiHost(900, 600);
        AssociateFormSettings<TfrmList, TListSettings>(manager);
        TRegInfo card;
        card.Id = "ThingCard";
        card.FormClass = FormClassOf<TfrmThingCard>();
        card.Register(manager);
        reg.Id = "ThingList";
        reg.FormClass = FormClassOf<TfrmThingList>();
        reg.ItemClass = TCardThing::StoredClass();
        // Ties the list to the card registered above, so that adding or double clicking in the
        // list opens ThingCard.
        reg.CardFormId = "ThingCard";
        // Expected row orders in the tests follow from this: a row's index is its place by name,
        // not by insertion.
        reg.OrderBy = "Name";
        // Only the first two columns are named; with nothing hidden or excluded the grid shows
        // Owner, Name, Kind, Amount.
        reg.DefaultColumnsOrder = "Owner;Name";
    }
    // Undoes SetUp from the outside in: forms go first while their database still exists, and the
    // notifier leaves the storage's handlers before db.reset() destroys the fixture's database.
    void TearDown() override
    {
        CloseAllForms();
        DissociateFormSettings(&TfrmList::staticMetaObject);
        SetSettingsUserId(0);
        db->Storage->GetHandlers()->Remove(notifier);
        db.reset();
    }
    // Kept out of SetUp so a test can edit reg first. Besides ThingList, this makes
    // ThingSinglePickList and ThingMultiPickList available to Open.
    void Register() { reg.RegisterWithPickLists(manager); }
    // Gives null when OpenForm sets no list of this type, which is why some tests assert on the
    // result before using it.
    TfrmThingList *Open(const QString &id)
    {
        TfrmThingList *list = nullptr;
        manager.OpenForm(id, QString(), nullptr, list);
        return list;
    }
    // Reads field names by column index, so the result reflects the order of the columns as well
    // as which ones exist.
    static QStringList Columns(const TDBGrid *grid)
    {
        QStringList out;
        for (int i = 0; i < grid->ColumnCount(); ++i)
            out << grid->Column(i)->FieldName();
        return out;
    }
    // Replaces the selection with whole rows. Without clearing first, a second call would add to
    // the rows chosen earlier, since the flags used only select.
    static void SelectRows(TfrmList *list, const QList<int> &rows)
    {
        QItemSelectionModel *sm = list->ugItems->selectionModel();
        sm->clearSelection();
        for (int r : rows)
            sm->select(list->ugItems->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    static QStringList Names(TfrmList *list)
    {
        QStringList out;
        // Asking HasItem rather than LoadedCount makes the walk go past the first page: with a
        // frame of 2 and five things, all five names come back.
        for (int i = 0; list->Collection()->HasItem(i); ++i)
            out << static_cast<TCardThing *>(list->Collection()->GetItem(i))->Name;
        return out;
    }

    std::unique_ptr<TCardTestDb> db;
    // Held so that TearDown can take the same handler off the storage again.
    TStoredObjectSaveNotifierPtr notifier;
    // Filled by SetUp, changed by tests, and read when Register runs.
    TListRegInfo reg;
};

} // namespace

TEST_F(ListTest, ColumnsCaptionsAndPickModes)
{
    // Amount is hidden and Kind is excluded just below, so of the four usual columns only Owner
    // and Name remain.
    db->ThingItem->FindAttr("Amount")->Hidden = true;
    reg.ExcludedFields = "kind"; // another case still excludes
    Register();
    db->AddThing("Стол");

    // One form id with the title it must show and whether the select button and the panel of
    // chosen objects are visible.
    struct Case
    {
        const char *id;
        const char *caption;
        bool select, panel;
    };
    const Case cases[] = {
        {"ThingList", "Вещи", false, false},
        {"ThingMultiPickList", "Вещи - выбор нескольких элементов", true, true},
        {"ThingSinglePickList", "Вещи - выбор одного элемента", true, false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.id);
        TfrmThingList *list = Open(c.id);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->windowTitle(), c.caption);
        EXPECT_EQ(Columns(list->ugItems), QStringList({"Owner", "Name"}))
            << "Id, ObjVersion, excluded and hidden fields have no column; the default order comes first";
        EXPECT_EQ(list->ugItems->Column(0)->TitleCaption(), "Владелец");
        // The pointer is tested before isVisible, so a list made without the button counts as one
        // that does not show it. The panel is handled the same way.
        EXPECT_EQ(list->btnSelect && list->btnSelect->isVisible(), c.select);
        EXPECT_EQ(list->pnlSelection && list->pnlSelection->isVisible(), c.panel);
        list->ForceClose();
    }
    db->ThingItem->FindAttr("Amount")->Hidden = false;
    // The expected code is spelled out instead of computed, so a change in how the class name maps
    // to its code fails here.
    EXPECT_EQ(ClassCodeOf(QStringLiteral("TListSettings")), 40564);
    EXPECT_NE(CoatedClassOfCode(40564), nullptr) << "stored list settings can be read back";
}

TEST_F(ListTest, PagesByFrameSizeAndKeepsTheCurrentRowOnReload)
{
    // With five things and a frame of two, the list can only have all of them loaded at open if
    // paging is broken.
    reg.LoadFrameSize = 2;
    Register();
    for (const char *n : {"А", "Б", "В", "Г", "Д"})
        db->AddThing(n);
    TfrmThingList *list = Open("ThingList");
    EXPECT_LT(list->Collection()->LoadedCount(), 5) << "only a first frame is read at open";
    EXPECT_TRUE(list->aEdit->isEnabled());
    // This is the fourth name in order, beyond the first frame of two, so Locate must reach a row
    // that was not read at open.
    ASSERT_TRUE(list->ccdItems->Locate("Name", TVariant("Г")));
    const TId current = list->GetCurrentId();

    const int loads = list->Loads;
    TCardThing t;
    t.LoadById(db->Scalar("SELECT Id FROM CardThing WHERE Name = 'А'"));
    // The rename moves the first row to the end. The current row slides from index 3 to index 2,
    // so the check on its id shows that the list follows the object and not the position.
    t.SetAttrValue("Name", "Я");
    t.Save();
    EXPECT_EQ(list->Loads, loads + 1) << "the commit of a thing reloads the list";
    EXPECT_EQ(list->GetCurrentId(), current);
    EXPECT_EQ(Names(list), QStringList({"Б", "В", "Г", "Д", "Я"}));

    // This removes the rows by plain SQL instead of through an object, so the test reloads the
    // list itself.
    db->Exec("DELETE FROM CardThing");
    list->LoadItems();
    EXPECT_FALSE(list->aEdit->isEnabled()) << "an empty list cannot edit, copy or delete";
    EXPECT_FALSE(list->aDelete->isEnabled());
    EXPECT_TRUE(list->aAdd->isEnabled());
}

TEST_F(ListTest, FilterBindsItsTextAndReloadsOncePerBracket)
{
    // The names hold characters that mean something in a pattern or in an SQL literal: percent,
    // underscore, backslash and quote. Each must be matched as plain text and find only its own
    // row.
    Register();
    for (const char *n : {"50%", "a_b", "C:\\", "Стол", "ab'c"})
        db->AddThing(n);
    TfrmThingList *list = Open("ThingList");
    auto *filter = static_cast<TThingNameFilter *>(list->Filter());
    struct Case
    {
        const char *text;
        QStringList names;
    };
    const Case cases[] = {
        {"%", {"50%"}}, {"_", {"a_b"}}, {"\\", {"C:\\"}}, {"'", {"ab'c"}}, {"", {"50%", "a_b", "ab'c", "C:\\", "Стол"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        // Drops the statements of earlier steps, so the loop below sees only those caused by this
        // filter change.
        db->Storage->Statements.clear();
        const int loads = list->Loads;
        // Outside a BeginChange bracket one assignment brings one reload at once, so the rows can
        // be read on the following lines.
        filter->SetAttrValue("NamePart", QString(c.text));
        EXPECT_EQ(list->Loads, loads + 1);
        QStringList names = Names(list);
        // Both sides are sorted because this test is about which rows match; the database may
        // order signs such as % and _ differently from Qt.
        names.sort();
        QStringList expected = c.names;
        expected.sort();
        EXPECT_EQ(names, expected);
        for (const QString &sql : db->Storage->Statements)
        {
            // The empty case has to be left out, because every string contains the empty string
            // and the check would fail for it.
            if (sql.contains("CardThing") && *c.text)
            {
                EXPECT_FALSE(sql.contains(QString(c.text))) << "typed text never reaches the SQL: " << sql.toStdString();
            }
        }
    }
    const int loads = list->Loads;
    // Two assignments would cost two loads on their own. Inside the bracket they wait for
    // EndChange, and the load then uses the last text.
    filter->BeginChange();
    filter->SetAttrValue("NamePart", QString("С"));
    filter->SetAttrValue("NamePart", QString("Ст"));
    filter->EndChange();
    EXPECT_EQ(list->Loads, loads + 1) << "one reload for the bracket";
    EXPECT_EQ(Names(list), QStringList({"Стол"}));
}

// The list finds the object a card saved, and the grid's current row moves
// with it: a double click on the row that was current before opens that
// row's object, not the one just saved.
TEST_F(ListTest, ANewObjectFromTheCardBecomesCurrent)
{
    Register();
    // The first letters are chosen so that the new object sorts between these two: it must appear
    // as row 1, not at the end.
    const TId before = db->AddThing("Бабушкин комод из карельской берёзы");
    db->AddThing("Гардероб в прихожую, трёхстворчатый");
    TfrmThingList *list = Open("ThingList");
    PumpEvents();
    list->ugItems->setCurrentIndex(list->ugItems->model()->index(0, 0));
    ASSERT_EQ(list->GetCurrentId(), before);
    list->aAdd->trigger();
    // The card of an object not yet saved is found under an empty key, while the card of a stored
    // one is found under its id, as at the end of this test. If there is none, value(0) gives null
    // and the assertion stops the test.
    auto *card = dynamic_cast<TfrmThingCard *>(manager.FindInstances("ThingCard", QString()).value(0));
    ASSERT_NE(card, nullptr);
    card->Thing()->SetAttrValue("Name", "Витрина для посуды, дубовая");
    card->PerformOK();
    const TId id = card->Thing()->Id();
    ASSERT_NE(id, 0);
    PumpEvents();
    EXPECT_EQ(list->GetCurrentId(), id);
    // The view and the data set each have a current row; if only one of them moved, a later double
    // click would act on the wrong object.
    EXPECT_EQ(list->ugItems->currentIndex().row(), list->ccdItems->CurrentRow());
    EXPECT_EQ(Names(list), QStringList({"Бабушкин комод из карельской берёзы", "Витрина для посуды, дубовая",
                                        "Гардероб в прихожую, трёхстворчатый"}));

    // A double click: the first click's press, then the view's signal.
    const QPoint onFirstRow(list->ugItems->viewport()->width() / 2,
                            list->ugItems->rowViewportPosition(0) + list->ugItems->rowHeight(0) / 2);
    // The click moves the current row first, as the first press of a real double click does. The
    // signal alone would leave the new object current.
    QTest::mouseClick(list->ugItems->viewport(), Qt::LeftButton, {}, onFirstRow);
    emit list->ugItems->doubleClicked(list->ugItems->indexAt(onFirstRow));
    PumpEvents();
    EXPECT_EQ(list->GetCurrentId(), before);
    EXPECT_EQ(manager.FindInstances("ThingCard", IdToStr(before)).size(), 1);
}

TEST_F(ListTest, DeletingSelectedRowsIsAllOrNothing)
{
    Register();
    const TId a = db->AddThing("А");
    const TId b = db->AddThing("Б");
    const TId c = db->AddThing("В");
    // Only the third thing is in use. Its refusal comes while two deletable rows are selected
    // along with it, so a partial delete would show.
    db->Exec("INSERT INTO ThingUse (Id, Thing) VALUES (1, :Thing)", {TVariant(c)});
    db->AddThing("Г");
    TfrmThingList *list = Open("ThingList");
    SelectRows(list, {0, 1, 2});
    EXPECT_EQ(list->GetGridSelectedIds(), TIdArray({a, b, c}));
    {
        // The block ends the life of the exception collector and of the answerer, so the second
        // delete starts with its own answerer and no leftover answers.
        TCaughtExceptions caught;
        TDialogAnswerer answerer;
        // The answer is lined up before the trigger, because the question comes up as a result of
        // it.
        answerer.ThenClick("Да");
        list->aDelete->trigger();
        PumpEvents();
        EXPECT_EQ(answerer.SeenTexts().value(0), "Вы действительно хотите удалить все выбранные записи?");
        ASSERT_EQ(caught.Messages.size(), 1);
        EXPECT_TRUE(caught.Messages[0].startsWith("Нельзя удалить объект")) << caught.Messages[0].toStdString();
    }
    EXPECT_EQ(db->Names(), QStringList({"А", "Б", "В", "Г"})) << "the third row's refusal rolls all back";

    // The same two rows as before, now without the one in use, so this time the delete goes
    // through and is committed.
    SelectRows(list, {0, 1});
    TDialogAnswerer answerer;
    answerer.ThenClick("Да");
    list->aDelete->trigger();
    PumpEvents();
    EXPECT_EQ(db->Names(), QStringList({"В", "Г"}));
    EXPECT_EQ(Names(list), QStringList({"В", "Г"})) << "the list follows the commit";
}

TEST_F(ListTest, SinglePickPicksANewObjectAtOnce)
{
    Register();
    db->AddThing("Б");
    TfrmThingList *list = Open("ThingSinglePickList");
    TIdArray picked;
    // The handler copies the ids out while the list still exists; after the events are pumped
    // there is no list left to ask.
    list->AddPickupHandler(std::make_shared<TEventPickupHandler>([&](TfrmList *l) { picked = l->GetSelectedIds(); }));
    // A QPointer turns null when its object is destroyed, so it shows that the list is really gone
    // and not just hidden.
    QPointer<TfrmThingList> alive = list;
    list->aAdd->trigger();
    auto *card = dynamic_cast<TfrmThingCard *>(manager.FindInstances("ThingCard", QString()).value(0));
    ASSERT_NE(card, nullptr);
    card->Thing()->SetAttrValue("Name", "Новая");
    card->PerformOK();
    PumpEvents();
    EXPECT_EQ(picked, TIdArray({card->Thing()->Id()}));
    EXPECT_TRUE(alive.isNull()) << "the list closes after picking";
}

TEST_F(ListTest, MultiPickPanelCollectsIds)
{
    Register();
    const TId a = db->AddThing("А");
    const TId b = db->AddThing("Б");
    const TId c = db->AddThing("В");
    TfrmThingList *list = Open("ThingMultiPickList");
    TObjectListView *view = list->SelectionView();

    // Rows 0 and 2 are the first and third things, so the ids a and c must arrive in that order.
    SelectRows(list, {0, 2});
    Click(list->btnSelectionAdd);
    EXPECT_EQ(list->GetSelectedIds(), TIdArray({a, c}));
    Click(list->btnSelectionAdd);
    EXPECT_EQ(view->count(), 2) << "an id already chosen is skipped";

    // Enter adds the current row and moves on; a double click toggles.
    list->ugItems->setFocus();
    // Starts on the row not yet chosen. Enter must add b and then step to row 2, which makes c
    // current.
    list->ugItems->setCurrentIndex(list->ugItems->model()->index(1, 0));
    QTest::keyClick(list->ugItems, Qt::Key_Return);
    EXPECT_TRUE(view->HasId(b));
    EXPECT_EQ(list->GetCurrentId(), c);
    // This row's id is already in the panel, so the first double click takes it out and the second
    // puts it back.
    const QModelIndex cell = list->ugItems->model()->index(2, 0);
    emit list->ugItems->doubleClicked(cell);
    EXPECT_FALSE(view->HasId(c));
    emit list->ugItems->doubleClicked(cell);
    EXPECT_TRUE(view->HasId(c));

    Click(list->btnSelectionRemoveAll);
    EXPECT_EQ(view->count(), 0);
    // The panel was just emptied, so a count of 3 means that every row was added, whatever is
    // selected in the grid.
    Click(list->btnSelectionAddAll);
    EXPECT_EQ(view->count(), 3);
    EXPECT_FALSE(view->item(0)->text().isEmpty());

    list->SubWindow()->resize(640, 440);
    PumpEvents();
    QTemporaryDir dir;
    EXPECT_TRUE(GrabToPng(list->SubWindow(), ShotPath("list-multi-pick.png", dir.path())));

    TIdArray picked;
    list->AddPickupHandler(std::make_shared<TEventPickupHandler>([&](TfrmList *l) { picked = l->GetSelectedIds(); }));
    Click(list->btnSelect);
    EXPECT_EQ(picked.size(), 3);
}

TEST_F(ListTest, TheGridMenuIsMadeAtFirstUseWithEveryActionAndHotKey)
{
    Register();
    db->AddThing("Стол");
    TfrmThingList *list = Open("ThingList");
    // The search goes by object name, so the menu has to be created under the name pmGrid for this
    // test to tell absent from present.
    EXPECT_EQ(list->findChild<QMenu *>("pmGrid"), nullptr) << "a list whose menu never showed has none";
    EXPECT_EQ(list->findChild<QSplitter *>(), nullptr) << "only a multi-pick list splits off the chosen objects";

    EXPECT_EQ(list->actions(), QList<QAction *>({list->aAdd, list->aCopy, list->aEdit, list->aDelete}))
        << "the hot keys are the window's, not its menu's";

    // Emitting the signal stands for a right click and is the first request for the menu; until
    // then it must not exist.
    emit list->ugItems->customContextMenuRequested(QPoint(4, 4));
    auto *menu = list->findChild<QMenu *>("pmGrid");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    // Flattens the menu to object names with a dash for each separator, so one comparison covers
    // its content, order and grouping.
    QStringList items;
    for (const QAction *a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(items, QStringList({"aAdd", "aCopy", "aEdit", "aDelete", "-", "aCustomize", "-", "aExcelExport"}));
    EXPECT_EQ(menu->actions().constFirst()->shortcuts(),
              QList<QKeySequence>({QKeySequence(Qt::Key_Insert), QKeySequence(Qt::SHIFT | Qt::Key_F4)}));
    EXPECT_EQ(list->pmGrid(), menu) << "made once";
    menu->close();
}

TEST_F(ListTest, FooterSumsEverythingOrTheSelectionUnderlined)
{
    // Three kinds of field: a number to sum, a name the class does not have, and a text whose rows
    // are counted.
    reg.TotalFields = "Amount;Missing;Name";
    Register();
    db->AddThing("А", 0, 0, 5);
    db->AddThing("Б", 0, 0, 7);
    db->AddThing("В", 0, 0, 11);
    TfrmThingList *list = Open("ThingList");
    TGridFooter *footer = list->Footer();
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->Fields(), QStringList({"Amount", "Name"})) << "a field the class lacks gets no cell";
    EXPECT_EQ(footer->Text("Amount"), "23");
    EXPECT_EQ(footer->Text("Name"), "3") << "other types count rows";
    EXPECT_FALSE(footer->Underlined());

    // Selecting rows switches the totals to them: 5 + 11 = 16 over two rows, instead of 23 over
    // three. The underline tells the user which of the two is shown.
    SelectRows(list, {0, 2});
    EXPECT_EQ(footer->Text("Amount"), "16");
    EXPECT_EQ(footer->Text("Name"), "2");
    EXPECT_TRUE(footer->Underlined());

    list->SubWindow()->resize(640, 360);
    PumpEvents();
    QTemporaryDir dir;
    EXPECT_TRUE(GrabToPng(list->SubWindow(), ShotPath("list-plain.png", dir.path())));
}

// A total wider than the cells it sums, in bold, widens its column rather than lose its
// first digits; a column a person narrows comes back to it too.
TEST_F(ListTest, AFooterTotalIsNeverCut)
{
    reg.TotalFields = "Amount";
    Register();
    // Each amount has seven digits but their sum, 19999998, has eight, so a column fitted to its
    // cells alone would cut the total.
    db->AddThing("Арбуз", 0, 0, 9999999);
    db->AddThing("Банан", 0, 0, 9999999);
    TfrmThingList *list = Open("ThingList");
    ASSERT_NE(list, nullptr);
    PumpEvents();
    TGridFooter *footer = list->Footer();
    ASSERT_NE(footer, nullptr);
    TGridColumn *amount = FindGridColumn(list->ugItems, "Amount");
    // A title narrower than the total, as "Сумма" is.
    amount->SetTitleCaption("Кол");
    // Reloads after the title change, so the width checked below is one worked out with the short
    // title.
    list->LoadItems();
    PumpEvents();
    ASSERT_EQ(footer->Text("Amount"), "19999998");
    // The least width that shows the total whole: its text in the footer's own font plus 6 pixels.
    const int need = footer->fontMetrics().horizontalAdvance(footer->Text("Amount")) + 6;
    EXPECT_GE(amount->Width(), need);
    // Half the needed width stands for a user dragging the column too narrow; the column must grow
    // back to at least the full need.
    list->ugItems->horizontalHeader()->resizeSection(amount->Section(), need / 2);
    PumpEvents();
    EXPECT_GE(amount->Width(), need);
    Shot(list, "list-footer-total.png");
    list->ForceClose();
}

TEST_F(ListTest, PagedFooterSumsTheFilteredRowsByOneAggregateAndKeepsTheCurrentRow)
{
    reg.LoadFrameSize = 2;
    reg.TotalFields = "Amount;Name";
    Register();
    const struct
    {
        const char *name;
        int amount;
    } things[] = {{"Стол", 5}, {"Стул", 7}, {"Шкаф", 11}, {"Стеллаж", 13}, {"Полка", 17}};
    for (const auto &t : things)
        db->AddThing(t.name, 0, 0, t.amount);
    TfrmThingList *list = Open("ThingList");
    auto *filter = static_cast<TThingNameFilter *>(list->Filter());
    struct Case
    {
        const char *text;
        const char *sum, *count;
    };
    // Traced from the table above: "Ст" matches 5 + 7 + 13 = 25 in three rows and "ка" matches 11
    // + 17 = 28 in two. "нет" matches nothing and must give zeros, not blanks.
    const Case cases[] = {{"", "53", "5"}, {"Ст", "25", "3"}, {"ка", "28", "2"}, {"Полка", "17", "1"}, {"нет", "0", "0"}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        db->Storage->Statements.clear();
        // The first case sets an empty text on a filter that had none, and one new aggregate is
        // still expected from it.
        filter->SetAttrValue("NamePart", QString(c.text));
        // This has to be checked before the loop over the rows below, because that loop makes the
        // list load its further pages.
        EXPECT_LE(list->Collection()->LoadedCount(), 2) << "the footer reads no rows beyond the first page";
        EXPECT_EQ(list->Footer()->Text("Amount"), c.sum);
        EXPECT_EQ(list->Footer()->Text("Name"), c.count);
        const QStringList sums = db->Storage->Statements.filter("SUM(Amount)");
        ASSERT_EQ(sums.size(), 1) << "one aggregate over the list's filter";
        // Statements marked ListLoadHoldsId also use COUNT(*), so they are set aside; exactly one
        // other may remain. With one marked statement, for example, the log must hold two in all.
        EXPECT_EQ(db->Storage->Statements.filter("COUNT(*)").filter("ListLoadHoldsId").size() + 1,
                  db->Storage->Statements.filter("COUNT(*)").size())
            << "the same aggregate counts the rows for the text field";
        if (*c.text)
        {
            EXPECT_FALSE(sums.first().contains(QString(c.text))) << sums.first().toStdString();
        }
        // Adds up the rows themselves, across all pages, as an independent check of the total that
        // the database worked out.
        int rowsSum = 0;
        for (int i = 0; list->Collection()->HasItem(i); ++i)
            rowsSum += static_cast<TCardThing *>(list->Collection()->GetItem(i))->Amount;
        EXPECT_EQ(QString::number(rowsSum), c.sum) << "the totals are those of the rows";
    }

    filter->SetAttrValue("NamePart", QString());
    // This name sorts last of the five, so the reload has to bring back a current row that lies
    // outside the first page of two.
    ASSERT_TRUE(list->ccdItems->Locate("Name", TVariant("Шкаф")));
    const TId current = list->GetCurrentId();
    list->LoadItems();
    EXPECT_EQ(list->GetCurrentId(), current) << "the current row is kept across a reload";
    EXPECT_EQ(list->Footer()->Text("Amount"), "53");
}

TEST_F(ListTest, AStoredWidthNeverCutsANumberButATextKeepsIt)
{
    Register();
    db->AddThing("Очень длинное наименование", 0, 0, 1234567890);
    TfrmThingList *list = Open("ThingList");
    FindGridColumn(list->ugItems, "Amount")->SetWidth(1);
    FindGridColumn(list->ugItems, "Name")->SetWidth(1);
    // The grid need not accept a width of 1, so the widths it really took are read back and used
    // for the comparison after reopening.
    const int storedAmount = FindGridColumn(list->ugItems, "Amount")->Width();
    const int storedName = FindGridColumn(list->ugItems, "Name")->Width();
    // Closing through CloseForm comes before reopening, because the second list must find the
    // layout that this one leaves behind.
    EXPECT_TRUE(list->CloseForm());
    PumpEvents();

    list = Open("ThingList");
    ASSERT_TRUE(list->ColumnLayoutApplied());
    const TGridColumn *amount = FindGridColumn(list->ugItems, "Amount");
    EXPECT_GT(amount->Width(), storedAmount);
    EXPECT_GE(amount->Width(), list->ugItems->sizeHintForIndex(list->ugItems->model()->index(0, amount->Section())).width())
        << "the number shows whole";
    EXPECT_EQ(FindGridColumn(list->ugItems, "Name")->Width(), storedName) << "a text keeps the width the user gave it";
    list->ForceClose();
}

// With no stored layout every column shows its title and the rows a screen shows whole,
// the widest row anywhere on it; when the window is too narrow for all of them, the
// grid scrolls sideways rather than cut a name.
TEST_F(ListTest, ColumnsFitTheRowsOfAScreenAndTheGridScrollsRatherThanCut)
{
    Register();
    db->AddThing("Арбуз", 0, 0, 7);
    db->AddThing("Банан", 0, 0, 12);
    // The long name and the large number are both in the last row, so fitting the columns to the
    // first row alone would fail.
    db->AddThing("Виноград кишмиш без косточек, крупный, из южной долины", 0, 0, 1234567890);
    TfrmThingList *list = Open("ThingList");
    ASSERT_NE(list, nullptr);
    PumpEvents();
    ASSERT_FALSE(list->ColumnLayoutApplied());
    TDBGrid *grid = list->ugItems;
    const auto fits = [grid](const char *field) {
        const TGridColumn *c = FindGridColumn(grid, field);
        bool all = TextFitsColumn(grid, c->TitleCaption(), c->Width(), false, true);
        // The call stands to the left of the "&& all", so each row is still checked after one has
        // failed.
        for (int row = 0; row < grid->model()->rowCount(); ++row)
            all = TextFitsColumn(grid, grid->model()->index(row, c->Section()).data().toString(), c->Width(), false) && all;
        return all;
    };
    // Room for every column, and a window too narrow for them: the grid scrolls sideways then.
    for (const int width : {880, 260})
    {
        SCOPED_TRACE(width);
        list->SubWindow()->resize(width, list->SubWindow()->height());
        PumpEvents();
        // Reloads at the new window size, so the columns are judged as fitted for it and not as
        // left from the previous width.
        list->LoadItems();
        PumpEvents();
        Shot(list, QString("list_columns_fit_%1.png").arg(width));
        for (const char *field : {"Name", "Kind", "Amount"})
            EXPECT_TRUE(fits(field)) << field;
        EXPECT_EQ(grid->horizontalScrollBar()->maximum() > 0, width == 260);
    }
    list->ForceClose();
}

// A list that opened empty fits its columns to the first rows it gets, unless a person has
// sized a column meanwhile.
TEST_F(ListTest, AListThatOpenedEmptyFitsItsFirstRows)
{
    Register();
    for (const bool resized : {false, true})
    {
        SCOPED_TRACE(resized ? "resized" : "as opened");
        // The second pass would otherwise open with the row added by the first and not be an empty
        // list.
        db->Exec("DELETE FROM CardThing");
        TfrmThingList *list = Open("ThingList");
        ASSERT_NE(list, nullptr);
        PumpEvents();
        ASSERT_EQ(list->ugItems->model()->rowCount(), 0);
        TGridColumn *name = FindGridColumn(list->ugItems, "Name");
        if (resized)
        {
            // A drag of the column's edge in the header.
            QHeaderView *header = list->ugItems->horizontalHeader();
            // The last pixel inside the section, where the header takes a press as a grab of the
            // edge: a section at 100 that is 80 wide gives 179.
            const int edge = header->sectionViewportPosition(name->Section()) + header->sectionSize(name->Section()) - 1;
            const int y = header->height() / 2;
            QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge, y));
            QTest::mouseMove(header->viewport(), QPoint(edge + 20, y));
            QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(edge + 20, y));
            PumpEvents();
            ASSERT_TRUE(list->ugItems->ColumnsResizedByUser());
        }
        // Taken after the drag, so in the resized pass this is the width the person chose, which
        // the reload must leave alone.
        const int before = name->Width();
        db->AddThing("Виноград кишмиш без косточек из южной долины", 0, 0, 1234567);
        list->LoadItems();
        PumpEvents();
        const QString shown = list->ugItems->model()->index(0, name->Section()).data().toString();
        if (resized)
            EXPECT_EQ(name->Width(), before) << "the person's width stays";
        else
            EXPECT_TRUE(TextFitsColumn(list->ugItems, shown, name->Width(), false));
        list->ForceClose();
        PumpEvents();
    }
}

TEST_F(ListTest, EachFormIdKeepsItsOwnColumnLayoutPerUser)
{
    Register();
    db->AddThing("А");
    TfrmThingList *list = Open("ThingList");
    // Changes one thing about each of two columns, the order of Name and the width of Owner, so
    // both parts of the layout are seen to survive reopening.
    FindGridColumn(list->ugItems, "Name")->SetIndex(0);
    FindGridColumn(list->ugItems, "Owner")->SetWidth(133);
    EXPECT_TRUE(list->CloseForm());
    PumpEvents();

    list = Open("ThingList");
    EXPECT_EQ(Columns(list->ugItems), QStringList({"Name", "Owner", "Kind", "Amount"}));
    EXPECT_EQ(FindGridColumn(list->ugItems, "Owner")->Width(), 133);
    EXPECT_TRUE(list->ColumnLayoutApplied());
    list->ForceClose();

    // Opened for the same user and class, so only the form id can keep the changed layout away
    // from this list.
    TfrmThingList *single = Open("ThingSinglePickList");
    EXPECT_EQ(Columns(single->ugItems), QStringList({"Owner", "Name", "Kind", "Amount"})) << "the pick list has its own key";
    EXPECT_FALSE(single->ColumnLayoutApplied());
    single->ForceClose();

    // Back to the first form id with another user; the default order shows that the layout depends
    // on the user too.
    SetSettingsUserId(8);
    list = Open("ThingList");
    EXPECT_EQ(Columns(list->ugItems), QStringList({"Owner", "Name", "Kind", "Amount"})) << "another user's layout is his own";
}

TEST_F(ListTest, ListActionOpensByFormId)
{
    Register();
    TListAction action(nullptr, &manager);
    // An id that was not registered disables the action, and setting a registered one afterwards
    // enables it again.
    action.SetFormId("Nothing");
    EXPECT_FALSE(action.isEnabled());
    action.SetFormId("ThingList");
    EXPECT_TRUE(action.isEnabled());
    EXPECT_EQ(action.text(), "Вещи");
    EXPECT_TRUE(action.icon().isNull()) << "the class has no picture";
    action.trigger();
    EXPECT_EQ(manager.FindInstances("ThingList", QString()).size(), 1);
    TfrmUnique *list = manager.FindInstances("ThingList", QString()).value(0);
    // Equal cache keys mean that both icons share the same picture data, which is how the tests
    // compare icons without looking at pixels.
    EXPECT_EQ(list->windowIcon().cacheKey(), GetKernelImages().siList->GetIcon().cacheKey());
    EXPECT_EQ(list->SubWindow()->windowIcon().cacheKey(), GetKernelImages().siList->GetIcon().cacheKey());

    // The registry's picture is taken once the form id names the class; a new form id starts over.
    db->ThingItem->ObjectSmallIcon = "siFolder";
    // The class had no picture when the form id was set, so this update still picks one up. The
    // next update keeps the folder although the registry has changed, and only setting the form id
    // again takes the report picture.
    action.Update();
    EXPECT_EQ(action.icon().cacheKey(), GetKernelImages().siFolder->GetIcon().cacheKey());
    db->ThingItem->ObjectSmallIcon = "siReport";
    action.Update();
    EXPECT_EQ(action.icon().cacheKey(), GetKernelImages().siFolder->GetIcon().cacheKey());
    action.SetFormId("ThingList");
    EXPECT_EQ(action.icon().cacheKey(), GetKernelImages().siReport->GetIcon().cacheKey());
    action.SetFormId("Nothing");
    EXPECT_TRUE(action.icon().isNull());
    db->ThingItem->ObjectSmallIcon.clear();
}

TEST_F(ListTest, ExportsTheShownRowsWithTotals)
{
    reg.TotalFields = "Amount";
    Register();
    db->AddThing("А", 0, 0, 5);
    db->AddThing("Б", 0, 0, 7);
    TfrmThingList *list = Open("ThingList");
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->aExcelExport->isVisible());
    EXPECT_EQ(list->aExcelExport->text(), "Экспорт в Excel");
    QString opened;
    TExcelData::TOpener old = TExcelData::SetOpener([&opened](const QString &f) {
        opened = f;
        return true;
    });
    list->aExcelExport->trigger();
    TExcelData::SetOpener(old);
    ASSERT_FALSE(opened.isEmpty());
    XlsxTest::TWorkbook book(opened);
    QFile::remove(opened);
    // Owner, Name, Kind, Amount as the grid shows them; a total row under the two rows.
    EXPECT_EQ(book.Cell("B1").Value, "Наименование");
    EXPECT_EQ(book.Cell("B2").Value, "А");
    EXPECT_EQ(book.Cell("B3").Value, "Б");
    // Row 1 holds the titles and rows 2 and 3 the things, so the total lands in row 4. Amount is
    // the fourth column, D, and 5 + 7 = 12.
    EXPECT_EQ(book.Cell("D4").Formula, "SUM(D2:D3)");
    EXPECT_EQ(book.Cell("D4").Value.toDouble(), 12);
}

// The heap count is exact in a sanitized build; the C library's holds its
// per-thread cache, which the whole-program runs switch off.
bool UKListTestHeapCountIsExact()
{
#ifdef VELMORA_ASAN_HEAP
    return true;
#else
    // When the variable is not set the text is empty and the answer is false, so the heap test is
    // skipped and not judged on an inexact count.
    return QString::fromLocal8Bit(qgetenv("GLIBC_TUNABLES")).contains(QLatin1String("glibc.malloc.tcache_count=0"));
#endif
}

TEST_F(ListTest, OpenCloseCyclesFreeWhatTheListTook)
{
    if (!UKListTestHeapCountIsExact())
        GTEST_SKIP() << "the C library's heap count holds its per-thread cache: run with "
                        "GLIBC_TUNABLES=glibc.malloc.tcache_count=0, as the whole-program run does";
    reg.LoadFrameSize = 25;
    reg.TotalFields = "Amount";
    Register();
    // All 400 inserts go into one transaction, so there is a single commit at the end.
    db->Storage->StartTransaction();
    const IQueryPtr insert = db->Storage->CreateQuery(
        "INSERT INTO CardThing (Id, Name, Amount, ObjVersion) VALUES (:Id, :Name, :Amount, 1)");
    for (int i = 1; i <= 400; ++i)
    {
        // Parameters are set by position, in the order in which the placeholders stand in the
        // statement: Id, Name, Amount.
        insert->SetParamValue(0, qint64(i));
        insert->SetParamValue(1, QStringLiteral("Вещь %1").arg(i));
        insert->SetParamValue(2, i);
        insert->Execute();
    }
    db->Storage->Commit();
    qint64 took = 0;
    QList<qint64> closed;
    for (int cycle = 0; cycle < 6; ++cycle)
    {
        SCOPED_TRACE(cycle);
        db->Storage->Statements.clear(); // the fixture's log of statements, not the list's
        const qint64 before = qint64(HeapInUse());
        TfrmThingList *list = Open("ThingList");
        ASSERT_NE(list, nullptr);
        PumpEvents();
        // The list reads 25 rows at a time, so it is asked for more until nothing is left; the
        // heap figure then covers all 400 rows.
        while (list->ccdItems->canFetchMore(QModelIndex()))
            list->ccdItems->fetchMore(QModelIndex());
        ASSERT_EQ(list->Collection()->LoadedCount(), 400);
        // The amounts run from 1 to 400, so the sum is 400 * 401 / 2 = 80200.
        EXPECT_EQ(list->Footer()->Text("Amount"), "80200");
        took = std::max(took, qint64(HeapInUse()) - before);
        list->ForceClose();
        // Events are pumped before the heap is read, so that deletions queued by the close have
        // taken place and are not counted as growth.
        PumpEvents();
        db->Storage->Statements.clear();
        closed << qint64(HeapInUse());
    }
    // The first cycles fill what stays for the process (styles, fonts, pictures of
    // the painted icons, prepared statements, the stored layout, the engine's pools);
    // each later one gives back what it took.
    ASSERT_GT(took, 400 * 200) << "the open list held its rows";
    // The third cycle, index 2, is the baseline, which leaves cycles 3, 4 and 5 to be checked.
    const int warm = 2;
    // Each cycle is compared with the baseline and not with the one before it, so a small loss per
    // cycle adds up. If the list took 1000000 bytes, growth of 20000 or more fails.
    for (int cycle = warm + 1; cycle < closed.size(); ++cycle)
        EXPECT_LT(closed[cycle] - closed[warm], took / 50)
            << "cycle " << cycle << " grew by " << closed[cycle] - closed[warm] << " of the " << took
            << " the list took";
}

#include "UKListTest.moc"

// Escape closes the list wherever the keyboard stands in it: the grid, a filter field of
// its tool bar, a button of the tool bar. An editor with typing of its own undoes that
// first and keeps the list open; the next Escape closes it.
TEST_F(ListTest, EscapeClosesTheListWhereverTheKeyboardIsInIt)
{
    Register();
    db->AddThing("Письменный стол из массива дуба");
    struct TPlace
    {
        const char *Name;
        int Escapes; // the presses that close the list
    };
    // The typed case needs two presses: the first only undoes the text in the editor, the second
    // closes the list.
    const TPlace places[] = {{"ugItems", 1}, {"edName", 1}, {"tool button", 1}, {"edNamePart (typed)", 2}};
    for (const TPlace &place : places)
    {
        SCOPED_TRACE(place.Name);
        // The list is expected to be destroyed by the key press, so its end is read from the
        // QPointer turning null.
        QPointer<TfrmThingList> list = Open("ThingList");
        ASSERT_NE(list, nullptr);
        // A name filter in the tool bar, as the lists of named objects have, and an editor of the filter object.
        auto *name = new QLineEdit(list->tbMain);
        name->setObjectName("edName");
        list->tbMain->addWidget(name);
        auto *namePart = new TDBEditor(list->tbMain);
        namePart->setObjectName("edNamePart");
        // Binds the editor to the list's filter object, so what is typed there is an edit of
        // NamePart that Escape can undo.
        namePart->SetDataSource(list->dsFilter);
        namePart->SetDataField("NamePart");
        list->tbMain->addWidget(namePart);
        PumpEvents();
        QWidget *target = nullptr;
        const QString where = QLatin1String(place.Name);
        if (where == "ugItems")
            target = list->ugItems;
        else if (where == "edName")
            target = name;
        else if (where == "tool button")
        {
            target = list->tbMain->widgetForAction(list->aAdd);
            // Lets the button take the keyboard focus, so that Escape can be pressed while it
            // stands there.
            target->setFocusPolicy(Qt::StrongFocus);
        }
        else
            target = namePart;
        ASSERT_NE(target, nullptr);
        target->setFocus(Qt::MouseFocusReason);
        PumpEvents();
        // Without this check a press might be sent from some other widget, and the case would pass
        // without testing its place.
        ASSERT_TRUE(target->hasFocus());
        if (target == namePart)
            TypeText(namePart, QStringLiteral("стол"));
        for (int i = 1; i <= place.Escapes; ++i)
        {
            // The key goes to whatever has the focus at that moment, as a real one would, since
            // the first Escape may have moved it.
            QWidget *focus = QApplication::focusWidget();
            ASSERT_TRUE(focus && list->isAncestorOf(focus)) << "press " << i;
            QTest::keyClick(focus, Qt::Key_Escape);
            PumpEvents(20);
            // Checked after every press, so the list must stay open through the earlier ones as
            // well as close on the last.
            EXPECT_EQ(list.isNull(), i == place.Escapes) << "press " << i;
        }
        // Reached with a list only when the closing failed; closing it here lets the next place
        // start with a new one.
        if (list)
            CloseAllForms();
    }
}
