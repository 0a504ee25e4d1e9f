/*
 * Tests a window that shows a tree of groups beside a grid of things, run with real tables behind
 * it. Each test starts from the same seeded rows and registered forms, opens the list through the
 * form manager, then works the tree, the name box or a group card and checks both the widgets and
 * the rows in the tables. Groups nest through their own Parent column, and a thing points at its
 * group through its Parent. Two folder nodes, "Все" and the one with id 0 for things without a
 * group, exist only in the tree, so a drop or pick on "Все" is stored as NULL.
 */
#include "CardTestClasses.h"
#include "EditorTestSupport.h"
#include "UKCurrentUser.h"
#include "UKTreeDropDown.h"
#include "UKListClassified.h"
#include "UKStoredObjectSaveNotifier.h"
#include "MdiTestHost.h"
#include "WindowTestSupport.h"
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTest>
#include <QTemporaryDir>
#include <QTreeView>

using namespace WindowTest;
using namespace CardTest;

namespace {

class TListGroup : public TClassifierGroup
{
    K_STORED_RECORD(TListGroup, TClassifierGroup)
public:
    static QString GetTableName() { return QStringLiteral("ListGroup"); }
};

// The item type of the list. Its Parent holds the id of a TListGroup, and publishing it under the
// name "Parent" matches the table column and the name used in the classifier registration below.
class TGroupedThing : public TNamedObject
{
    K_STORED_RECORD(TGroupedThing, TNamedObject)
public:
    TId Parent = 0;
    static void Published(TPublisher<TGroupedThing> &p) { p.Field<pt::TId>("Parent", &TGroupedThing::Parent); }
    static QString GetTableName() { return QStringLiteral("GroupedThing"); }
};

// The card for editing a group. Only the stored class is supplied here; the parent field and its
// drop-down tree, which the last test drives, come from the base class.
class TfrmListGroupCard : public TfrmClassifiedGroupCard
{
public:
    using TfrmClassifiedGroupCard::TfrmClassifiedGroupCard;
    const TStoredRecordClass *ObjectClass() const override { return TListGroup::StoredClass(); }
};

// The comma expression turns the Register call into a value for a constant, so the pair is
// registered during static initialisation, before a test can open a list. It ties the "Parent"
// field of a thing to the group class.
const bool UKListClassifiedTestGroupPairRegistered =
    (GetClassifierRegistry().Register(TGroupedThing::StaticClass(), "Parent", TListGroup::StaticClass()), true);

// Gives each test its own database, registered forms and main window. SetUp builds them in
// dependency order and TearDown takes them apart so that no form or handler outlives the storage
// it works with.
class ClassifiedListTest : public ::testing::Test, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        db = std::make_unique<TCardTestDb>();
        // Created before GroupedThing, whose Parent references it. The reference to itself makes
        // the database refuse a group whose parent row does not exist, so parents have to be
        // inserted before their children.
        db->Exec("CREATE TABLE ListGroup (Id BIGINT NOT NULL PRIMARY KEY, ObjVersion INTEGER, ObjectType INTEGER, "
                 "Name VARCHAR(40), Parent BIGINT REFERENCES ListGroup (Id))");
        db->Exec("CREATE TABLE GroupedThing (Id BIGINT NOT NULL PRIMARY KEY, Name VARCHAR(64) NOT NULL, "
                 "ObjVersion INTEGER, Parent BIGINT REFERENCES ListGroup (Id))");
        // "Все": "Авто" (4), "Еда" (1) holding "Овощи" (3) and "Хлеб" (2), which holds "Белый" (5).
        AddGroup(1, "Еда", 0);
        AddGroup(2, "Хлеб", 1);
        AddGroup(3, "Овощи", 1);
        AddGroup(4, "Авто", 0);
        AddGroup(5, "Белый", 2);
        AddGroup(6, "Дом", 0);
        AddThing(100, "батон", 5);
        AddThing(101, "морковь", 3);
        AddThing(102, "шина", 4);
        // The names get ids 200 to 205 in the order listed, which the drop test relies on: 200 is
        // "50%" and 202 is "a_b". They come in near-equal pairs, so a wildcard left unescaped
        // would match both names of a pair.
        int id = 200;
        for (const char *n : {"50%", "50 руб", "a_b", "axb", "C:\\", "C:x"})
            AddThing(id++, n, 0);
        // The highest id inserted by hand is 205, so an id drawn from the sequence later cannot
        // collide with a seeded row.
        db->Exec("ALTER SEQUENCE IdGen RESTART WITH 1000");
        item->SetRepositoryName("GroupedThing");
        item->RepositoryCaption = "Вещи по группам";
        item->Attrs().AddAttr("Name", "Наименование");
        item->Attrs().AddAttr("Parent", "Группа");
        item->SetRegistry(&GetRegistry());
        // Connects saves made through this storage with open windows;
        // ASavedGroupAppearsWhereItBelongs saves a group directly and expects the tree to show it.
        // TearDown has to remove it from the same storage.
        notifier = TStoredObjectSaveNotifier::Create(db->Storage);
        SetSettingsUserId(7);
        ShowMdiHost(1000, 640);
        // Ties the list form class to its settings type, which the test that closes and reopens
        // the list needs. The link is made by class, not by window, and TearDown undoes it.
        AssociateFormSettings<TfrmListClassified, TListClassifiedSettings>(manager);
        TListClassifiedRegInfo reg;
        reg.Id = "GThingList";
        reg.FormClass = FormClassOf<TfrmNamedObjectListClassified>();
        reg.ItemClass = TGroupedThing::StoredClass();
        reg.GroupClass = TListGroup::StoredClass();
        reg.OrderBy = "Name";
        // Has to equal the Id of the card registered below, since the tree's add action opens the
        // group card by this id.
        reg.GroupCardFormId = "ListGroupCard";
        // Also registers the pick-list variants, among them "GThingSinglePickList", which a later
        // test opens.
        reg.RegisterWithPickLists(manager, false, true);
        TRegInfo card;
        card.Id = "ListGroupCard";
        card.FormClass = FormClassOf<TfrmListGroupCard>();
        card.Register(manager);
    }
    void TearDown() override
    {
        // Forms go first, while the storage, settings and registry they use still exist. The
        // database is released last, after the notifier has been taken off its handlers.
        CloseAllForms();
        DissociateFormSettings(&TfrmListClassified::staticMetaObject);
        SetSettingsUserId(0);
        item->SetRegistry(nullptr);
        db->Storage->GetHandlers()->Remove(notifier);
        db.reset();
    }
    // A parent of 0 means a top group and is written as NULL. Writing 0 itself would break the
    // foreign key, as no group has that id.
    void AddGroup(int id, const char *name, int parent)
    {
        db->Exec("INSERT INTO ListGroup (Id, ObjVersion, Name, Parent) VALUES (:I, 1, :N, :P)",
                 {id, QString::fromUtf8(name), parent ? TVariant(parent) : TVariant::Null()});
    }
    // As with groups, 0 is stored as NULL, which puts the thing under the folder with id 0.
    void AddThing(int id, const char *name, int group)
    {
        db->Exec("INSERT INTO GroupedThing (Id, Name, ObjVersion, Parent) VALUES (:I, :N, 1, :P)",
                 {id, QString::fromUtf8(name), group ? TVariant(group) : TVariant::Null()});
    }
    // Returns null if the manager hands back no form of this type, so a caller that goes on to use
    // the pointer depends on the open having worked.
    TfrmNamedObjectListClassified *Open(const QString &id = "GThingList")
    {
        TfrmNamedObjectListClassified *list = nullptr;
        manager.OpenForm(id, QString(), nullptr, list);
        return list;
    }
    // Reads the names in collection order, without sorting, so comparing the result directly also
    // checks the order. The cast holds because the list is registered with TGroupedThing as its
    // item class.
    static QStringList Names(TfrmList *list)
    {
        QStringList out;
        for (int i = 0; list->Collection()->HasItem(i); ++i)
            out << static_cast<TGroupedThing *>(list->Collection()->GetItem(i))->Name;
        return out;
    }
    static void Select(TfrmListClassified *list, TId id) { list->frTree->SelectNode(list->frTree->FindNodeById(id)); }
    // The tree fills its levels on demand, so the children are loaded before the rows are counted;
    // an unloaded node could otherwise look empty. Labels come back in tree order, which the
    // expectations show to be by name: "Овощи" (3) stands before "Хлеб" (2).
    static QStringList Children(TfrmListClassified *list, TId id)
    {
        QStringList out;
        const QModelIndex node = list->frTree->FindNodeById(id);
        list->frTree->LoadChildren(node);
        for (int i = 0; i < list->frTree->Model()->rowCount(node); ++i)
            out << list->frTree->Model()->index(i, 0, node).data().toString();
        return out;
    }
    // The first value of the first column as text, for single-value queries.
    QString Scalar(const QString &sql) { return db->Column(sql).value(0).AsString(); }

    std::unique_ptr<TCardTestDb> db;
    std::shared_ptr<TRegistryItem> item = std::make_shared<TRegistryItem>();
    TStoredObjectSaveNotifierPtr notifier;
};

} // namespace

