/*
 * Runs stored objects against a real database: ids and parent columns on save, version checks,
 * references, actions attached to saves, and lookup collections. A TKindAccount owns its lines and
 * tags, which find their parent column through a registry filled before the tests start. The
 * fixture gives each test a new database; a test saves through objects, then compares the rows and
 * the logged statements. Lookup collections also listen to the process-wide notifier, so a test
 * that adds rows by plain SQL must notify, refresh or search before they appear.
 */
#include "StoredTestClasses.h"
#include "UKAutoRefreshCollection.h"
#include "UKNamedObject.h"
#include "UKParentedObject.h"
#include "UKStoredObjectSaveAttachment.h"

#include <optional>

namespace pt {
// A type of its own for account ids, so that an initializer can be registered for it alone and
// tell attributes of this type which class they refer to.
K_DECLARE_TYPE(TKindAccountId, ::TId);
}

namespace {

class TKindLine : public TStoredObject
{
    K_STORED_RECORD(TKindLine, TStoredObject)
public:
    qint64 Account = 0;
    QString Note;
    static void Published(TPublisher<TKindLine> &p)
    {
        // The field is a plain qint64; the type named here is what links the attribute to
        // TKindAccount.
        p.Field<pt::TKindAccountId>("Account", &TKindLine::Account);
        p.Field("Note", &TKindLine::Note);
    }
    static QString GetTableName() { return QStringLiteral("AccountLine"); }
};

// A child without an attribute for its parent column: the column is added to the statement.
class TKindTag : public TStoredObject
{
    K_STORED_RECORD(TKindTag, TStoredObject)
public:
    QString Tag;
    static void Published(TPublisher<TKindTag> &p) { p.Field("Tag", &TKindTag::Tag); }
    static QString GetTableName() { return QStringLiteral("AccountTag"); }
};

class TKindLines : public TParentedCollection
{
    K_COATED_COLLECTION(TKindLines, TParentedCollection, TKindLine)
public:
    // Descending, so that a test can tell this order from the order of ids.
    QString GetOrderBy() const override { return QStringLiteral("Note DESC"); }
};

class TKindTags : public TParentedCollection
{
    K_COATED_COLLECTION(TKindTags, TParentedCollection, TKindTag)
};

class TKindAccount : public TNamedObject
{
    K_STORED_RECORD(TKindAccount, TNamedObject)
public:
    bool Closed = false;
    // Both collections get this as their owner, from which their items take the parent id.
    std::unique_ptr<TKindLines> Lines = std::make_unique<TKindLines>(this);
    std::unique_ptr<TKindTags> Tags = std::make_unique<TKindTags>(this);
    static void Published(TPublisher<TKindAccount> &p)
    {
        p.Field("Closed", &TKindAccount::Closed);
        p.Field("Lines", &TKindAccount::Lines);
        p.Field("Tags", &TKindAccount::Tags);
    }
    static QString GetTableName() { return QStringLiteral("Account"); }
};

// An account kept without children, for the same rows.
class TKindBareAccount : public TNamedObject
{
    K_STORED_RECORD(TKindBareAccount, TNamedObject)
public:
    // Shares the table with TKindAccount but does not publish Closed, so its inserts rely on the
    // column's default FALSE.
    static QString GetTableName() { return QStringLiteral("Account"); }
};

// The lambda runs while the program initialises its globals, before a test can ask for these
// registrations; the constant merely gives it a place to run.
const bool UKStoredObjectKindsTestParentsRegistered = [] {
    GetAttrInfoTypeRegistry().RegisterInitializer(
        TypeInfoOf<pt::TKindAccountId>(), TObject::StaticClass(),
        std::make_shared<TReferenceAttrInfoInitializer>(TKindAccount::StoredClass()), TypeInfoOf<pt::TId>());
    // Names the column that parented collections filter by and new children fill. TKindTag needs
    // it most, having no attribute for that column.
    GetParentedObjectRegistry().Register(TKindLine::StaticClass(), "Account");
    GetParentedObjectRegistry().Register(TKindTag::StaticClass(), "Account");
    return true;
}();

class StoredObjectKinds : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new database per test restarts the sequence and leaves no rows of earlier tests.
        db = std::make_unique<TStoredTestDb>();
        db->Exec("CREATE TABLE Account (Id BIGINT NOT NULL PRIMARY KEY, Name VARCHAR(64) NOT NULL, "
                 "Closed BOOLEAN DEFAULT FALSE NOT NULL, ObjVersion INTEGER)");
        db->Exec("CREATE TABLE AccountLine (Id BIGINT NOT NULL PRIMARY KEY, "
                 "Account BIGINT NOT NULL REFERENCES Account (Id), Note VARCHAR(20))");
        db->Exec("CREATE TABLE AccountTag (Id BIGINT NOT NULL PRIMARY KEY, "
                 "Account BIGINT NOT NULL REFERENCES Account (Id), Tag VARCHAR(20))");
        // The three tables above were created after the base class emptied its log, so it is
        // emptied again.
        db->Storage->Statements.clear();
    }
    // The test's local objects are gone by now, so none of them outlives the storage.
    void TearDown() override { db.reset(); }
    TLoggingStorage &S() { return *db->Storage; }
    std::unique_ptr<TStoredTestDb> db;
};
} // namespace

