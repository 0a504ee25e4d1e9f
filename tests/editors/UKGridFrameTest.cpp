/*
 * Drives the frame that edits a list of lines inside a card, from the choice of a cell's editor to
 * the keys that insert, delete, post and cancel rows. The fixture builds a test database, a
 * registry item describing the columns, two lines in a dataset and a window host with a form
 * manager; OnCard() then opens a card and puts a frame into it. Tests send key events, let the
 * event loop run, and compare the dataset's state with the line objects behind it. A changed row
 * is posted when the grid moves to another row, so several tests end by moving to row 1.
 */
#include "CardTestClasses.h"
#include "EditorTestSupport.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKCoatedObjectRegistry.h"
#include "UKCoatedObjectStreamer.h"
#include "UKCurrentUser.h"
#include "UKGridFrame.h"
#include "UKSysUtils.h"
#include "MdiTestHost.h"
#include "WindowTestSupport.h"
#include <QDialog>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace WindowTest;
using namespace CardTest;

namespace {

// The line behind the grid. The published names are the ones the registry attributes, the dataset
// fields and the tests look up, so a renamed field must change in all of these.
class TGridLine : public TCoatedObject
{
    K_COATED(TGridLine, TCoatedObject)
public:
    QString Name;
    qint32 Kind = 0;
    double Price = 0;
    TDateTime When;
    qint64 Owner = 0;
    static void Published(TPublisher<TGridLine> &p)
    {
        p.Field("Name", &TGridLine::Name);
        p.Field("Kind", &TGridLine::Kind);
        p.Field("Price", &TGridLine::Price);
        // Published with an explicit type, as is Owner below: the C++ types, TDateTime and qint64,
        // do not say that one is a plain date and the other a reference to an owner.
        p.Field<pt::TDate>("When", &TGridLine::When);
        p.Field<pt::TCardOwnerId>("Owner", &TGridLine::Owner);
    }
};

// The collection creates TGridLine items, which is what the static_casts on its items in the tests
// rely on.
class TGridLines : public TCoatedCollection
{
    K_COATED_COLLECTION(TGridLines, TCoatedCollection, TGridLine)
};

// Part of the key under which a frame keeps its settings. Frames made by OnCard() share it, so a
// later one finds the layout of an earlier one.
const QString CardGridName = QStringLiteral("{1E652444-C6C1-4EBC-800F-3F8F55F2AE31}");

class GridFrameTest : public ::testing::Test, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        // Comes first, as the attributes below take their types for Kind and Owner from it.
        db = std::make_unique<TCardTestDb>();
        SetSettingsUserId(7);
        lineItem->SetRepositoryName("GridLine");
        lineItem->Attrs().AddAttr("Name", "Наименование");
        lineItem->Attrs().AddAttr("Kind", "Вид")->SetAttrType(db->KindType);
        lineItem->Attrs().AddAttr("Price", "Цена")->SetAttrType(floatType);
        lineItem->Attrs().AddAttr("When", "Дата");
        lineItem->Attrs().AddAttr("Owner", "Владелец")->SetAttrType(db->OwnerType);
        // Two lines are needed: the second gives the tests a row to move to, which posts the
        // first.
        for (const char *n : {"Гвозди", "Доска"})
            lines.Add()->SetAttrValue("Name", QString(n));
        dataSet.SetCollection(&lines);
        dataSet.Open();
        ShowMdiHost(800, 560);
        TRegInfo card;
        card.Id = "ThingCard";
        card.FormClass = FormClassOf<TfrmThingCard>();
        card.Register(manager);
    }
    // The forms close first, while the dataset, the lines and the database their editors use still
    // exist; the database goes last.
    void TearDown() override
    {
        CloseAllForms();
        SetSettingsUserId(0);
        db.reset();
    }
    // A frame on a card opened through the form manager.
    TfrGrid *OnCard(TfrGrid::TPickCallback pickCallback = nullptr)
    {
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, "ThingCard", 0, nullptr, &card);
        // The card's panel owns the frame, so the pointer returned to the test is good until the
        // card closes or the test deletes the frame itself.
        auto *frame = new TfrGrid(card->pnlCard);
        // The cast relies on the panel having a vertical box layout. The stretch of 1 lets the
        // frame take the height that is left.
        static_cast<QVBoxLayout *>(card->pnlCard->layout())->insertWidget(1, frame, 1);
        // The dataset is attached before Setup(), so the columns exist when the frame is set up
        // for its registry item.
        frame->dsGrid->SetDataSet(&dataSet);
        frame->Setup(lineItem.get(), CardGridName, std::move(pickCallback), card, "");
        PumpEvents();
        return frame;
    }
    int Rows() const { return dataSet.rowCount(); }

    std::unique_ptr<TCardTestDb> db;
    std::shared_ptr<TRegistryItem> lineItem = std::make_shared<TRegistryItem>();
    std::shared_ptr<TRegistryFloat> floatType = std::make_shared<TRegistryFloat>();
    TGridLines lines;
    TCoatedColDataSet dataSet;
    TCardOwners owners; // outlives the forms, whose editors may still walk it
};

} // namespace