TEST_F(ClassifiedListTest, FoldersAndGroupsFilterTheGrid)
{
    TfrmNamedObjectListClassified *list = Open();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->frTree->SelectedObject()->Id(), TClassifierFolder::AllFolderId) << "a list starts on \"Все\"";
    EXPECT_EQ(Names(list).size(), 9);

    // An empty name list marks the case where only the total is checked: 9 rows, being 3 things in
    // groups and 6 without one.
    struct Case
    {
        TId group;
        QStringList names;
    };
    const Case cases[] = {
        {0, {"50 руб", "50%", "C:\\", "C:x", "a_b", "axb"}}, // only objects without a group
        {1, {"батон", "морковь"}},                           // the leaves of a group with subgroups
        {5, {"батон"}},
        {TClassifierFolder::AllFolderId, {}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.group);
        Select(list, c.group);
        EXPECT_EQ(list->LoadedGroupId(), c.group);
        if (!c.names.isEmpty())
        {
            QStringList names = Names(list);
            // Both sides are sorted the same way, because the database may order punctuation and
            // letter case differently from QString.
            names.sort();
            QStringList expected = c.names;
            expected.sort();
            EXPECT_EQ(names, expected);
        }
        else
            EXPECT_EQ(Names(list).size(), 9);
    }
    // The loop ended on "Все", so that folder is still selected here.
    EXPECT_FALSE(list->aDeleteNode->isEnabled()) << "a folder is not deleted";
    Select(list, 3);
    EXPECT_TRUE(list->aDeleteNode->isEnabled());
    EXPECT_TRUE(list->aEditNode->isEnabled());

    Select(list, 1);
    list->frTree->ExpandNode(list->frTree->FindNodeById(1), false, true);
    // A fixed size and an expanded "Еда" give a repeatable picture. Only the success of the grab
    // is checked, not what the image shows.
    list->SubWindow()->resize(980, 460);
    PumpEvents();
    QTemporaryDir dir;
    EXPECT_TRUE(GrabToPng(list->SubWindow(), ShotPath("list-classified.png", dir.path())));
}

