/*
 * Checks how a registry item supplies captions, alignments, display texts and sort order to a grid
 * and a data set. The fixture loads four things from a test database into a collection and chains
 * data set, data source and grid on top of it. The tests then apply the registry or sort, and read
 * the outcome from the collection, the grid's model or an editor.
 */
#include "CardTestClasses.h"
#include "EditorTestSupport.h"
#include "UKRegistryBinding.h"
#include "WindowTestSupport.h"
#include <QHeaderView>

using namespace WindowTest;
using namespace CardTest;

namespace {

class RegistryBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = std::make_unique<TCardTestDb>();
        const TId ivan = db->AddOwner("Иван");
        // The numbers after the name are the kind, the owner (0 for none) and the amount. The rows
        // follow neither name nor kind nor amount, so each sort below has to move something.
        db->AddThing("Гамак", 0, ivan, 5);
        db->AddThing("Ведро", 1, 0, 2);
        db->AddThing("Бочка", 2, ivan, 1);
        db->AddThing("Арбуз", 1, 0, 7);
        // Comes after the additions, so that the collection holds all four rows when the data set
        // opens on it.
        things.Reload();
        dataSet.SetCollection(&things);
        dataSet.Open();
        source.SetDataSet(&dataSet);
        grid.SetDataSource(&source);
    }
    void TearDown() override
    {
        // Taken down from the far end: the grid lets go of the source before the data set closes,
        // and the database goes last.
        grid.SetDataSource(nullptr);
        dataSet.Close();
        db.reset();
    }
    QStringList Names()
    {
        QStringList out;
        for (int i = 0; i < things.Count(); ++i)
            out << things.GetItem(i)->GetAttrValue("Name").AsString();
        return out;
    }
    // Takes the field's index for the model column, which holds while the grid has a column for
    // each field in the same order. Rows count from 0, unlike RecNo, which counts from 1.
    QString Cell(int row, const QString &field)
    {
        const int column = dataSet.FieldByName(field)->Index();
        return grid.model()->index(row, column).data().toString();
    }

    std::unique_ptr<TCardTestDb> db;
    TCardThings things;
    TCoatedColDataSet dataSet;
    TDataSource source;
    TDBGrid grid;
};

} // namespace

TEST_F(RegistryBindingTest, GridColumnsTakeCaptionsAndAlignmentsWhereStillDefault)
{
    FindGridColumn(&grid, "Name")->SetTitleCaption("Что");
    ApplyRegistryToGridColumns(&grid, db->ThingItem.get());
    struct Case
    {
        const char *field;
        const char *caption;
        Qt::Alignment alignment;
        Qt::Alignment titleAlignment;
    };
    const Case cases[] = {
        {"Name", "Что", Qt::AlignLeft, Qt::AlignLeft | Qt::AlignVCenter},      // set in code: kept
        {"Kind", "Вид", Qt::AlignLeft, Qt::AlignLeft | Qt::AlignVCenter},      // enumeration: left
        {"Owner", "Владелец", Qt::AlignLeft, Qt::AlignLeft | Qt::AlignVCenter}, // a numeric reference: left
        {"Amount", "Количество", Qt::AlignHCenter, Qt::AlignRight},            // the registry's own
        {"Id", "Id", Qt::AlignRight, Qt::AlignLeft | Qt::AlignVCenter},        // no attribute: untouched
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.field);
        const TGridColumn *col = FindGridColumn(&grid, c.field);
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(col->TitleCaption(), c.caption);
        // The mask leaves the horizontal part alone to be compared. The title's alignment is
        // compared whole, hence the AlignVCenter in the expected values.
        EXPECT_EQ(col->Alignment() & Qt::AlignHorizontal_Mask, c.alignment);
        EXPECT_EQ(col->TitleAlignment(), c.titleAlignment);
        EXPECT_EQ(grid.model()->headerData(col->Section(), Qt::Horizontal).toString(), c.caption);
    }
    // A null item changes nothing.
    FindGridColumn(&grid, "Id")->SetTitleCaption("№");
    ApplyRegistryToGridColumns(&grid, nullptr);
    EXPECT_EQ(FindGridColumn(&grid, "Id")->TitleCaption(), "№");
}

TEST_F(RegistryBindingTest, FieldsShowRegistryTextsInGridAndEditor)
{
    ApplyRegistryToDataSetFields(&dataSet, db->ThingItem.get());
    EXPECT_EQ(Cell(0, "Kind"), "Обычная");
    // Row 1 is Ведро, with kind 1 and owner 0: the number shows as its registry text, and the
    // missing owner as an empty cell.
    EXPECT_EQ(Cell(1, "Kind"), "Срочная");
    EXPECT_EQ(Cell(0, "Owner"), "Иван");
    EXPECT_EQ(Cell(1, "Owner"), "");

    TDBEditor editor;
    editor.SetDataSource(&source);
    editor.SetDataField("Kind");
    // Record 3 is Бочка, item 2 of the collection, whose kind 2 reads "Отложенная".
    dataSet.SetRecNo(3);
    EXPECT_EQ(editor.text().toStdString(), "Отложенная");

    QString text;
    GetAttrDisplayText(things.GetItem(2), "Kind", nullptr, text);
    EXPECT_EQ(text, "Отложенная");
    GetAttrDisplayText(things.GetItem(2), "Amount", nullptr, text);
    EXPECT_EQ(text, "1");
    EXPECT_EQ(GetRegistryItemOfClass(TCardThing::StoredClass()), db->ThingItem.get());
    EXPECT_EQ(GetRegistryItemOfClass(TTestDoc::StoredClass()), nullptr);
}

TEST_F(RegistryBindingTest, TwoKeySortFirstDescendingKeepsTheCurrentObject)
{
    dataSet.SetRecNo(1); // Гамак
    TCoatedObject *current = dataSet.CurrentObject();
    // The flag means ascending. Kinds run downwards, and the two rows of kind 1 then go by name
    // upwards, Арбуз before Ведро.
    const TSortFields fields{{"Kind", false}, {"Name", true}};
    SortColDataSetByFields(&dataSet, db->ThingItem.get(), fields);
    // The enumeration compares by its texts: Срочная, Отложенная, Обычная.
    EXPECT_EQ(Names(), QStringList({"Арбуз", "Ведро", "Бочка", "Гамак"}));
    EXPECT_EQ(dataSet.CurrentObject(), current);
    // Гамак moved from record 1 to record 4, and the cursor followed the object, not the position.
    EXPECT_EQ(dataSet.RecNo(), 4);

    // The event decides the fields it answers for.
    SortCollectionByFields(&things, nullptr, {{"Name", true}},
                           [](TCoatedObject *a, TCoatedObject *b, int &result, const QString &) {
                               // Returning true settles the comparison, so the Name key is never
                               // used: the amounts 1, 2, 5 and 7 decide the order.
                               result = a->GetAttrValue("Amount").AsInteger() - b->GetAttrValue("Amount").AsInteger();
                               return true;
                           });
    EXPECT_EQ(Names(), QStringList({"Бочка", "Ведро", "Гамак", "Арбуз"}));
}