TEST_F(StoredObjectKinds, NewObjectsTakeIdsFromIdGenAndChildrenTheirParentsId)
{
    // The generator adds 1 before it returns a value, so the first id after a restart with 500 is
    // 501. The account takes it before its children are saved, and the line gets 502.
    db->Exec("ALTER SEQUENCE IdGen RESTART WITH 500");
    TKindAccount a;
    a.SetAttrValue("Name", "Кошелёк");
    auto *line = static_cast<TKindLine *>(a.Lines->Add());
    line->SetAttrValue("Note", "l");
    a.Tags->Add()->SetAttrValue("Tag", "t");
    a.Save();
    EXPECT_EQ(a.Id(), 501);
    EXPECT_EQ(line->Id(), 502);
    EXPECT_EQ(line->Account, 501);
    // ACCOUNT is in the statement although TKindTag publishes no such attribute: the parent column
    // was added from the registry.
    EXPECT_EQ(S().StartingWith("INSERT INTO AccountTag").value(0),
              "INSERT INTO AccountTag (ACCOUNT, ID, TAG) VALUES (:Account, :Id, :Tag)");
    EXPECT_EQ(db->Scalar("SELECT Account FROM AccountTag"), 501);
    EXPECT_EQ(db->Scalar("SELECT ObjVersion FROM Account"), 1) << "a new versioned object is inserted with version 1";
    EXPECT_EQ(a.LoadedVersion(), 1);

    // Added behind the objects' back, so b has to read it from the table. "Note DESC" puts 'z'
    // before the 'l' saved above.
    db->Exec("INSERT INTO AccountLine (Id, Account, Note) VALUES (900, 501, 'z')");
    TKindAccount b;
    ASSERT_TRUE(b.LoadById(501));
    ASSERT_EQ(b.Lines->Count(), 2);
    EXPECT_EQ(static_cast<TKindLine *>(b.Lines->GetItem(0))->Note, "z") << "ordered by the collection's order";
    EXPECT_EQ(b.Tags->Count(), 1);
    EXPECT_EQ(b.Name, "Кошелёк");
    // A missing row raises an exception here, whereas ReadFieldById answers Null.
    EXPECT_THROW(b.LoadById(12345), EMissingObject);
}

