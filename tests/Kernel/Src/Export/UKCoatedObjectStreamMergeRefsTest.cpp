/*
 * Checks that merging one stored record into another also updates the ids kept inside streamed
 * objects. An object is turned into XML text, Copy sends that text through MergeRefsInStream into
 * a second text, and the result is read back or searched for the expected values. The root class
 * tells the merge which attributes are references, and the stored class tells which of those it
 * may touch. The last test covers the search that decides whether a class can hold such references
 * at all.
 */
#include "../UserSettings/SettingsTestClasses.h"
#include "UKCoatedObjectStreamMergeRefs.h"
#include "UKObjectAsString.h"
#include "UKXmlCoatedObjectStreamer.h"

#include <gtest/gtest.h>

namespace {

// A node that refers to accounts only through a collection item's sub-object.
class TMergeDeepNode : public TCoatedObject
{
    K_COATED(TMergeDeepNode, TCoatedObject)
public:
    std::unique_ptr<TSetColumns> Columns = std::make_unique<TSetColumns>(this);
    static void Published(TPublisher<TMergeDeepNode> &p) { p.Field("Columns", &TMergeDeepNode::Columns); }
};

struct TCopy
{
    QString Text;
    bool Changed = false;
};

// The new id comes first and the old id second. The writer fills out.Text through a pointer, so
// Finish has to run before out is returned.
TCopy Copy(const QString &source, const TCoatedClass *root, TId newId, TId oldId,
           const TStoredRecordClass *stored = TSetAccount::StoredClass())
{
    TCopy out;
    auto xml = std::make_shared<TXmlCoatedObjectWriteAssistant>(&out.Text);
    out.Changed = MergeRefsInStream(std::make_shared<TXmlCoatedObjectReadAssistant>(source), xml, root, newId,
                                    oldId, stored);
    xml->Finish();
    return out;
}

} // namespace

TEST(CoatedObjectStreamMergeRefs, IdAndIdListValuesFollowTheMerge)
{
    const struct
    {
        TId Account;
        QString Accounts;
        TId NewId;
        TId OldId;
        TId ExpectedAccount;
        QString ExpectedAccounts;
        bool Changed;
    } cases[] = {
        {7, "3;7", 9, 7, 9, "3;9", true},    // the old id's place takes the new id
        {7, "3;7", 3, 7, 3, "3", true},      // the new id already listed: the old one goes
        {4, "3;8", 9, 7, 4, "3;8", false},   // other ids stay
        {0, "", 9, 7, 0, "", false},         // Null values stay Null
    };
    for (const auto &c : cases) {
        TSetLayoutNode node;
        node.SetAttrValue("Account", c.Account);
        node.SetAttrValue("Accounts", c.Accounts);
        // Other gets the same number as the old id but refers to a different class, which shows
        // that the class decides and not the number alone.
        node.SetAttrValue("Other", c.OldId);
        const TCopy copy = Copy(ObjectToXmlText(&node), TSetLayoutNode::CoatedClass(), c.NewId, c.OldId);
        EXPECT_EQ(copy.Changed, c.Changed) << c.Accounts.toStdString();
        TSetLayoutNode read;
        XmlTextToObject(copy.Text, &read);
        EXPECT_EQ(read.Account, c.ExpectedAccount);
        EXPECT_EQ(read.Accounts, c.ExpectedAccounts);
        EXPECT_EQ(read.Other, c.OldId) << "an id of another class never changes";
        // An Account of 0 counts as Null, so the fourth case must read back as Null and not as a
        // stored 0.
        EXPECT_EQ(read.IsAttrNull("Account"), c.ExpectedAccount == 0);
    }
}

TEST(CoatedObjectStreamMergeRefs, CopyKeepsValueFormsAndNeedsTheRootClass)
{
    TSetLayoutNode node;
    node.SetAttrValue("Account", 7);
    node.SetAttrValue("Ratio", 0.1);
    const QString source = ObjectToXmlText(&node);

    const TCopy merged = Copy(source, TSetLayoutNode::CoatedClass(), 9, 7);
    EXPECT_TRUE(merged.Changed);
    // The ratio is compared in its hexadecimal form, so a copy that rewrote it as decimal text
    // would be noticed.
    EXPECT_TRUE(merged.Text.contains(QStringLiteral("<Ratio>%1</Ratio>").arg(DoubleToExtendedHex(0.1))))
        << merged.Text.toStdString();
    EXPECT_TRUE(merged.Text.contains(QStringLiteral("<Account>9</Account>")));

    // A null root class is not an error: the copy is still written, with the old id 7 left in it.
    const TCopy blind = Copy(source, nullptr, 9, 7);
    EXPECT_FALSE(blind.Changed) << "without the root class no attribute is known";
    EXPECT_TRUE(blind.Text.contains(QStringLiteral("<Account>7</Account>")));
}

TEST(CoatedObjectStreamMergeRefs, ReferencesInsideCollectionItemsAreReplaced)
{
    TMergeDeepNode node;
    // Two items with the ids 7 and 8 show that only the matching one changes: 7 becomes 9 and 8
    // stays.
    for (TId id : {7, 8}) {
        auto *col = static_cast<TSetColumn *>(node.Columns->Add());
        col->Filter->SetAttrValue("Account", id);
    }
    const TCopy copy = Copy(ObjectToXmlText(&node), TMergeDeepNode::CoatedClass(), 9, 7);
    EXPECT_TRUE(copy.Changed);
    TMergeDeepNode read;
    XmlTextToObject(copy.Text, &read);
    ASSERT_EQ(read.Columns->Count(), 2);
    EXPECT_EQ(static_cast<TSetColumn *>(read.Columns->GetItem(0))->Filter->Account, 9);
    EXPECT_EQ(static_cast<TSetColumn *>(read.Columns->GetItem(1))->Filter->Account, 8);
}

TEST(CoatedObjectStreamMergeRefs, RefSearchFollowsCollectionsAndObjectsWithoutLooping)
{
    TCoatedObjectRefSearch search(TSetAccount::StoredClass());
    EXPECT_TRUE(search.HasRefs(TMergeDeepNode::CoatedClass())) << "through an item's sub-object";
    EXPECT_TRUE(search.HasRefs(TSetLayoutNode::CoatedClass()));
    EXPECT_FALSE(search.HasRefs(TSetFolder::CoatedClass())) << "a class holding itself ends";
    EXPECT_FALSE(search.HasRefs(nullptr));

    TCoatedObjectRefSearch other(TSetOther::StoredClass());
    // The answer depends on the stored class searched for: the layout node reaches both
    // TSetAccount and TSetOther, the deep node only the first of these two.
    EXPECT_TRUE(other.HasRefs(TSetLayoutNode::CoatedClass()));
    EXPECT_FALSE(other.HasRefs(TMergeDeepNode::CoatedClass()));
    EXPECT_TRUE(TCoatedObjectRefSearch(TStoredObject::StoredClass()).HasRefs(TMergeDeepNode::CoatedClass()))
        << "a target class inheriting the stored class counts";
}
