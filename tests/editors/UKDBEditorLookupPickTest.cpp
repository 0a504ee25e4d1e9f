/*
 * Exercises a lookup editor whose value can be picked through other forms: a card for the
 * referenced record or a list of candidates. The fixture registers a thing card, an owner card and
 * an owner list in an MDI host, and the pick manager derives from the list what the editor offers.
 * Each test opens a thing card, sends input to its owner editor and then looks at the open forms,
 * the editor's text or the reference stored in the thing. The pick manager has to be listening
 * before the forms are registered.
 */
#include "UKDBEditorLookupPick.h"

#include "CardTestClasses.h"
#include "EditorTestSupport.h"
#include "UKCurrentUser.h"
#include "UKKernelImages.h"
#include "UKList.h"
#include "UKUtil.h"
#include "MdiTestHost.h"
#include "WindowTestSupport.h"

#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>

using namespace WindowTest;
using namespace CardTest;

namespace {

// A thing's card whose owner is picked in a lookup editor over every owner.
class TfrmOwnedThingCard : public TfrmCard
{
public:
    // The owner editor works with two data sources. dsCardData holds the thing being edited, whose
    // "Owner" field stores an id; dsOwners supplies the rows to choose from, matched by "Id" and
    // shown by "Name". The thing therefore stores a number while the user sees a text such as
    // "Иванов".
    explicit TfrmOwnedThingCard(const TFormContext &context)
        : TfrmCard(context)
    {
        setObjectName("frmOwnedThingCard");
        auto *form = new QFormLayout();
        edName = new TDBEditor(pnlCard);
        edName->setObjectName("edName");
        edName->SetDataSource(dsCardData);
        edName->SetDataField("Name");
        // The owners are read once, when the card is built. An owner saved later is found only
        // after another Reload and a reopening of the dataset, as the F4 test does.
        owners.Reload();
        ccdOwners = new TCoatedColDataSet(this);
        ccdOwners->SetCollection(&owners);
        ccdOwners->Open();
        dsOwners = new TDataSource(this);
        dsOwners->SetDataSet(ccdOwners);
        edOwner = new TDBEditorLookup(pnlCard);
        edOwner->setObjectName("edOwner");
        edOwner->SetDataSource(dsCardData);
        edOwner->SetDataField("Owner");
        edOwner->LookupParams().SetDataSource(dsOwners);
        edOwner->LookupParams().SetKeyField("Id");
        edOwner->LookupParams().SetLookupField("Name");
        form->addRow("Наименование", edName);
        form->addRow("Владелец", edOwner);
        CardLayout()->addLayout(form);
        CardLayout()->addStretch();
        resize(340, 150);
    }
    // The collection is a plain member and dies as soon as this body ends, while the dataset is a
    // child of the form and is freed later by the base destructor. Closing the popup and the
    // dataset here keeps them from reading a collection that is gone.
    ~TfrmOwnedThingCard() override
    {
        edOwner->CloseUp(false);
        ccdOwners->Close();
    }
    const TStoredRecordClass *ObjectClass() const override { return TCardThing::StoredClass(); }
    // The unchecked cast relies on ObjectClass() naming TCardThing as the class of the card's
    // record.
    TCardThing *Thing() const { return static_cast<TCardThing *>(Object()); }
    TDBEditor *edName;
    TDBEditorLookup *edOwner;
    TCardOwners owners;
    TCoatedColDataSet *ccdOwners;
    TDataSource *dsOwners;
};

class TfrmOwnerCard : public TfrmCard
{
public:
    explicit TfrmOwnerCard(const TFormContext &context)
        : TfrmCard(context)
    {
        setObjectName("frmOwnerCard");
        edName = new TDBEditor(pnlCard);
        edName->setObjectName("edName");
        edName->SetDataSource(dsCardData);
        edName->SetDataField("Name");
        CardLayout()->addWidget(edName);
        CardLayout()->addStretch();
        resize(300, 110);
    }
    const TStoredRecordClass *ObjectClass() const override { return TCardOwner::StoredClass(); }
    TDBEditor *edName;
};

class PickerTest : public ::testing::Test, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        db = std::make_unique<TCardTestDb>();
        db->AddOwner("Иванов");
        db->AddOwner("Петров");
        ShowMdiHost(900, 600);
        GetDBEditorLookupPickManager().Listen(manager);
        // These ids are what the rest of the fixture refers to: OpenThingCard() opens "ThingCard",
        // and the owner list names "OwnerCard" as the card of its records.
        for (const auto &[id, factory] : QList<QPair<QString, TFormFactory>>{
                 {"ThingCard", FormClassOf<TfrmOwnedThingCard>()}, {"OwnerCard", FormClassOf<TfrmOwnerCard>()}}) {
            TRegInfo r;
            r.Id = id;
            r.FormClass = factory;
            r.Register(manager);
        }
        TListRegInfo list;
        list.Id = "OwnerList";
        list.FormClass = FormClassOf<TfrmList>();
        list.ItemClass = TCardOwner::StoredClass();
        list.CardFormId = "OwnerCard";
        list.OrderBy = "Name";
        // One registration yields more than the list itself: the tests look for
        // "OwnerSinglePickList", an id not set here but expected to follow from "OwnerList".
        list.RegisterWithPickLists(manager);
    }
    void TearDown() override
    {
        // The forms work on records of the database, so they are closed before it is released.
        CloseAllForms();
        db.reset();
    }
    // Opens the card with id 0 and gets it back through the out pointer. The cast gives null when
    // no card came back or when it is of another class, so callers must check the result before
    // using it.
    TfrmOwnedThingCard *OpenThingCard()
    {
        TfrmCard *card = nullptr;
        TfrmCard::OpenCard(manager, "ThingCard", 0, nullptr, &card);
        PumpEvents(20);
        return dynamic_cast<TfrmOwnedThingCard *>(card);
    }
    // Sends a bare key press straight to the widget, with no release, then lets queued events run.
    // Any form the key opens by a posted event is therefore there when the method returns.
    void Key(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(w, &press);
        PumpEvents();
    }
    int OpenCount(const QString &id) { return int(manager.FindInstances(id, QString()).size()); }

    std::unique_ptr<TCardTestDb> db;
    TCaughtExceptions caught;
};

} // namespace

