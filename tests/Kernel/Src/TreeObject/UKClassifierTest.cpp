/*
 * Runs a classifier tree of groups against a test database and checks both the in-memory nodes and
 * the rows they leave behind. A static registration first ties the classified test class to its
 * group class; the fixture then creates the tables, inserts four groups and one object, and builds
 * the tree through a scripted editor. Tests fetch nodes by name from the "Все" folder, add, move,
 * delete or save, and compare the result with direct SQL queries. Rows inserted by SQL after
 * loading are not put into the tree by the fixture, so a test that needs a tree built from changed
 * rows calls Load() again.
 */
#include "../StoredObject/StoredTestClasses.h"
#include "UKClassifier.h"

#include <gtest/gtest.h>

namespace {

class TTestGroup : public TClassifierGroup
{
    K_STORED_RECORD(TTestGroup, TClassifierGroup)
public:
    static QString GetTableName() { return QStringLiteral("TestGroup"); }
};

// The classified object. TestGroup holds the id of its group, and 0 stands for no group.
class TTestThing : public TStoredObject
{
    K_STORED_RECORD(TTestThing, TStoredObject)
public:
    QString Name;
    TId TestGroup = 0;
    static void Published(TPublisher<TTestThing> &p)
    {
        p.Field("Name", &TTestThing::Name);
        p.Field<pt::TId>("TestGroup", &TTestThing::TestGroup);
    }
    static QString GetTableName() { return QStringLiteral("Thing"); }
};

// Declares no fields, table or registration of its own, so it shares the Thing table and shows
// that rules registered for TTestThing reach descendants.
class TTestSpecialThing : public TTestThing
{
    K_STORED_RECORD(TTestSpecialThing, TTestThing)
};

// The comma expression makes registration run during static initialization, before any test body.
// The registry test depends on this, since it expects a second registration of the same pair to
// throw.
const bool UKClassifierTestPairRegistered =
    (GetClassifierRegistry().Register(TTestThing::StaticClass(), "TestGroup", TTestGroup::StaticClass()), true);

// Stands in for the user's dialog: it writes a preset name and accepts, or returns false to act as
// a cancel. Calls records which attribute was requested each time.
class TNamingEditor : public IEditClassifierGroup
{
public:
    bool EditGroup(TClassifierGroup *group, const QString &nameAttr) override
    {
        Calls << nameAttr;
        if (Accept)
            group->SetAttrValue(nameAttr, Name);
        return Accept;
    }
    bool Accept = true;
    QString Name = QStringLiteral("новая");
    QStringList Calls;
};

class ClassifierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // TestGroup must exist before Thing, which references it. The self-reference on Parent
        // means a top-level group needs NULL there, and a group row cannot be deleted while child
        // rows still point to it.
        db.Exec("CREATE TABLE TestGroup (Id BIGINT NOT NULL PRIMARY KEY, ObjVersion INTEGER, ObjectType INTEGER, "
                "Name VARCHAR(40), Parent BIGINT REFERENCES TestGroup (Id))");
        db.Exec("CREATE TABLE Thing (Id BIGINT NOT NULL PRIMARY KEY, Name VARCHAR(40), "
                "TestGroup BIGINT REFERENCES TestGroup (Id))");
        // Top level: "Еда" (1) holding "Овощи" (3) and "Хлеб" (2); "Авто" (4). Thing 100 lies in "Хлеб".
        AddGroup(1, "Еда", 0);
        // Ids run against alphabetical order on both levels (Хлеб 2 before Овощи 3, Еда 1 before
        // Авто 4), so a tree ordered by id would fail the sorting checks.
        AddGroup(2, "Хлеб", 1);
        AddGroup(3, "Овощи", 1);
        AddGroup(4, "Авто", 0);
        db.Exec("INSERT INTO Thing (Id, Name, TestGroup) VALUES (100, 'батон', 2)");
        // Moves generated ids well above the fixed ids 1 to 4 and 100, so new rows cannot collide
        // with them.
        db.Exec("ALTER SEQUENCE IdGen RESTART WITH 1000");
        Load();
    }
    void AddGroup(int id, const char *name, int parent)
    {
        // A parent of 0 becomes NULL, because no row has id 0 and the foreign key would reject it.
        db.Exec("INSERT INTO TestGroup (Id, ObjVersion, Name, Parent) VALUES (:I, 1, :N, :P)",
                {id, QString::fromUtf8(name), parent ? TVariant(parent) : TVariant::Null()});
    }
    // Replaces the whole tree, so fetch nodes again afterwards instead of keeping pointers from
    // the previous one.
    void Load() { classifier = TClassifier::Create(TTestGroup::StaticClass(), editor); }
    static QStringList Names(TObjTree *tree)
    {
        QStringList out;
        for (int i = 0; i < tree->Count(); ++i)
            out << static_cast<TClassifierGroupBasic *>(tree->GetNode(i))->Name;
        return out;
    }
    // Searches direct children only; deeper groups need nested calls, as in Group(Group(All(),
    // "Еда"), "Хлеб"). Returns nullptr when the name is absent, and most callers dereference the
    // result at once, so the name must exist.
    TClassifierGroup *Group(TObjTreeObject *node, const QString &name)
    {
        TObjTree *children = node->Children();
        for (int i = 0; i < children->Count(); ++i)
            if (static_cast<TClassifierGroup *>(children->GetNode(i))->Name == name)
                return static_cast<TClassifierGroup *>(children->GetNode(i));
        return nullptr;
    }
    TClassifierFolder *All() { return classifier->Folder(TClassifierFolder::AllFolderId); }
    // Returns the message of an EGUIException, or an empty string if nothing was thrown. Other
    // exception types pass through and fail the test.
    static QString GuiMessage(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const EGUIException &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }

    // Members are destroyed in reverse order, so the classifier goes first and the database
    // outlives it.
    TStoredTestDb db;
    std::shared_ptr<TNamingEditor> editor = std::make_shared<TNamingEditor>();
    std::unique_ptr<TClassifier> classifier;
};