TEST_F(StoredObjectKinds, StaleCopyIsRefusedAtomicallyAndRolledBack)
{
    // An insert and two updates bring the version to 3, the number both copies below start from.
    TKindBareAccount a;
    a.SetAttrValue("Name", "a");
    a.Save();
    a.SetAttrValue("Name", "b");
    a.Save();
    a.SetAttrValue("Name", "c");
    a.Save();
    ASSERT_EQ(a.ObjVersion, 3);

    TKindBareAccount first, second;
    ASSERT_TRUE(first.LoadById(a.Id()));
    ASSERT_TRUE(second.LoadById(a.Id()));
    first.SetAttrValue("Name", "first");
    S().Statements.clear();
    first.Save();
    EXPECT_EQ(first.ObjVersion, 4);
    // Check and write are one statement, so no other save can slip in between them. The old
    // version, 3 here, goes in as a parameter, and COALESCE lets a row with a Null version count
    // as 0.
    EXPECT_EQ(S().Writes(), QStringList{"UPDATE Account SET NAME = :Name, OBJVERSION = :ObjVersion WHERE Id = :Id AND "
                                        "COALESCE(ObjVersion, 0) = :OldObjVersion"});

    // This copy still holds version 3 while the row is at 4, so its UPDATE matches no row, and
    // that is what the refusal is raised from.
    second.SetAttrValue("Name", "second");
    const QString message = "Этот объект был изменен в другом месте после того как был открыт Вами для просмотра. "
                            "Сохранение невозможно.";
    try {
        second.Save();
        FAIL() << "a stale copy must be refused";
    } catch (const EGUIException &e) {
        EXPECT_EQ(e.Message(), message);
    }
    // The refused save has closed the transaction it opened.
    EXPECT_EQ(S().GetTransactionLevel(), 0);
    EXPECT_EQ(second.LoadedVersion(), 3) << "the rollback keeps the loaded version";
    EXPECT_EQ(db->Column("SELECT Name FROM Account")[0].AsString(), "first");
    // The same comparison without a save: 3 differs from the row's 4 and throws, 4 passes.
    EXPECT_THROW(CheckObjVersion(3, "Account", nullptr, a.Id()), EGUIException);
    EXPECT_NO_THROW(CheckObjVersion(4, "Account", nullptr, a.Id()));

    // A row deleted elsewhere gives the same message rather than a silent success.
    db->Exec("DELETE FROM Account");
    // The UPDATE again matches no row, this time because the Id is gone; both cases look alike to
    // the save.
    first.SetAttrValue("Name", "again");
    try {
        first.Save();
        FAIL();
    } catch (const EGUIException &e) {
        EXPECT_EQ(e.Message(), message);
    }
}

TEST_F(StoredObjectKinds, NamedObjectNamesHoldSixtyFourCharacters)
{
    TKindBareAccount a;
    // The limit counts characters, not bytes: 64 of these letters take 128 bytes in UTF-8 and
    // still fit.
    EXPECT_NO_THROW(a.SetAttrValue("Name", QString(64, u'ж')));
    EXPECT_ANY_THROW(a.SetAttrValue("Name", QString(65, u'ж')));
}

TEST_F(StoredObjectKinds, ParentedCollectionNeedsAnOwnerAndAParentColumn)
{
    // Two separate conditions: the first collection has no owner, the second has one, but its item
    // class was not registered with a parent column.
    TKindLines orphan;
    EXPECT_THROW(orphan.Reload(), EKernel);
    TTestDoc doc;
    TParentedCollection noColumn(&doc, TTestDoc::CoatedClass());
    EXPECT_THROW(noColumn.Reload(), EKernel);
    EXPECT_EQ(GetParentedObjectRegistry().GetParentField(TKindLine::StaticClass()), "Account");
    // A class that is not registered gets an empty name, not an exception; it is the collection
    // that turns this into an error on Reload.
    EXPECT_EQ(GetParentedObjectRegistry().GetParentField(TTestDoc::StaticClass()), "");
}

TEST_F(StoredObjectKinds, IdAttributesKnowTheClassTheyReferTo)
{
    // Held in a variable because account below points into it.
    const TAttrsInfoPtr info = TKindLine::GetAttrsInfo();
    const auto *account = dynamic_cast<const TIdAttrInfo *>(info->AttrInfoByName("Account"));
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->StoredClass, TKindAccount::StoredClass());
    // A reference to TKindAccount also counts as one to its base class TNamedObject, but not to
    // the unrelated TTestDoc.
    EXPECT_TRUE(account->RefersTo(TNamedObject::StoredClass()));
    EXPECT_FALSE(account->RefersTo(TTestDoc::StoredClass()));
    EXPECT_NE(dynamic_cast<const TIdAttrInfo *>(info->AttrInfoByName("Id")), nullptr);

    TKindLine line;
    // Nothing is saved here, so no account with Id 5 has to exist.
    line.SetAttrValue("Account", 5);
    EXPECT_FALSE(line.IsAttrNull("Account"));
    line.SetAttrValue("Account", 0);
    EXPECT_TRUE(line.IsAttrNull("Account")) << "an id of 0 counts as Null";
    EXPECT_FALSE(line.IsAttrNull("Id")) << "a new object's Id reads 0, never Null";
}