// On a managed form the key names the form by "#" and its registration id, on another form by its
// class. The same grid name on two forms therefore gives two keys.
TEST_F(GridFrameTest, KeysOfManagedAndPlainForms)
{
    TfrGrid *frame = OnCard();
    EXPECT_EQ(frame->SettingsKey(), "Grid (#ThingCard: " + CardGridName + ")");

    QDialog plain;
    auto *other = new TfrGrid(&plain);
    other->dsGrid->SetDataSet(&dataSet);
    other->Setup(lineItem.get(), "Lines", nullptr, nullptr, "");
    EXPECT_EQ(other->SettingsKey(), "Grid (QDialog: Lines)");
    EXPECT_EQ(ClassCodeOf(QStringLiteral("TfrGridSettings")), 43719);
    EXPECT_NE(CoatedClassOfCode(43719), nullptr);
}

TEST_F(GridFrameTest, EachColumnGetsTheEditorItsAttributeCallsFor)
{
    TfrGrid *frame = OnCard();
    TGridColumn *kind = FindGridColumn(frame->ugGrid, "Kind");
    TGridColumn *owner = FindGridColumn(frame->ugGrid, "Owner");
    // Owner is a reference and gets a pick list as well, to show which of the two decides.
    owner->PickList = QStringList({"1", "2"});
    kind->PickList = QStringList({"0", "1"});
    struct Case
    {
        const char *field;
        TInlineEditorKind kind;
    };
    const Case cases[] = {
        {"Kind", TInlineEditorKind::PickList},
        {"Owner", TInlineEditorKind::PickList}, // a pick list wins over the reference
        {"Price", TInlineEditorKind::Numeric},
        {"When", TInlineEditorKind::Date},
        {"Name", TInlineEditorKind::Text},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(frame->EditorKindOf(FindGridColumn(frame->ugGrid, c.field)), c.kind);
    }
    // With the pick list gone the same column falls back to the editor of its reference.
    owner->PickList.clear();
    EXPECT_EQ(frame->EditorKindOf(owner), TInlineEditorKind::Lookup);
    // The editor has the frame as its parent but is held here as well. It is destroyed at the end
    // of the test, before the card closes, and takes itself off the frame, so it is not deleted
    // twice.
    std::unique_ptr<QWidget> editor(frame->CreateInlineEditor(FindGridColumn(frame->ugGrid, "Price"), frame));
    ASSERT_NE(editor, nullptr);
    // The name is "EditCtrl" followed by the field name; other tests find the open editor by it.
    EXPECT_EQ(editor->objectName(), "EditCtrlPrice");
    EXPECT_NE(qobject_cast<TDBEditorNumeric *>(editor.get()), nullptr);

    // Read-only wins over a pick list, whether it is set on the grid or on the column. The grid's
    // flag is cleared in between so that the second check rests on the column alone.
    frame->ugGrid->SetReadOnly(true);
    EXPECT_EQ(frame->EditorKindOf(kind), TInlineEditorKind::None);
    frame->ugGrid->SetReadOnly(false);
    kind->ReadOnly = true;
    EXPECT_EQ(frame->EditorKindOf(kind), TInlineEditorKind::None);
}