const QString NonEmptyParent = QStringLiteral("Непустая группа классификатора не может быть использована в качестве родительской");
const QString ParentGroupRefused = QStringLiteral("Добавлять объекты в родительскую группу классификатора запрещено");

} // namespace

TEST_F(ClassifierTest, FoldersComeFirstUnclassifiedThenAllWithTheGroupTreeSortedByName)
{
    EXPECT_EQ(Names(classifier->Children()), QStringList({"Неклассифицированные", "Все"}));
    EXPECT_EQ(classifier->Children()->GetNode(0)->Id(), 0);
    EXPECT_EQ(classifier->Children()->GetNode(1)->Id(), -12345);
    EXPECT_EQ(classifier->Folder(0)->Children()->Count(), 0);
    EXPECT_EQ(Names(All()->Children()), QStringList({"Авто", "Еда"}));
    EXPECT_EQ(Names(Group(All(), "Еда")->Children()), QStringList({"Овощи", "Хлеб"}));
    EXPECT_EQ(Group(All(), "Авто")->Children()->Count(), 0);
    EXPECT_TRUE(All()->CanAddChild());
    EXPECT_FALSE(classifier->Folder(0)->CanAddChild());
    EXPECT_FALSE(All()->CanDeleteNode());
    EXPECT_FALSE(Group(All(), "Авто")->CanMoveTo(classifier->Folder(0))) << "never under the unclassified folder";
    EXPECT_TRUE(Group(Group(All(), "Еда"), "Хлеб")->CanMoveTo(All()));
}

TEST_F(ClassifierTest, FolderIdsMapToGroupIds)
{
    EXPECT_EQ(TClassifier::FolderIdToGroupId(-12345), 0);
    // Only the "Все" id is translated; zero, ordinary ids and other negative ids come back
    // unchanged.
    for (TId id : {TId(0), TId(5), TId(-1)})
        EXPECT_EQ(TClassifier::FolderIdToGroupId(id), id);
}

TEST_F(ClassifierTest, AddingUnderAllStoresANullParentAndACancelStoresNothing)
{
    // "Все" has no row in TestGroup, so its id cannot be stored as a parent; the new group gets
    // NULL and becomes top level.
    const TId id = All()->AddChildNode();
    EXPECT_EQ(id, 1001);
    EXPECT_TRUE(db.Column("SELECT Parent FROM TestGroup WHERE Id = :I", {id}).value(0).IsNull());
    EXPECT_EQ(db.Column("SELECT Name FROM TestGroup WHERE Id = :I", {id}).value(0).AsString(), "новая");
    EXPECT_EQ(editor->Calls, QStringList({"Name"}));

    editor->Name = "сестра";
    // A sibling takes the parent of the node it is called on, and "Авто" is top level, so NULL is
    // expected again.
    const TId sibling = Group(All(), "Авто")->AddSiblingNode();
    EXPECT_TRUE(db.Column("SELECT Parent FROM TestGroup WHERE Id = :I", {sibling}).value(0).IsNull());

    editor->Accept = false;
    EXPECT_THROW(Group(All(), "Авто")->AddChildNode(), EAbort);
    // Four fixture groups plus the two accepted additions make 6; the cancelled one adds no row.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TestGroup"), 6);
}