TEST_F(StoredObjectKinds, ReadFieldByIdAndDeleteById)
{
    TKindAccount a;
    a.SetAttrValue("Name", "x");
    a.Lines->Add()->SetAttrValue("Note", "n");
    a.Save();
    S().Statements.clear();
    // Id 0 stands for no object, so the answer is Null at once; the empty log proves that the
    // table was not asked.
    EXPECT_TRUE(ReadFieldById(TKindAccount::StoredClass(), "Name", nullptr, 0).IsNull());
    EXPECT_TRUE(S().Statements.isEmpty()) << "no query for Id 0";
    EXPECT_EQ(ReadFieldById(TKindAccount::StoredClass(), "Name", nullptr, a.Id()).AsString(), "x");
    // An id without a row also reads as Null, here after a query.
    EXPECT_TRUE(ReadFieldById(TKindAccount::StoredClass(), "Name", nullptr, a.Id() + 100).IsNull());
    // AccountLine refers to Account without a cascade, so the line has to be deleted before the
    // account, or the foreign key would stop it.
    DeleteById(TKindAccount::StoredClass(), nullptr, a.Id());
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM Account"), 0);
    EXPECT_EQ(db->Scalar("SELECT COUNT(*) FROM AccountLine"), 0);
}

namespace {
// Logs one entry per save with the name it reads back from the table, such as "new x", or "-" if
// the row is not there. With fail set it throws after logging, to show what a failing action does
// to the save.
class TRecordingAction : public IAttachedObjectAction
{
public:
    explicit TRecordingAction(QStringList *log, bool fail = false)
        : Log(log)
        , Fail(fail)
    {
    }
    void Execute(TStoredObject *owner, bool wasNew) override
    {
        // The row is written by now: the action sees it in the save's transaction.
        IQueryPtr q = owner->Storage()->CreateQuery("SELECT Name FROM Account WHERE Id = :Id");
        q->SetParamValueByName("Id", owner->Id());
        q->Execute();
        *Log << QStringLiteral("%1 %2").arg(wasNew ? "new" : "old", q->Next() ? q->GetValue(0).AsString() : "-");
        if (Fail)
            throw EGUIException("action failed");
    }
    // Not owned; the log must outlive every object the action is attached to.
    QStringList *Log;
    bool Fail;
};
} // namespace

TEST_F(StoredObjectKinds, AttachedActionsRunInsideEverySaveOfTheirObject)
{
    QStringList log;
    // Destroyed in place, so that another object can take its very address.
    std::optional<TKindBareAccount> a;
    a.emplace();
    a->SetAttrValue("Name", "x");
    const IStoredObjectSaveAttacherPtr attacher = GetStoredObjectSaveAttacher();
    // Two actions on one object are both kept and both run, hence two entries for each save.
    attacher->Attach(&*a, std::make_shared<TRecordingAction>(&log));
    attacher->Attach(&*a, std::make_shared<TRecordingAction>(&log));
    a->Save();
    a->SetAttrValue("Name", "y");
    a->Save();
    EXPECT_EQ(log, (QStringList{"new x", "new x", "old y", "old y"}));
    EXPECT_EQ(attacher->GetActions(&*a).size(), 2);

    TKindBareAccount other; // no actions of its own
    other.SetAttrValue("Name", "o");
    other.Save();
    // Still the four entries from a: actions belong to one object, not to its class or table.
    EXPECT_EQ(log.size(), 4);

    // The row already reads "z" when this action throws, so the "y" found afterwards shows that
    // the save was undone with it.
    attacher->Attach(&*a, std::make_shared<TRecordingAction>(&log, true));
    a->SetAttrValue("Name", "z");
    EXPECT_THROW(a->Save(), EGUIException);
    EXPECT_EQ(db->Column("SELECT Name FROM Account WHERE Id = :Id", {a->Id()})[0].AsString(), "y")
        << "a failing action rolls the save back";

    // reset and emplace build the new object in the optional's own memory, at the old address.
    // Actions still filed under that address would show up here as three.
    a.reset();
    a.emplace();
    EXPECT_TRUE(attacher->GetActions(&*a).isEmpty())
        << "a destroyed object's actions are forgotten, not handed to the next object in its place";
}

