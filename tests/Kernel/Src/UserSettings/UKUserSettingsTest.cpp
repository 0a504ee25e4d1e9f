/*
 * Tests settings that are stored per user and key. Save writes a node as text into one
 * UserSettings row and lists the codes of the classes in that text in UserSettingsCode; TryLoad
 * reads the text back and says whether a row was found. The codes narrow down which rows can hold
 * a reference when ids are remapped. One manager serves the whole process and takes the current
 * user and the default storage from global state at each call, so the fixture resets the user
 * before and after each test.
 */
#include "SettingsTestClasses.h"
#include "UKCurrentUser.h"
#include "UKUserSettings.h"

#include <gtest/gtest.h>

namespace {

class UserSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { SetSettingsUserId(0); }
    void TearDown() override { SetSettingsUserId(0); }

    // Reads the codes of all settings rows together, so it suits a test that keeps just one. They
    // come sorted, and the expected list must be sorted too.
    QList<qint32> StoredCodes()
    {
        QList<qint32> out;
        for (const TVariant &v : db.Column("SELECT RegCode FROM UserSettingsCode ORDER BY RegCode"))
            out << v.AsInteger();
        return out;
    }
    // Codes are asked from the registry, so the tests do not depend on particular numbers.
    static qint32 CodeOf(const TClass *cls) { return GetCoatedObjectRegistry().GetCode(cls); }
    static void AddColumn(TSetLayoutNode &node, const QString &caption)
    {
        node.Columns->Add()->SetAttrValue("Caption", caption);
    }

    TSettingsTestDb db;
};

} // namespace

TEST_F(UserSettingsTest, OneRowPerUserAndKeyWithItsClassCodesKeptInStep)
{
    TUserSettingsManager *m = GetUserSettingsManager();
    TSetLayoutNode node;
    node.SetAttrValue("Width", 120);
    AddColumn(node, "Сумма");
    AddColumn(node, "Дата");
    m->Save(&node, "ExpenseList");
    // Five objects are written, namely the node, two columns and the filter of each, but they
    // belong to three classes, so three codes are expected.
    QList<qint32> expected = {CodeOf(TSetLayoutNode::StaticClass()), CodeOf(TSetColumn::StaticClass()),
                              CodeOf(TSetColumnFilter::StaticClass())};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(StoredCodes(), expected) << "the top object, collection items and sub-objects, each once";

    node.SetAttrValue("Width", 200);
    m->Save(&node, "ExpenseList");
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM UserSettings"), 1) << "the second save updates the row";
    EXPECT_EQ(StoredCodes(), expected) << "no code row is duplicated";

    // Without columns there are no filters either, so two of the three codes have to go.
    node.Columns->Clear();
    m->Save(&node, "ExpenseList");
    EXPECT_EQ(StoredCodes(), QList<qint32>{CodeOf(TSetLayoutNode::StaticClass())})
        << "classes no longer written lose their rows";

    TSetLayoutNode read;
    bool found = m->TryLoad(&read, "ExpenseList");
    EXPECT_TRUE(found);
    EXPECT_EQ(read.Width, 200);
    EXPECT_EQ(read.Columns->Count(), 0);
}

TEST_F(UserSettingsTest, KeysNeverSavedLeaveTheNodeUnchanged)
{
    TSetLayoutNode node;
    node.SetAttrValue("Width", 7);
    EXPECT_FALSE(GetUserSettingsManager()->TryLoad(&node, "Nothing"));
    // Unlike TryLoad, this call gives the caller no sign that the key is missing; Width must still
    // be 7.
    GetUserSettingsManager()->Load(&node, "Nothing");
    EXPECT_EQ(node.Width, 7);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM UserSettings"), 0);
}

// The manager is made once per process; the user it serves follows every login.
TEST_F(UserSettingsTest, SettingsBelongToTheUserCurrentAtEachCall)
{
    TUserSettingsManager *m = GetUserSettingsManager();
    const struct
    {
        TId User;
        qint32 Width;
    } cases[] = {{0, 10}, {7, 20}, {8, 30}};
    for (const auto &c : cases) {
        SetSettingsUserId(c.User);
        TSetLayoutNode node;
        node.SetAttrValue("Width", c.Width);
        m->Save(&node, "Main");
    }
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM UserSettings WHERE UserId IS NULL"), 1)
        << "settings without user are kept with a Null user";
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM UserSettings"), 3);
    // Loads in another order than the saves, users 8, 0 and 7, so a manager that held on to the
    // last user or node would return a wrong width.
    for (const auto &c : {cases[2], cases[0], cases[1]}) {
        SetSettingsUserId(c.User);
        TSetLayoutNode node;
        ASSERT_TRUE(m->TryLoad(&node, "Main"));
        EXPECT_EQ(node.Width, c.Width) << "user " << c.User;
    }
}