// Each text is one that would go wrong if it were put into a LIKE pattern or the SQL as it stands:
// "50%" would also find "50 руб", and "a_b" would also find "axb". The lone quote must find
// nothing and raise nothing, and "БАТ" finds "батон" because case is ignored.
TEST_F(ClassifiedListTest, NameFilterMatchesTypedTextLiterally)
{
    TfrmNamedObjectListClassified *list = Open();
    struct Case
    {
        const char *text;
        QStringList names;
    };
    const Case cases[] = {
        {"50%", {"50%"}}, {"a_b", {"a_b"}}, {"C:\\", {"C:\\"}}, {"'", {}}, {"БАТ", {"батон"}},
    };
    TCaughtExceptions caught;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.text);
        list->edName->setText(QString::fromUtf8(c.text));
        // Compared right after the text is set, with no event pumping, so the filter has to act
        // within the text change.
        EXPECT_EQ(Names(list), c.names);
    }
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
    // The text c:\50%_ is upper-cased, its backslash, percent and underscore each get a backslash
    // in front, and a bare percent goes on both ends to match anywhere in the name.
    EXPECT_EQ(TfrmNamedObjectListClassified::NamePattern("c:\\50%_"), "%C:\\\\50\\%\\_%");
}

// Guards the lazy loading: finding a deep node may load the levels on its path but not its
// neighbours' children. It starts at 2 folders plus 3 top groups, 5 nodes; the path to 5 adds
// "Овощи" and "Хлеб" under 1 and "Белый" under 2, making 8.
TEST_F(ClassifiedListTest, FindNodeByIdMakesOnlyTheAncestorsLevels)
{
    TfrmNamedObjectListClassified *list = Open();
    // The two folders and the top groups under "Все".
    EXPECT_EQ(list->frTree->Model()->NodeCount(), 5);
    const QModelIndex node = list->frTree->FindNodeById(5);
    ASSERT_TRUE(node.isValid());
    EXPECT_EQ(node.data().toString(), "Белый");
    EXPECT_EQ(list->frTree->Model()->NodeCount(), 8) << "the levels of \"Еда\" and \"Хлеб\", nothing under \"Авто\"";
}