namespace {
class TKindAccountLookup : public TNamedObjectLookupCollection
{
    K_COATED_COLLECTION(TKindAccountLookup, TNamedObjectLookupCollection, TKindBareAccount)
};
} // namespace

TEST_F(StoredObjectKinds, LookupCollectionsReloadOnTheirTableNotificationAndLocateById)
{
    // Lookup collections sort and search by an upper-case mirror of the name. The table of the
    // fixture lacks that column and TKindBareAccount does not write it, so the test adds and fills
    // it.
    db->Exec("ALTER TABLE Account ADD Name_mir VARCHAR(64)");
    for (const char *name : {"б", "А", "в"}) {
        TKindBareAccount a;
        a.SetAttrValue("Name", QString::fromUtf8(name));
        a.Save();
    }
    db->Exec("UPDATE Account SET Name_mir = UPPER(Name)");
    TKindAccountLookup first, second;
    // Pages of one row let the test see that rows are read on demand: after HasItem(0) just one is
    // loaded.
    first.SetPageSize(1);
    first.Reload();
    second.Reload();
    ASSERT_EQ(second.Count(), 3);
    EXPECT_EQ(static_cast<TKindBareAccount *>(second.GetItem(0))->Name, "А") << "ordered by the mirror";
    const qint64 lastId = static_cast<TKindBareAccount *>(second.GetItem(2))->Id();

    ASSERT_TRUE(first.HasItem(0));
    EXPECT_EQ(first.LoadedCount(), 1);
    // The attribute name is matched without regard to case, so "id" works like "Id" below.
    const int found = first.Locate("id", lastId, false, false);
    EXPECT_EQ(found, 2) << "an id not read yet is found by reading further rows";
    EXPECT_EQ(first.Locate("Id", lastId, false, false), 2) << "then through the index";
    // With no such id in the table the answer is -1.
    EXPECT_EQ(first.Locate("Id", 424242, false, false), -1);

    // Plain SQL tells nobody, so the loaded collection still counts 3 until the notification below
    // makes both collections load again.
    db->Exec("INSERT INTO Account (Id, Name, Name_mir, ObjVersion) VALUES (77, 'г', 'Г', 1)");
    EXPECT_EQ(second.Count(), 3);
    GetNotifier().Notify({"ACCOUNT", {{77, nkInserted}}});
    EXPECT_EQ(first.Count(), 4);
    EXPECT_EQ(second.Count(), 4);
    // Г follows А, Б and В in the mirror, which makes it index 3.
    EXPECT_EQ(second.Locate("Id", 77, false, false), 3);
    const int subscribers = GetNotifier().SubscriberCount("Account");
    {
        // Never loaded, so this shows that construction alone subscribes. Leaving the block must
        // take the subscription back, or the notifier would call a destroyed collection.
        TKindAccountLookup third;
        EXPECT_EQ(GetNotifier().SubscriberCount("account"), subscribers + 1);
    }
    EXPECT_EQ(GetNotifier().SubscriberCount("Account"), subscribers) << "a destroyed collection unsubscribes";
}