TEST_F(GridFrameTest, InsertAndDeleteKeysUnlessReadOnlyEscapeCancelsTheRow)
{
    TfrGrid *frame = OnCard();
    frame->ugGrid->setFocus();
    // The new line exists while the state is dsInsert but is not posted; Escape has to remove it
    // and not just leave the state.
    QTest::keyClick(frame->ugGrid, Qt::Key_Insert);
    EXPECT_EQ(dataSet.State(), TDataSetState::dsInsert);
    QTest::keyClick(frame->ugGrid, Qt::Key_Escape);
    EXPECT_EQ(dataSet.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(lines.Count(), 2) << "Escape drops the new line";

    // A cell's first edit opens the row's edit level; Escape puts the value back.
    const QModelIndex cell = frame->ugGrid->model()->index(0, dataSet.FieldByName("Name")->Index());
    // The cell is made current first, so that Escape and the later move act on the row being
    // edited.
    frame->ugGrid->setCurrentIndex(cell);
    // Written through the model without opening an editor, so the Escape below reaches the grid
    // and cancels the row, not a cell's typing.
    frame->ugGrid->model()->setData(cell, QString("Шурупы"));
    EXPECT_EQ(dataSet.State(), TDataSetState::dsEdit);
    QTest::keyClick(frame->ugGrid, Qt::Key_Escape);
    EXPECT_EQ(static_cast<TGridLine *>(lines.GetItem(0))->Name, "Гвозди");

    // Leaving the row posts it.
    frame->ugGrid->model()->setData(cell, QString("Шурупы"));
    // Same column, next row: the change of row alone must post the edit.
    frame->ugGrid->setCurrentIndex(frame->ugGrid->model()->index(1, cell.column()));
    EXPECT_EQ(dataSet.State(), TDataSetState::dsBrowse);
    EXPECT_EQ(static_cast<TGridLine *>(lines.GetItem(0))->Name, "Шурупы");

    frame->ugGrid->SetReadOnly(true);
    frame->UpdateActionState();
    QTest::keyClick(frame->ugGrid, Qt::Key_Insert);
    QTest::keyClick(frame->ugGrid, Qt::Key_Delete);
    // Both keys were pressed, and one insert and one delete would also leave two lines. The checks
    // of the state and, in the end, of the remaining lines tell more than this count.
    EXPECT_EQ(lines.Count(), 2);
    EXPECT_EQ(dataSet.State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(frame->aAdd->isEnabled());

    frame->ugGrid->SetReadOnly(false);
    frame->UpdateActionState();
    // Deleting asks for confirmation, so the answer has to be lined up before the key is pressed.
    TDialogAnswerer answerer;
    answerer.ThenClick("Да");
    QTest::keyClick(frame->ugGrid, Qt::Key_Delete);
    PumpEvents();
    EXPECT_EQ(lines.Count(), 1);
}

TEST_F(GridFrameTest, ColumnLayoutIsKeptPerKey)
{
    {
        TfrGrid *frame = OnCard();
        // Changes both the order and the visibility, two parts of the layout that must come back.
        FindGridColumn(frame->ugGrid, "Price")->SetIndex(0);
        FindGridColumn(frame->ugGrid, "When")->SetVisible(false);
        TfrmUnique *card = manager.FindInstances("ThingCard", QString()).value(0);
        ASSERT_NE(card, nullptr);
        card->SubWindow()->resize(520, 320);
        PumpEvents();
        QTemporaryDir dir;
        EXPECT_TRUE(GrabToPng(card->SubWindow(), ShotPath("card-grid-frame.png", dir.path())));
        // Nothing but the end of this frame lies between the change and the next frame, and no
        // call to save is made here. The new frame has the same card id and grid name, hence the
        // same key.
        delete frame;
    }
    TfrGrid *frame = OnCard();
    EXPECT_EQ(frame->ugGrid->Column(0)->FieldName(), "Price");
    EXPECT_FALSE(FindGridColumn(frame->ugGrid, "When")->Visible());
}

TEST_F(GridFrameTest, AReferenceColumnIsEditedInALookupWithItsPicker)
{
    const TId ivanov = db->AddOwner("Иванов");
    const TId petrov = db->AddOwner("Петров");
    // The owners were added to the database after the collection was made; it has to be read again
    // before the lookup can complete from it.
    owners.Reload();
    // The lookup and the lists are registered before the frame is made, so they are in place when
    // the cell's editor is created.
    db->OwnerItem->SetRepositoryLookup(std::make_shared<TCoatedCollectionLookup>(&owners));
    GetDBEditorLookupPickManager().Listen(manager);
    TListRegInfo list;
    list.Id = "OwnerList";
    list.FormClass = FormClassOf<TfrmList>();
    list.ItemClass = TCardOwner::StoredClass();
    list.OrderBy = "Name";
    // Besides the list itself this registers its pick lists; the picker below refers to the one
    // named "OwnerSinglePickList".
    list.RegisterWithPickLists(manager);
    // Collects exceptions raised while events are handled, where the test's own calls would not
    // see them; the last line demands that there were none.
    TCaughtExceptions caught;

    QList<TDBPickerEditorButton *> attached;
    TfrGrid *frame = OnCard([&](TDBEditorLookupPickManager *, TDBEditorLookup *, TDBPickerEditorButton *button) {
        attached.append(button);
    });
    TfrmUnique *card = manager.FindInstances("ThingCard", QString()).value(0);
    ASSERT_NE(card, nullptr);
    card->SubWindow()->resize(560, 340);
    const QModelIndex cell = frame->ugGrid->model()->index(0, dataSet.FieldByName("Owner")->Index());
    frame->ugGrid->setFocus();
    frame->ugGrid->setCurrentIndex(cell);
    frame->ugGrid->edit(cell);
    PumpEvents();
    // The grid deletes a cell's editor when the cell closes: held by a guard, never read after.
    QPointer<TDBEditorLookup> ed = frame->findChild<TDBEditorLookup *>("EditCtrlOwner");
    ASSERT_NE(ed.data(), nullptr);
    ASSERT_EQ(attached.size(), 1) << "the frame's callback completes the picker";
    EXPECT_EQ(attached.first()->PickListRegInfoId, "OwnerSinglePickList");
    EXPECT_EQ(attached.first()->Editor(), ed.data());
    EXPECT_FALSE(ed->hasFrame());
    EXPECT_EQ(ed->TextMargins().Left + ed->TextMargins().Top + ed->TextMargins().Right + ed->TextMargins().Bottom, 8);
    EXPECT_EQ(ed->LookupParams().KeyField(), "Id");
    EXPECT_EQ(ed->LookupParams().LookupField(), "Name");
    EXPECT_NE(dynamic_cast<TPopupWithAddButton *>(ed->CustomDropDown()), nullptr);

    // Typing completes from the reference book; the list drops down inside the grid's cell.
    ed->setFocus(Qt::OtherFocusReason);
    WaitUntil([&] { return ed->hasFocus(); });
    TypeText(ed, "Пе");
    EXPECT_EQ(ed->text(), "Петров");
    // The completed part is selected, so further typing replaces it: "Пе" was typed and "тров" was
    // added.
    EXPECT_EQ(ed->selectedText(), "тров");
    WaitUntil([&] { return ed->OpenPopup() != nullptr; }, 1000);
    ASSERT_NE(ed->OpenPopup(), nullptr);
    {
        QTemporaryDir dir;
        EXPECT_TRUE(GrabWithDropDown(card->SubWindow(), ed, ed->OpenPopup()->Form(),
                                     ShotPath("card-grid-lookup.png", dir.path())));
    }
    // Enter chooses in the open list and keeps the editor; the next Enter leaves it for the grid.
    QTest::keyClick(ed, Qt::Key_Return);
    PumpEvents();
    EXPECT_EQ(ed->OpenPopup(), nullptr);
    ASSERT_EQ(frame->findChild<TDBEditorLookup *>("EditCtrlOwner"), ed.data());
    QTest::keyClick(ed, Qt::Key_Return);
    // The editor is deleted once the event loop runs, so the test waits for the guard to become
    // null.
    WaitUntil([&] { return !ed; }, 1000);
    EXPECT_TRUE(ed.isNull()) << "the closed cell's editor is gone";
    EXPECT_TRUE(frame->ugGrid->hasFocus());
    EXPECT_EQ(static_cast<TGridLine *>(lines.GetItem(0))->Owner, petrov);

    // Ctrl+Enter opens the pick list, which the waiting editor keeps open; its pick fills the
    // cell and closes it, the grid staying on the cell.
    frame->ugGrid->edit(cell);
    PumpEvents();
    // The first editor is gone and a new one was made for the same cell, so it has to be looked up
    // again.
    ed = frame->findChild<TDBEditorLookup *>("EditCtrlOwner");
    ASSERT_NE(ed.data(), nullptr);
    ed->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(ed, Qt::Key_Return, Qt::ControlModifier);
    PumpEvents(20);
    QList<TfrmUnique *> lists = manager.FindInstances("OwnerSinglePickList", QString());
    ASSERT_EQ(lists.size(), 1);
    auto *pick = dynamic_cast<TfrmList *>(lists.first());
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->GetSelectedIds(), TIdArray{petrov}) << "the list starts on the cell's owner";
    ASSERT_EQ(frame->findChild<TDBEditorLookup *>("EditCtrlOwner"), ed.data());
    // The list starts with petrov selected; without this step both owners would be selected and
    // the pick would not be a single one.
    pick->RemoveIdsFromSelection(pick->GetSelectedIds());
    pick->AddIdsToSelection({ivanov});
    pick->DoPickup();
    WaitUntil([&] { return !ed; }, 1000);
    EXPECT_TRUE(ed.isNull()) << "the pick closes the cell";
    EXPECT_TRUE(manager.FindInstances("OwnerSinglePickList", QString()).isEmpty());
    EXPECT_TRUE(frame->ugGrid->currentIndex() == cell) << "the grid stays on the picked cell";
    // Read from the dataset's field, as the row is still to be left; the line itself is checked
    // after the move to row 1.
    EXPECT_EQ(dataSet.FieldByName("Owner")->Value().AsInt64(), ivanov) << "the pick is the cell's value";
    frame->ugGrid->setFocus();
    frame->ugGrid->setCurrentIndex(frame->ugGrid->model()->index(1, cell.column()));
    PumpEvents();
    EXPECT_EQ(static_cast<TGridLine *>(lines.GetItem(0))->Owner, ivanov);
    EXPECT_EQ(dataSet.State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
}

// Escape in a cell's editor undoes what was typed there, as it does in an editor of a
// card, and closes the cell: the line shows and keeps its value, and leaving the row
// writes nothing. A lookup's open list takes the first Escape.
TEST_F(GridFrameTest, EscapeInACellsEditorUndoesTheTyping)
{
    const TId ivanov = db->AddOwner("Иванов");
    db->AddOwner("Петров");
    owners.Reload();
    db->OwnerItem->SetRepositoryLookup(std::make_shared<TCoatedCollectionLookup>(&owners));
    TCoatedObject *first = lines.GetItem(0);
    // Values are set on the object before the frame exists, so the dataset is not in an edit and
    // there is something to lose when the typing is undone.
    first->SetAttrValue("Price", 89.9);
    first->SetAttrValue("When", EncodeDate(2026, 3, 14));
    first->SetAttrValue("Owner", ivanov);
    TCaughtExceptions caught;
    TfrGrid *frame = OnCard();
    TDBGrid *grid = frame->ugGrid;
    struct TCase
    {
        const char *Field;
        const char *Typed;
    };
    // One field for each kind of editor: number, reference, date and plain text.
    const TCase cases[] = {{"Price", "5"}, {"Owner", "Пе"}, {"When", "01022030"}, {"Name", "Шурупы"}};
    for (const TCase &c : cases)
    {
        SCOPED_TRACE(c.Field);
        const QModelIndex cell = grid->model()->index(0, dataSet.FieldByName(c.Field)->Index());
        // The stored value and the shown text are kept apart, as they can differ: for Owner the
        // object holds an id.
        const QString before = first->GetAttrValue(c.Field).AsString();
        const QString shown = cell.data().toString();
        grid->setFocus();
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        PumpEvents();
        // The open editor is taken from the focus, whatever its class, and the check below makes
        // sure that it belongs to the grid and is not some other widget.
        QWidget *editor = QApplication::focusWidget();
        ASSERT_TRUE(grid->EditorOpen());
        ASSERT_TRUE(editor && grid->isAncestorOf(editor));
        TypeText(editor, c.Typed);
        PumpEvents();
        if (auto *lookup = qobject_cast<TDBEditorCustomLookup *>(editor))
        {
            ASSERT_TRUE(WaitUntil([&] { return lookup->OpenPopup() != nullptr; }, 1000)) << "typing opens the list";
            QTest::keyClick(editor, Qt::Key_Escape);
            ASSERT_EQ(lookup->OpenPopup(), nullptr);
            ASSERT_TRUE(grid->EditorOpen()) << "the first Escape closes the list alone";
        }
        ASSERT_NE(qobject_cast<QLineEdit *>(editor), nullptr);
        // Without this the test would pass even if the typing had never reached the editor and
        // there was nothing to undo.
        ASSERT_NE(static_cast<QLineEdit *>(editor)->text(), shown) << "the typing shows";
        QTest::keyClick(editor, Qt::Key_Escape);
        PumpEvents();
        EXPECT_FALSE(grid->EditorOpen());
        EXPECT_EQ(cell.data().toString().toStdString(), shown.toStdString());
        EXPECT_EQ(first->GetAttrValue(c.Field).AsString().toStdString(), before.toStdString());
        // Moving away posts a row that is still being edited, so a value that Escape had merely
        // hidden from view would reach the object here.
        grid->setCurrentIndex(grid->model()->index(1, cell.column()));
        PumpEvents();
        EXPECT_EQ(dataSet.State(), TDataSetState::dsBrowse);
        EXPECT_EQ(first->GetAttrValue(c.Field).AsString().toStdString(), before.toStdString())
            << "leaving the row writes nothing";
    }
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
}