TEST_F(ClassifiedListTest, RowsDroppedOnAGroupMoveIntoIt)
{
    TfrmNamedObjectListClassified *list = Open();
    Select(list, 0);
    QMimeData mime;
    // The payload carries only ids, in the same format as the grid's rows, so the drop can be
    // tested without a real mouse drag.
    mime.setData(ObjectIdsMimeType, EncodeObjectIds({200, 202}));
    TTreeLoaderModel *model = list->frTree->Model();
    const QModelIndex target = list->frTree->FindNodeById(3);
    ASSERT_TRUE(model->canDropMimeData(&mime, Qt::CopyAction, -1, -1, target));
    model->dropMimeData(&mime, Qt::CopyAction, -1, -1, target);
    EXPECT_EQ(db->Column("SELECT Parent FROM GroupedThing WHERE Id IN (200, 202) ORDER BY Id"),
              TVariantDynArray({TVariant(3), TVariant(3)}));
    // The list still shows the folder with id 0 and the test does not reload it, so the drop
    // itself has to refresh the grid.
    EXPECT_FALSE(Names(list).contains("50%")) << "the unclassified folder lost the moved rows";

    mime.setData(ObjectIdsMimeType, EncodeObjectIds({200}));
    model->dropMimeData(&mime, Qt::CopyAction, -1, -1, list->frTree->FindNodeById(TClassifierFolder::AllFolderId));
    EXPECT_TRUE(db->Column("SELECT Parent FROM GroupedThing WHERE Id = 200").value(0).IsNull())
        << "a drop on \"Все\" leaves the group empty";
}

// Dragging "Еда" (1) is refused over "Белый" (5), whose chain of parents 5, 2, 1 leads back to it,
// since that would make a cycle. It is also refused over the folder with id 0, which holds
// ungrouped things and not groups. A drop on "Дом" (6) is accepted.
TEST_F(ClassifiedListTest, GroupsMoveInTheTreeButNeverUnderThemselves)
{
    TCaughtExceptions caught;
    TfrmNamedObjectListClassified *list = Open();
    TTreeLoaderModel *model = list->frTree->Model();
    const QModelIndex food = list->frTree->FindNodeById(1);
    // mimeData returns an object the caller owns, hence the unique_ptr.
    std::unique_ptr<QMimeData> mime(model->mimeData({food}));
    EXPECT_FALSE(model->canDropMimeData(mime.get(), Qt::CopyAction, -1, -1, list->frTree->FindNodeById(5)))
        << "not into its own subtree";
    EXPECT_FALSE(model->canDropMimeData(mime.get(), Qt::CopyAction, -1, -1, list->frTree->FindNodeById(0)));
    const QModelIndex cars = list->frTree->FindNodeById(6);
    ASSERT_TRUE(model->canDropMimeData(mime.get(), Qt::CopyAction, -1, -1, cars));
    model->dropMimeData(mime.get(), Qt::CopyAction, -1, -1, cars);
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
    EXPECT_EQ(Scalar("SELECT Parent FROM ListGroup WHERE Id = 1"), "6");
    EXPECT_EQ(Children(list, 6), QStringList({"Еда"}));
    EXPECT_EQ(Children(list, TClassifierFolder::AllFolderId), QStringList({"Авто", "Дом"}));
    // Only the Parent of row 1 changes; its subgroups still point at 1 and so move along with it.
    EXPECT_EQ(Children(list, 1), QStringList({"Овощи", "Хлеб"})) << "the moved group keeps its subtree";
}