// Another program's saves announce nothing here: a name the loaded rows lack is asked of the
// table once, by a parameter, and the collection loads again when the table has it.
TEST_F(StoredObjectKinds, ALookupCollectionFindsANameSavedElsewhereAskingOncePerMissingText)
{
    db->Exec("ALTER TABLE Account ADD Name_mir VARCHAR(64)");
    db->Exec("INSERT INTO Account (Id, Name, Name_mir, ObjVersion) VALUES (1, 'Карта', 'КАРТА', 1)");
    db->Exec("INSERT INTO Account (Id, Name, Name_mir, ObjVersion) VALUES (2, 'Кошелек', 'КОШЕЛЕК', 1)");
    TKindAccountLookup lookup;
    lookup.Reload();
    ASSERT_EQ(lookup.Count(), 2);
    // This row and the next arrive after the load and without a notification, as if saved by
    // another program.
    db->Exec("INSERT INTO Account (Id, Name, Name_mir, ObjVersion) VALUES (3, 'Депозит в народном банке', "
             "'ДЕПОЗИТ В НАРОДНОМ БАНКЕ', 1)");
    db->Exec("INSERT INTO Account (Id, Name, Name_mir, ObjVersion) VALUES (4, 'Карта Халык банка Алматы', "
             "'КАРТА ХАЛЫК БАНКА АЛМАТЫ', 1)");
    const auto nameAt = [&](int index) {
        // Turns the -1 of a failed Locate into "-", so that one comparison covers both outcomes.
        return index < 0 ? QStringLiteral("-") : static_cast<TKindBareAccount *>(lookup.GetItem(index))->Name;
    };
    struct TStep
    {
        const char *Text;
        bool CaseInsensitive;
        bool Partial;
        const char *Found; // "-" for none
        int Statements;    // 1 asks the table, 2 asks it and loads again
    };
    // The steps build on each other. The first finds its text in the table and loads again, which
    // brings in the row of the second step too, so that one needs no statement. A text asked in
    // vain is remembered regardless of case, but separately for the start of a name and for a
    // whole name: "Лодка" is therefore asked twice, "ЛОДКА" not at all.
    const TStep steps[] = {
        {"депозит", true, true, "Депозит в народном банке", 2},
        {"Карта Х", true, true, "Карта Халык банка Алматы", 0}, // loaded with the row above
        {"Лодка", true, true, "-", 1},
        {"ЛОДКА", true, true, "-", 0}, // asked in vain already, in any case
        {"Лодка", true, false, "-", 1}, // the whole name is another question
        {"ЛОДКА", false, false, "-", 0},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.Text);
        // Emptied for each step, so that the size below counts this search alone.
        S().Statements.clear();
        EXPECT_EQ(nameAt(lookup.Locate("Name", QString::fromUtf8(step.Text), step.CaseInsensitive, step.Partial)),
                  QString::fromUtf8(step.Found));
        EXPECT_EQ(S().Statements.size(), step.Statements) << S().Statements.join(" | ").toStdString();
        for (const QString &sql : S().Statements)
            EXPECT_FALSE(sql.contains(QStringLiteral("ЛОДКА"), Qt::CaseInsensitive)) << "the text goes as a parameter";
    }

    // The row exists now, but the whole name "Лодка" was already asked in vain, and that answer
    // stands until the rows are loaded again.
    db->Exec("INSERT INTO Account (Id, Name, Name_mir, ObjVersion) VALUES (5, 'Лодка', 'ЛОДКА', 1)");
    S().Statements.clear();
    EXPECT_EQ(nameAt(lookup.Locate("Name", QStringLiteral("лодка"), true, false)), "-")
        << "not asked again before the next load";
    EXPECT_TRUE(S().Statements.isEmpty());
    // Loading anew forgets the texts asked in vain and brings in row 5 as well.
    lookup.Refresh();
    EXPECT_EQ(nameAt(lookup.Locate("Name", QStringLiteral("лодка"), true, false)), "Лодка");
    db->Exec("INSERT INTO Account (Id, Name, Name_mir, ObjVersion) VALUES (6, 'Вклад', 'ВКЛАД', 1)");
    // The table is asked by the mirror and has "ВКЛАД", so the rows are loaded again; yet the
    // case-sensitive search compares it with "Вклад" and finds nothing. The next search succeeds
    // on those rows.
    EXPECT_EQ(nameAt(lookup.Locate("Name", QStringLiteral("ВКЛАД"), false, false)), "-")
        << "the table is asked without regard to case, the rows are searched by the caller's rule";
    EXPECT_EQ(nameAt(lookup.Locate("Name", QStringLiteral("Вклад"), false, false)), "Вклад");
}