TEST_F(PickerTest, CardEditorsGetPickersOnlyForSingleLists)
{
    // The class name is matched whatever its case, and a class without a single-pick list answers
    // with an empty string.
    EXPECT_EQ(GetDBEditorLookupPickManager().PickListOf("cardowner"), "OwnerSinglePickList");
    EXPECT_EQ(GetDBEditorLookupPickManager().PickListOf("CardThing"), "");
    // Set before the card is opened, because the card's window icon is checked against it. Equal
    // cache keys mean that both are the same icon, not merely similar pictures.
    db->ThingItem->ObjectSmallIcon = "siFolder";
    TfrmOwnedThingCard *card = OpenThingCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->windowIcon().cacheKey(), GetKernelImages().siFolder->GetIcon().cacheKey());
    TDBEditorLookup *ed = card->edOwner;
    TDBPickerEditorButton *picker = nullptr;
    // The picker is told from the other built-in buttons by its type alone, so its position among
    // them doesn't matter.
    for (int i = 0; i < ed->BuiltInButtons()->Count(); ++i)
        if (auto *b = dynamic_cast<TDBPickerEditorButton *>(ed->BuiltInButtons()->Item(i)))
            picker = b;
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->PickListRegInfoId, "OwnerSinglePickList");
    EXPECT_FALSE(ed->DropDownButton()) << "the ellipsis instead of the drop-down button";
    ASSERT_NE(dynamic_cast<TPopupWithAddButton *>(ed->CustomDropDown()), nullptr);

    // A class without a single-pick list gets none.
    auto thingRef = std::make_shared<TRegistryReferenceType>();
    thingRef->SetLookupRepository(db->ThingItem);
    EXPECT_FALSE(GetDBEditorLookupPickManager().AttachPicker(card->edOwner, thingRef.get(), true, true));

    // Typing still drops the list down, with the add bar.
    ed->setFocus(Qt::OtherFocusReason);
    WaitUntil([&] { return ed->hasFocus(); });
    // Two letters are enough to complete the text: of "Иванов" and "Петров" only the first begins
    // with "Ив".
    TypeText(ed, "Ив");
    EXPECT_EQ(ed->text(), "Иванов");
    // The list may drop down some time after the typing, so the test polls for it; the null check
    // below reports the case where it never comes.
    WaitUntil([&] { return ed->OpenPopup() != nullptr; }, 1000);
    auto *popup = dynamic_cast<TPopupWithAddButton *>(ed->OpenPopup());
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->Form(), nullptr);
    EXPECT_TRUE(popup->AddBar()->isVisible());
    EXPECT_EQ(popup->findChild<QLabel *>("lblCreateNew")->text(), "Создать новый");

    // Inside the MDI area the picture is taken of the subwindow with its frame; a card without one
    // is grabbed by itself.
    QWidget *sub = card->SubWindow() ? static_cast<QWidget *>(card->SubWindow()) : card;
    EXPECT_TRUE(GrabWithDropDown(sub, ed, popup->Form(), ShotPath("velmora-card-lookup-add-bar.png")));
    Key(ed, Qt::Key_Escape);
    EXPECT_EQ(ed->OpenPopup(), nullptr);
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
}