// The kept lookup follows the default storage to another database and back.
TEST_F(UserSettingsTest, LookupsFollowTheDefaultStorage)
{
    TUserSettingsManager *m = GetUserSettingsManager();
    TSetLayoutNode node;
    node.SetAttrValue("Width", 5);
    m->Save(&node, "K");
    {
        TSettingsTestDb other; // the default storage while it lives
        TSetLayoutNode read;
        // The key exists only in the first database, so an answer kept from there would show up as
        // a find here.
        EXPECT_FALSE(m->TryLoad(&read, "K"));
        node.SetAttrValue("Width", 6);
        m->Save(&node, "K");
        EXPECT_EQ(other.Scalar("SELECT COUNT(*) FROM UserSettings"), 1);
    }
    // The inner database is gone by now, so the default storage has to be pointed back to the
    // fixture's before the next load.
    SetDefaultStorage(db.Storage);
    TSetLayoutNode read;
    ASSERT_TRUE(m->TryLoad(&read, "K"));
    // 5 comes from the first database; a 6 would mean that the second save had gone there.
    EXPECT_EQ(read.Width, 5);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM UserSettings"), 1);
}

TEST_F(UserSettingsTest, BrokenTextKeepsWhatWasReadBeforeTheFault)
{
    TSetLayoutNode node;
    node.SetAttrValue("Width", 5);
    GetUserSettingsManager()->Save(&node, "K");
    // The text breaks off inside Ratio, with a value that is no number and tags left open. Width
    // stands before the fault and is already read, so TryLoad reports a find, and the result is 9,
    // not the 5 saved earlier.
    db.Exec("UPDATE UserSettings SET Data = :D", {QStringLiteral("<Objects><Object><Width>9</Width><Ratio>zz")});
    TSetLayoutNode read;
    EXPECT_TRUE(GetUserSettingsManager()->TryLoad(&read, "K"));
    EXPECT_EQ(read.Width, 9);
}

TEST_F(UserSettingsTest, ManagerNeedsASettingsClass)
{
    EXPECT_THROW(TUserSettingsManager(nullptr), EKernel);
}

TEST_F(UserSettingsTest, RemapRewritesReferencesOfRowsThatMayHoldThem)
{
    TUserSettingsManager *m = GetUserSettingsManager();
    TSetLayoutNode a;
    // The number 5 stands in four places: here, in the list, in Other and in the column's filter.
    // All but Other refer to an account and should change.
    a.SetAttrValue("Account", 5);
    a.SetAttrValue("Accounts", "3;5");
    a.SetAttrValue("Other", 5);
    // 0.1 has no exact binary form, so it shows whether rewriting the text keeps a floating-point
    // value.
    a.SetAttrValue("Ratio", 0.1);
    AddColumn(a, "x");
    static_cast<TSetColumn *>(a.Columns->GetItem(0))->Filter->SetAttrValue("Account", 5);
    m->Save(&a, "A");
    TSetLayoutNode b;
    b.SetAttrValue("Account", 6);
    m->Save(&b, "B");
    // Row "B" holds the same node class, so its code alone does not rule it out, but its account
    // is 6. Comparing the raw text shows that it was not even written again with equal content.
    const QString before = db.Column("SELECT Data FROM UserSettings WHERE SettingsKey = 'B'").value(0).AsString();

    // The new id comes first: 5 becomes 9.
    RemapUserSettingsReferences(db.Storage, TSetAccount::StoredClass(), 9, 5);

    TSetLayoutNode ra;
    ASSERT_TRUE(m->TryLoad(&ra, "A"));
    EXPECT_EQ(ra.Account, 9);
    EXPECT_EQ(ra.Accounts, "3;9");
    EXPECT_EQ(ra.Other, 5) << "an id of another class is left alone";
    EXPECT_DOUBLE_EQ(ra.Ratio, 0.1);
    ASSERT_EQ(ra.Columns->Count(), 1);
    EXPECT_EQ(static_cast<TSetColumn *>(ra.Columns->GetItem(0))->Filter->Account, 9);
    EXPECT_EQ(db.Column("SELECT Data FROM UserSettings WHERE SettingsKey = 'B'").value(0).AsString(), before)
        << "a row without the old id is not rewritten";
}
