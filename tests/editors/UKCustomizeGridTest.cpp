/*
 * Runs the column chooser over a grid bound to a small collection and compares which columns are
 * visible after cancelling and after accepting. The fixture chains collection, dataset, data
 * source and grid, then hides one column so that the dialog starts with a mix of checked and
 * unchecked items. The answer to the dialog is queued as a callback before the dialog is opened,
 * and the grid is examined once the call returns.
 */
#include "CardTestClasses.h"
#include "UKCustomizeGrid.h"
#include "UKRegistryBinding.h"
#include "WindowTestSupport.h"
#include <QListWidget>
#include <QTemporaryDir>

using namespace WindowTest;
using namespace CardTest;

namespace {

class CustomizeGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        db = std::make_unique<TCardTestDb>();
        // The row has to exist before Reload, which fills the collection the grid reads.
        db->AddThing("Стол");
        things.Reload();
        dataSet.SetCollection(&things);
        dataSet.Open();
        source.SetDataSet(&dataSet);
        grid.SetDataSource(&source);
        ApplyRegistryToGridColumns(&grid, db->ThingItem.get());
        FindGridColumn(&grid, "Amount")->SetVisible(false);
    }
    void TearDown() override
    {
        // The grid lets go of its source before the dataset closes, and the database goes last.
        grid.SetDataSource(nullptr);
        dataSet.Close();
        db.reset();
    }
    std::unique_ptr<TCardTestDb> db;
    TCardThings things;
    TCoatedColDataSet dataSet;
    TDataSource source;
    TDBGrid grid;
};

QStringList Items(const QListWidget *list, bool checkedOnly = false)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        if (!checkedOnly || list->item(i)->checkState() == Qt::Checked)
            out << list->item(i)->text();
    return out;
}

} // namespace

TEST_F(CustomizeGridTest, ListsColumnsByCaptionAndOKAppliesTheChecks)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *button;
        bool amountVisible, kindVisible;
    };
    // Cancel has to come first: it leaves "Amount" hidden and "Kind" visible, which is the state
    // the OK case also expects to find when its dialog opens.
    const Case cases[] = {{"Отмена", false, true}, {"OK", true, false}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.button);
        TDialogAnswerer answerer;
        answerer.Then([&](QWidget *dialog) {
            auto *list = RequireWidget<QListWidget>(dialog, "clbColumns");
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Выберите столбцы");
            EXPECT_EQ(Items(list), QStringList({"Id", "Вид", "Владелец", "Количество", "Наименование"}));
            EXPECT_EQ(Items(list, true), QStringList({"Id", "Вид", "Владелец", "Наименование"}));
            EXPECT_TRUE(GrabToPng(dialog, ShotPath("CustomizeGrid.png", dir.path())));
            // Rows follow the sorted captions, so 1 is "Вид" (Kind) and 3 is "Количество"
            // (Amount). One edit hides a shown column and the other shows a hidden one, which
            // tests both directions.
            list->item(1)->setCheckState(Qt::Unchecked);
            list->item(3)->setCheckState(Qt::Checked);
            Click(FindButton(dialog, c.button));
        });
        ShowCustomizeGridDialog(&grid, {"ObjVersion", "name"});
        EXPECT_TRUE(answerer.AllAnswered());
        EXPECT_EQ(FindGridColumn(&grid, "Amount")->Visible(), c.amountVisible);
        EXPECT_EQ(FindGridColumn(&grid, "Kind")->Visible(), c.kindVisible);
        EXPECT_TRUE(FindGridColumn(&grid, "ObjVersion")->Visible());
    }
}