// A lookup collection read row by row while one of its rows, told as inserted,
// makes a consumer ask the same collection again for a row not read yet, which
// the table has (so that the collection would load anew and free the row being
// told of). The reading under way holds on: every row comes once, in order.
TEST_F(StoredObjectKinds, ALookupCollectionAskedAgainWhileItReadsKeepsReading)
{
    db->Exec("ALTER TABLE Account ADD Name_mir VARCHAR(64)");
    // Listed in the order of their mirrors, so that the ids given out in turn are also the
    // expected reading order.
    const char *const names[] = {"Вклад до востребования в сберегательном банке", "Карта Халык банка Алматы",
                                 "Кошелёк семьи на продукты и хозяйство", "Наличные в сейфе на даче у родителей"};
    TIdArray ids;
    for (const char *name : names) {
        TKindBareAccount a;
        a.SetAttrValue("Name", QString::fromUtf8(name));
        a.Save();
        ids << a.Id();
    }
    db->Exec("UPDATE Account SET Name_mir = UPPER(Name)");
    // Asks again when the first row comes in.
    class TAskAgain final : public IConsumer
    {
    public:
        explicit TAskAgain(std::function<void()> ask)
            : m_ask(std::move(ask))
        {
        }
        void ObjectChanged(TEventNotifier *, int code, int depth, const TVariantDynArray &) override
        {
            // Reacts to the first row told as inserted at depth 1, and to no later one.
            if (code == ncInserted && depth == 1 && !m_asked) {
                // Set before asking, because the inner search may itself read rows and announce
                // them; set afterwards, it would let the consumer call itself again and again.
                m_asked = true;
                m_ask();
            }
        }

    private:
        std::function<void()> m_ask;
        bool m_asked = false;
    };
    struct TCase
    {
        const char *Name;
        std::function<void(TKindAccountLookup &)> Ask;
    };
    // Both cases ask for the fourth row while the collection is still at the first, one by id and
    // one by name.
    const TCase cases[] = {
        {"an id not read yet", [&](TKindAccountLookup &l) { l.Locate("Id", ids.last(), false, false); }},
        {"a name not read yet", [&](TKindAccountLookup &l) { l.Locate("Name", QString::fromUtf8(names[3]), false, false); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TKindAccountLookup lookup;
        lookup.Reload();
        TAskAgain ask([&] { c.Ask(lookup); });
        // The collection gets the bare address of ask, which is destroyed before lookup, so it has
        // to be removed again below.
        lookup.AddConsumer(&ask);
        // Looks for the third row; on the way the first one triggers the inner search for the
        // fourth. The outer search must still end at index 2.
        EXPECT_EQ(lookup.Locate("Id", ids.at(2), false, false), 2);
        lookup.RemoveConsumer(&ask);
        TIdArray read;
        // Walks to the end by HasItem, so a row lost or read twice because of the inner search
        // would make the list differ from ids.
        for (int i = 0; lookup.HasItem(i); ++i)
            read << static_cast<TKindBareAccount *>(lookup.GetItem(i))->Id();
        EXPECT_EQ(read, ids);
        EXPECT_EQ(lookup.Locate("Id", ids.last(), false, false), 3);
    }
}

TEST_F(StoredObjectKinds, RollbackPutsVersionedObjectsBackToTheirLoadedVersion)
{
    // Saved outside the transaction, so the row stays at version 1 whatever is rolled back later.
    TKindBareAccount existing;
    existing.SetAttrValue("Name", "e");
    existing.Save();
    TKindBareAccount fresh;
    fresh.SetAttrValue("Name", "f");

    // The saves below run inside this transaction, so their own success is not final: the rollback
    // undoes both rows, and the objects have to follow.
    S().StartTransaction();
    existing.SetAttrValue("Name", "e2");
    existing.Save();
    fresh.Save();
    EXPECT_EQ(existing.LoadedVersion(), 2);
    EXPECT_EQ(fresh.LoadedVersion(), 1);
    S().Rollback();

    // The versions return from 2 to 1 and from 1 to 0, and the inserted object loses its Id, so it
    // counts as new again.
    EXPECT_EQ(existing.LoadedVersion(), 1);
    EXPECT_EQ(fresh.LoadedVersion(), 0);
    EXPECT_EQ(fresh.Id(), 0);
    EXPECT_TRUE(fresh.IsNew());
    // Had the object kept version 2, this save would be refused as stale; with 1 it matches the
    // row and writes 2.
    existing.Save(); // the version check passes against the rolled-back row
    // Has to be a new INSERT, since an UPDATE would find no row; the name set before the
    // transaction must still be there, as the column allows no Null.
    fresh.Save();
    EXPECT_EQ(db->Scalar("SELECT ObjVersion FROM Account WHERE Id = :Id", {existing.Id()}), 2);
    EXPECT_EQ(db->Scalar("SELECT ObjVersion FROM Account WHERE Id = :Id", {fresh.Id()}), 1);
}