TEST_F(PickerTest, F4OpensNothingOnEmptyAndShiftF4FillsTheField)
{
    TfrmOwnedThingCard *card = OpenThingCard();
    ASSERT_NE(card, nullptr);
    TDBEditorLookup *ed = card->edOwner;
    // Keeps the list from dropping down by itself, so that this test deals only with the forms
    // opened by keys.
    ed->DropDownOptions.ShowOnTyping = false;
    ed->setFocus(Qt::OtherFocusReason);
    WaitUntil([&] { return ed->hasFocus(); });

    // The new thing has no owner yet, so there is no record whose card could be shown.
    Key(ed, Qt::Key_F4);
    EXPECT_EQ(OpenCount("OwnerCard"), 0);

    Key(ed, Qt::Key_F4, Qt::ShiftModifier);
    QList<TfrmUnique *> cards = manager.FindInstances("OwnerCard", QString());
    ASSERT_EQ(cards.size(), 1);
    // A QPointer turns null when the form is destroyed. Triggering OK may already do that, and the
    // check before CloseForm() below depends on it.
    QPointer<TfrmOwnerCard> ownerCard = dynamic_cast<TfrmOwnerCard *>(cards.first());
    ASSERT_NE(ownerCard, nullptr);
    ownerCard->Object()->SetAttrValue("Name", "Сидоров");
    ownerCard->aOK->trigger();
    PumpEvents(20);
    // The id is read back from the table, which proves that the owner was really saved. Without
    // the non-zero check, a missing row and an empty reference could both be 0 and the comparison
    // would pass.
    const TId id = db->Column("SELECT Id FROM CardOwner WHERE Name = 'Сидоров'").value(0).AsInt64();
    ASSERT_NE(id, 0);
    EXPECT_EQ(card->Thing()->Owner, id) << "the saved card's id fills the reference";

    // F4 now opens that owner's card.
    if (ownerCard)
        ownerCard->CloseForm();
    PumpEvents(20);
    // The card loaded its owners before "Сидоров" existed. Reloading the collection, reopening the
    // dataset and refreshing the text, in that order, lets the editor turn the new id into a name.
    card->owners.Reload();
    card->ccdOwners->Close();
    card->ccdOwners->Open();
    ed->setFocus(Qt::OtherFocusReason);
    ed->RefreshText();
    EXPECT_EQ(ed->text(), "Сидоров");
    Key(ed, Qt::Key_F4);
    // The instance is looked up by the owner's id, so a blank card for a new owner would not
    // satisfy this.
    EXPECT_EQ(manager.FindInstances("OwnerCard", IdToStr(id)).size(), 1);

    // Ctrl+Enter opens the single-pick list; picking there writes the id.
    Key(ed, Qt::Key_Return, Qt::ControlModifier);
    QList<TfrmUnique *> lists = manager.FindInstances("OwnerSinglePickList", QString());
    ASSERT_EQ(lists.size(), 1);
    auto *list = dynamic_cast<TfrmList *>(lists.first());
    ASSERT_NE(list, nullptr);
    const TId first = db->Column("SELECT Id FROM CardOwner WHERE Name = 'Иванов'").value(0).AsInt64();
    // Whatever the list had selected on opening is dropped first, so that exactly one id is handed
    // over and it differs from the owner already in the field.
    list->RemoveIdsFromSelection(list->GetSelectedIds());
    list->AddIdsToSelection({first});
    list->DoPickup();
    PumpEvents(20);
    EXPECT_EQ(card->Thing()->Owner, first);
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
}