TEST_F(ClassifierTest, MovesRespectGroupsThatHoldObjects)
{
    // A group holding objects may move.
    TObjTreeObject *bread = Group(Group(All(), "Еда"), "Хлеб");
    TObjTreeObject::MoveTo(bread, Group(All(), "Авто"));
    EXPECT_EQ(db.Scalar("SELECT Parent FROM TestGroup WHERE Id = 2"), 4);
    EXPECT_EQ(Names(Group(All(), "Авто")->Children()), QStringList({"Хлеб"}));

    // Nothing may move under a group that holds objects.
    TObjTreeObject *food = Group(All(), "Еда");
    // The copy lets the test check that a refused move leaves the variable food pointing at the
    // same node.
    TObjTreeObject *before = food;
    EXPECT_EQ(GuiMessage([&] { TObjTreeObject::MoveTo(food, bread); }), NonEmptyParent);
    EXPECT_EQ(food, before);
    EXPECT_TRUE(db.Column("SELECT Parent FROM TestGroup WHERE Id = 1").value(0).IsNull());
    EXPECT_EQ(static_cast<TClassifierGroup *>(food)->Parent, 0) << "the failed save is undone in memory";

    // The same node can still be moved after the refusal. "Авто" is a valid target because it
    // holds only the subgroup "Хлеб" and no objects directly.
    TObjTreeObject::MoveTo(food, Group(All(), "Авто"));
    EXPECT_EQ(db.Scalar("SELECT Parent FROM TestGroup WHERE Id = 1"), 4);
}

TEST_F(ClassifierTest, ObjectsGoIntoLeafGroupsOnly)
{
    TTestThing thing;
    thing.SetAttrValue("Name", "морковь");
    thing.SetAttrValue("TestGroup", 1); // "Еда" has subgroups
    EXPECT_EQ(GuiMessage([&] { thing.Save(); }), ParentGroupRefused);
    // Only the fixture's object 100 is counted, so the refused save inserted nothing.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM Thing"), 1);

    // "Овощи" is a leaf at this point, so the same object can now be saved.
    thing.SetAttrValue("TestGroup", 3);
    thing.Save();
    EXPECT_EQ(db.Scalar("SELECT TestGroup FROM Thing WHERE Name = 'морковь'"), 3);

    AddGroup(5, "Корнеплоды", 3); // the group gets a subgroup behind the object's back
    thing.SetAttrValue("Name", "морковка");
    EXPECT_NO_THROW(thing.Save()) << "an unchanged group is not checked again";
    thing.SetAttrValue("TestGroup", 0);
    EXPECT_NO_THROW(thing.Save()) << "clearing the group is allowed";

    TTestSpecialThing special;
    special.SetAttrValue("TestGroup", 1);
    EXPECT_EQ(GuiMessage([&] { special.Save(); }), ParentGroupRefused) << "descendant classes are guarded too";
}

TEST_F(ClassifierTest, ParentCycleOfGroupsIsRefusedAndRolledBack)
{
    // Loads the group as a separate object, so the check runs on a plain save and not through a
    // tree move. Parent 3 would give the loop 1 -> 3 -> 1, which the foreign key alone would
    // accept.
    TTestGroup food;
    food.LoadById(1);
    food.SetAttrValue("Parent", 3); // under its own child
    EXPECT_THROW(food.Save(), ETreeIntegrity);
    EXPECT_TRUE(db.Column("SELECT Parent FROM TestGroup WHERE Id = 1").value(0).IsNull());
}

TEST_F(ClassifierTest, DeleteWithChildrenRemovesTheSubtreeDeepestFirst)
{
    // Object 100 references group 2, and the foreign key would block deleting that group. The tree
    // is then rebuilt from the changed data.
    db.Exec("DELETE FROM Thing");
    Load();
    TObjTreeObject *food = Group(All(), "Еда");
    TObjTreeObject::DeleteWithChildren(food);
    // Groups 1, 2 and 3 are gone, leaving only "Авто". Children have to go before their parent
    // because of the reference on Parent.
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM TestGroup"), 1);
    EXPECT_EQ(Names(All()->Children()), QStringList({"Авто"}));
}

TEST_F(ClassifierTest, RegistryPairsAreUniqueAndFoundAlongAncestors)
{
    // The pair was registered for TTestThing only, so finding it from the descendant requires a
    // walk up the ancestors.
    EXPECT_EQ(GetClassifierRegistry().GetGroupAttr(TTestSpecialThing::StaticClass(), TTestGroup::StaticClass()),
              "TestGroup");
    try {
        GetClassifierRegistry().Register(TTestThing::StaticClass(), "TestGroup", TTestGroup::StaticClass());
        FAIL();
    } catch (const EKernel &e) {
        EXPECT_STREQ(e.what(), "Пара классифицируемый объект (TTestThing), узел классификатора (TTestGroup) уже "
                               "зарегистрирована");
    }
    try {
        GetClassifierRegistry().GetGroupAttr(TTestDoc::StaticClass(), TTestGroup::StaticClass());
        FAIL();
    } catch (const EKernel &e) {
        EXPECT_STREQ(e.what(), "Пара классифицируемый объет (TTestDoc), узел классификатора (TTestGroup) не найдена");
    }
    // One class is listed: the refused duplicate added no entry, and TTestSpecialThing is not
    // counted separately.
    ASSERT_EQ(GetClassifierRegistry().GetClassifiedClasses(TTestGroup::StaticClass()).size(), 1);
}