// "Овощи" is still referenced by thing 101, so the confirmed delete must fail with one message and
// leave both tree and table as they were. Once that reference is cleared, the same steps remove
// the group and the count drops from 6 to 5.
TEST_F(ClassifiedListTest, AReferencedGroupIsNotDeletedAndTheTreeStays)
{
    TfrmNamedObjectListClassified *list = Open();
    Select(list, 3);
    {
        TCaughtExceptions caught;
        TDialogAnswerer answerer;
        // The answer is queued before the action is triggered, because the confirmation has to be
        // answered while trigger() is still running.
        answerer.ThenClick("Да");
        list->aDeleteNode->trigger();
        PumpEvents();
        EXPECT_EQ(answerer.SeenTexts().value(0),
                  "Вы действительно хотите удалить выбранную группу \"Овощи\" и ее подгруппы?");
        // An ASSERT, not an EXPECT, because the next line reads element 0.
        ASSERT_EQ(caught.Messages.size(), 1);
        EXPECT_TRUE(caught.Messages[0].startsWith("Нельзя удалить объект")) << caught.Messages[0].toStdString();
    }
    EXPECT_EQ(Children(list, 1), QStringList({"Овощи", "Хлеб"}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ListGroup"), "6");

    db->Exec("UPDATE GroupedThing SET Parent = NULL WHERE Parent IN (3)");
    Select(list, 3);
    TDialogAnswerer answerer;
    answerer.ThenClick("Да");
    list->aDeleteNode->trigger();
    PumpEvents();
    EXPECT_EQ(Children(list, 1), QStringList({"Хлеб"}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ListGroup"), "5");
}

TEST_F(ClassifiedListTest, ExpandedNodesComeBackExceptThatPickListsStartOnAll)
{
    TfrmNamedObjectListClassified *list = Open();
    list->frTree->ExpandNode(list->frTree->FindNodeById(1), false, true);
    Select(list, 2);
    ASSERT_TRUE(list->CloseForm());
    PumpEvents();

    // The pointer is taken anew, as the window it referred to has been closed.
    list = Open();
    EXPECT_TRUE(list->frTree->tvTree->isExpanded(list->frTree->FindNodeById(1)));
    EXPECT_EQ(list->frTree->SelectedObject()->Id(), 2);
    EXPECT_EQ(list->LoadedGroupId(), 2);
    ASSERT_TRUE(list->CloseForm());
    PumpEvents();

    TfrmNamedObjectListClassified *pick = Open("GThingSinglePickList");
    // Leaves the pick list on the same group as the ordinary list, so that reopening on "Все"
    // shows the selection was not restored.
    Select(pick, 2);
    ASSERT_TRUE(pick->CloseForm());
    PumpEvents();
    pick = Open("GThingSinglePickList");
    EXPECT_EQ(pick->frTree->SelectedObject()->Id(), TClassifierFolder::AllFolderId);
    EXPECT_EQ(pick->windowTitle(), "Вещи по группам - выбор одного элемента");
}

TEST_F(ClassifiedListTest, ASavedGroupAppearsWhereItBelongs)
{
    TfrmNamedObjectListClassified *list = Open();
    list->frTree->ExpandNode(list->frTree->FindNodeById(2), false, true);
    Select(list, 3);
    // Saved straight through the object, with no card or tree action, so the tree can learn of it
    // only from the save notification. The new node has to appear under 2 without disturbing the
    // selection or the expanded state.
    TListGroup g;
    g.SetAttrValue("Name", QString("Чёрный"));
    g.SetAttrValue("Parent", 2);
    g.Save();
    EXPECT_EQ(Children(list, 2), QStringList({"Белый", "Чёрный"})) ;
    EXPECT_EQ(list->frTree->SelectedObject()->Id(), 3) << "the selection stays";
    EXPECT_TRUE(list->frTree->tvTree->isExpanded(list->frTree->FindNodeById(2)));
}

// Follows a new group from the tree's add action to the saved row: the selected group is offered
// as parent, then replaced by keyboard, then cleared by mouse. The card's object and its text
// field are checked together after each step, as both have to change.
TEST_F(ClassifiedListTest, AGroupCardChoosesItsParentFromTheTree)
{
    TfrmNamedObjectListClassified *list = Open();
    Select(list, 1);
    list->aAddChild->trigger();
    PumpEvents();
    // An unsaved card has an empty key. value(0) gives null when no card opened, and the cast
    // passes that on to the assertion below.
    auto *card = dynamic_cast<TfrmClassifiedGroupCard *>(manager.FindInstances("ListGroupCard", QString()).value(0));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Object()->GetAttrValue("Parent").AsInt64(), 1);
    EXPECT_EQ(card->edParent->text(), "Еда");
    EXPECT_EQ(card->lblParent->text(), "Родительская группа:");
    TTreeDropDown *dropDown = card->ParentDropDown();
    ASSERT_NE(dropDown, nullptr);
    EXPECT_EQ(card->edParent->CustomDropDown(), dropDown);
    TCaughtExceptions caught;

    const auto openTree = [&] {
        card->edParent->DropDown(true, 0);
        PumpEvents();
        return dropDown->IsShown();
    };
    const auto currentText = [&] { return dropDown->frGroup->tvTree->currentIndex().data().toString(); };
    // Keys go to the edit field, not to the tree, as they would while a person has the drop-down
    // open; the field has to pass them on.
    const auto press = [&](int key) {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(card->edParent, &e);
        PumpEvents();
    };
    ASSERT_TRUE(openTree());
    EXPECT_EQ(currentText(), "Еда") << "the tree opens on the parent";
    EXPECT_EQ(dropDown->height(), 180);
    EXPECT_EQ(dropDown->width(), card->edParent->width());
    {
        card->SubWindow()->resize(420, 330);
        PumpEvents();
        QTemporaryDir dir;
        EXPECT_TRUE(GrabWithDropDown(card->SubWindow(), card->edParent, dropDown->Form(),
                                     ShotPath("group-card-tree.png", dir.path())));
    }
    // Right opens the group, Down steps into it, Enter picks.
    press(Qt::Key_Right);
    press(Qt::Key_Down);
    EXPECT_EQ(currentText(), "Овощи");
    press(Qt::Key_Return);
    EXPECT_FALSE(dropDown->IsShown());
    EXPECT_EQ(card->Object()->GetAttrValue("Parent").AsInt64(), 3);
    EXPECT_EQ(card->edParent->text(), "Овощи");

    // A press beside a label picks nothing; a press on "Все" clears the parent.
    ASSERT_TRUE(openTree());
    QTreeView *tree = dropDown->frGroup->tvTree;
    const QModelIndex all = dropDown->frGroup->FindNodeById(TClassifierFolder::AllFolderId);
    const QRect allRect = tree->visualRect(all);
    // Two pixels from the right edge of the row lies beyond its label, so LabelAt finds no node
    // there. The click that follows hits the same point and must leave the tree open.
    EXPECT_FALSE(dropDown->LabelAt(QPoint(tree->viewport()->width() - 2, allRect.center().y())).isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(tree->viewport()->width() - 2, allRect.center().y()));
    EXPECT_TRUE(dropDown->IsShown());
    // A press without a release is enough, so the pick happens on the press. The point, 4 pixels
    // in and at half the row's height, lies on the label of "Все".
    QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, allRect.topLeft() + QPoint(4, allRect.height() / 2));
    PumpEvents();
    EXPECT_FALSE(dropDown->IsShown());
    EXPECT_TRUE(card->Object()->GetAttrValue("Parent").IsNull());
    EXPECT_EQ(card->edParent->text(), "");

    // Saved, the group stands at the top.
    card->edName->setText("Сад");
    card->aOK->trigger();
    PumpEvents(20);
    // COALESCE turns the NULL parent into -1, which tells a saved top group from a row that was
    // never written.
    EXPECT_EQ(Scalar("SELECT COALESCE(Parent, -1) FROM ListGroup WHERE Name = 'Сад'"), "-1");
    EXPECT_TRUE(caught.Messages.isEmpty()) << caught.Messages.join("; ").toStdString();
}
