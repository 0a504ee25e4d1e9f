/*
 * Checks the texts that the object display cache gives for an id, first from an in-memory
 * collection set as an item's lookup, then from rows of a database table. BindItem puts an item
 * with a display template into the global registry, GetDisplayById finds it by table name, and
 * GetText fills the template. The database tests swap the default storage in SetUp and restore it
 * in TearDown.
 */
#include "../Storage/FirebirdTestDb.h"
#include "UKCoatedObject.h"
#include "UKObjectDisplayCache.h"

#include <gtest/gtest.h>

namespace {

class TCachedRow : public TCoatedObject
{
    K_COATED(TCachedRow, TCoatedObject)
public:
    qint64 Id = 0;
    QString Name;
    static void Published(TPublisher<TCachedRow> &p)
    {
        p.Field("Id", &TCachedRow::Id);
        p.Field("Name", &TCachedRow::Name);
    }
};
class TCachedRows : public TCoatedCollection
{
    K_COATED_COLLECTION(TCachedRows, TCoatedCollection, TCachedRow)
};

// Name, template and attribute are set before SetRegistry, so the item is filled in when it joins
// the registry. Callers keep the returned pointer for the whole test.
TRegistryItemPtr BindItem(const QString &table, const QString &displayTemplate)
{
    auto item = std::make_shared<TRegistryItem>();
    item->SetRepositoryName(table);
    item->ObjectName = QStringLiteral("Счет");
    item->ObjectDisplayStr = displayTemplate;
    item->Attrs().AddAttr(QStringLiteral("Name"));
    item->SetRegistry(&GetRegistry());
    return item;
}

} // namespace

TEST(ObjectDisplayCacheTest, AClassWithoutItemShowsTheIdAlone)
{
    IObjectDisplayByIdPtr display = GetObjectDisplayCache().GetDisplayById(QStringLiteral("NoSuchTable"));
    EXPECT_EQ(display->GetText(7), "#7");
}

TEST(ObjectDisplayCacheTest, LookupCollectionsServeTheirClass)
{
    TCachedRows rows;
    auto *row = rows.Add();
    row->SetAttrValue(QStringLiteral("Id"), 3);
    row->SetAttrValue(QStringLiteral("Name"), QStringLiteral("Карта"));
    TRegistryItemPtr item = BindItem(QStringLiteral("DisplayLookupAccount"), QStringLiteral("<[Name]>"));
    // The lookup gets the address of rows. Locals are destroyed in reverse order, so rows,
    // declared first, outlives this item pointer.
    item->SetRepositoryLookup(std::make_shared<TCoatedCollectionLookup>(&rows));

    IObjectDisplayByIdPtr display = GetObjectDisplayCache().GetDisplayById(QStringLiteral("displaylookupaccount"));
    EXPECT_EQ(display->GetText(3), "<Карта>");
    // No row has id 9, so the object name and the id replace the template.
    EXPECT_EQ(display->GetText(9), "Счет #9");

    // Texts once computed stay while the cache object is held, and it is shared.
    row->SetAttrValue(QStringLiteral("Name"), QStringLiteral("Кошелёк"));
    IObjectDisplayByIdPtr again = GetObjectDisplayCache().GetDisplayById(QStringLiteral("DisplayLookupAccount"));
    EXPECT_EQ(again, display);
    EXPECT_EQ(again->GetText(3), "<Карта>");

    // Released by all holders: a new request starts empty.
    display.reset();
    // Both variables hold the same object; resetting only one would keep the old text alive.
    again.reset();
    EXPECT_EQ(GetObjectDisplayCache().GetDisplayById(QStringLiteral("DisplayLookupAccount"))->GetText(3), "<Кошелёк>");

    // The temporary from the statement above is already gone, so a fresh object reads the cleared
    // template. For a row found through a lookup that gives an empty text.
    item->ObjectDisplayStr.clear();
    EXPECT_EQ(GetObjectDisplayCache().GetDisplayById(QStringLiteral("DisplayLookupAccount"))->GetText(3), "");
}

namespace {
class ObjectDisplayQueryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oldStorage = DefaultStorage();
        SetDefaultStorage(Db.Storage);
        // DisplayMoney comes first, here and in the inserts, because DisplayAccount refers to it
        // by a foreign key.
        Db.Exec(QStringLiteral("CREATE TABLE DisplayMoney (Id BIGINT NOT NULL PRIMARY KEY, Sign VARCHAR(5))"));
        Db.Exec(QStringLiteral("CREATE TABLE DisplayAccount (Id BIGINT NOT NULL PRIMARY KEY, Name VARCHAR(40), "
                               "Code VARCHAR(10), MoneyType BIGINT REFERENCES DisplayMoney (Id))"));
        Db.Exec(QStringLiteral("INSERT INTO DisplayMoney VALUES (10, 'руб')"));
        Db.Exec(QStringLiteral("INSERT INTO DisplayAccount VALUES (1, 'Наличные', 'CASH', 10)"));
        Db.Exec(QStringLiteral("INSERT INTO DisplayAccount VALUES (2, NULL, 'CARD', NULL)"));
    }
    void TearDown() override { SetDefaultStorage(m_oldStorage); }

    TTestDatabase Db;

private:
    IStoragePtr m_oldStorage;
};
} // namespace

TEST_F(ObjectDisplayQueryTest, RowsOfTheTableServeAClassWithoutLookup)
{
    TRegistryItemPtr item = BindItem(QStringLiteral("DisplayAccount"), QStringLiteral("[Name|Code] (#[Id])"));
    IObjectDisplayByIdPtr display = GetObjectDisplayCache().GetDisplayById(QStringLiteral("DisplayAccount"));
    EXPECT_EQ(display->GetText(1), "Наличные (#1)");
    EXPECT_EQ(display->GetText(2), "CARD (#2)");
    EXPECT_EQ(display->GetText(5), "Счет #5");
}

TEST_F(ObjectDisplayQueryTest, PathsThroughReferencesAreFetchedByTheQuery)
{
    TRegistryItemPtr item =
        BindItem(QStringLiteral("DisplayAccount"), QStringLiteral("[Name|Code], [MoneyType->Sign|Code]"));
    IObjectDisplayByIdPtr display = GetObjectDisplayCache().GetDisplayById(QStringLiteral("DisplayAccount"));
    EXPECT_EQ(display->GetText(1), "Наличные, руб");
    // Row 1 reaches Sign through MoneyType 10. Row 2 has neither a name nor a money type, so both
    // placeholders take the account's own Code.
    EXPECT_EQ(display->GetText(2), "CARD, CARD");
}

TEST_F(ObjectDisplayQueryTest, ATemplateWithoutFieldsShowsTheObjectName)
{
    TRegistryItemPtr item = BindItem(QStringLiteral("DisplayAccount"), QString());
    IObjectDisplayByIdPtr display = GetObjectDisplayCache().GetDisplayById(QStringLiteral("DisplayAccount"));
    // Without a lookup an empty template gives the name and id, unlike the empty text in the
    // lookup test.
    EXPECT_EQ(display->GetText(1), "Счет #1");
}
