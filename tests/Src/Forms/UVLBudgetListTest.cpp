/*
 * Tests the window that lists budgets: its filter, the way its cells are painted and its
 * registration as a pick list. The fixture saves three budgets that differ in period type and end
 * date, then builds the lookups and registers the forms. Tests open the list through the form
 * manager, change the filter or add data, and compare the rows by id. Painting is checked by
 * asking the cell delegate for its style option, which needs no pixels.
 */
#include "UVLBudgetList.h"

#include "../../editors/MdiTestHost.h"
#include "../Classes/FinanceTestEnv.h"
#include "UDBEditorFixedStates.h"
#include "UDBEditors.h"
#include "UKSysUtils.h"
#include "UVLBudget.h"
#include "UVLDM.h"
#include "UVLMoneyType.h"
#include "WindowTestSupport.h"

#include <QLabel>
#include <QToolBar>

namespace {

// Holds one budget without an end, one ending today and one already over. The first two count as
// actual and the third does not, which is what the filter test relies on.
class BudgetList : public THouseholdDbTest, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        THouseholdDbTest::SetUp();
        if (HasFatalFailure())
            return;
        // Read once, so that both end dates below are counted from the same day. A whole unit of
        // Value is one day, so Value - 1 is yesterday.
        const TDateTime today = Date();
        Open = NewBudget("Открытый", bptMonth, TDateTime());
        EndsToday = NewBudget("До сегодня", bptWeek, today);
        // A day budget keeps its end; longer ones end with their period.
        Ended = NewBudget("Прошлый", bptDay, TDateTime(today.Value - 1));
        dm = std::make_unique<TDM>();
        ShowMdiHost(1000, 500);
        RegisterProgramForms({"BudgetList", "BudgetSinglePickList"});
    }
    void TearDown() override
    {
        // Takes things down in the reverse order: the windows that show the lookups, then the
        // module that holds them, then the household under both.
        CloseAllForms();
        dm.reset();
        THouseholdDbTest::TearDown();
    }
    TId NewBudget(const QString &name, TBudgetPeriodType type, TDateTime end)
    {
        TBudget b;
        b.SetAttrValue("Name", name);
        b.SetAttrValue("MoneyType", Rub);
        b.SetAttrValue("PeriodType", qint32(type));
        // A zero date means no end: the attribute is then not touched at all, instead of being
        // saved as day zero.
        if (end.Value != 0)
            b.SetAttrValue("EndDate", end);
        b.Save();
        return b.Id();
    }
    static TIdArray RowIds(TfrmList *list)
    {
        TIdArray ids;
        // Asks HasItem for each index instead of taking a count, so the loop runs until the list
        // has no further row to give.
        for (int i = 0; list->Collection()->HasItem(i); ++i)
            ids << static_cast<TStoredObject *>(list->Collection()->GetItem(i))->Id();
        return ids;
    }

    std::unique_ptr<TDM> dm;
    TId Open = 0, EndsToday = 0, Ended = 0;
};

TEST_F(BudgetList, OnlyActualAndThePeriodTypeNarrowTheList)
{
    {
        // A filter on its own, without a window, is enough to see the SQL text. Two conditions are
        // set, so two colons are expected; a value written straight into the text would leave
        // fewer.
        TBudgetListFilter f;
        f.SetAttrValue("OnlyActual", true);
        f.SetAttrValue("PeriodType", qint32(bptWeek));
        QString condition;
        f.GetCondition(condition);
        EXPECT_EQ(condition.count(':'), 2) << "values travel as parameters: " << condition.toStdString();
    }
    TfrmBudgetList *list = nullptr;
    manager.OpenForm("BudgetList", QString(), nullptr, list);
    WindowTest::PumpEvents();
    ASSERT_TRUE(list);
    // The rows come by name, not in the order they were saved: "До сегодня", "Открытый",
    // "Прошлый".
    EXPECT_EQ(RowIds(list), (TIdArray{EndsToday, Open, Ended}));
    EXPECT_EQ(list->lblPeriodType->text(), "Тип:");
    EXPECT_EQ(list->cbOnlyActual->text(), "Только актуальные");
    EXPECT_EQ(list->edPeriodType->text(), "(Все)");
    // Goes through the check box itself, so the binding from the control to the filter is tested
    // too. The budget that ended yesterday drops out, while the one ending today stays.
    list->cbOnlyActual->click();
    WindowTest::PumpEvents();
    EXPECT_EQ(RowIds(list), (TIdArray{EndsToday, Open}));
    TBudgetListFilter *f = static_cast<TBudgetListFilter *>(list->Filter());
    // OnlyActual is still on, so the two conditions now work together and leave only the month
    // budget.
    f->SetAttrValue("PeriodType", qint32(bptMonth));
    WindowTest::PumpEvents();
    EXPECT_EQ(RowIds(list), (TIdArray{Open}));
    EXPECT_EQ(list->edPeriodType->text(), "На месяц");
    // "(Все)" drops the type's condition.
    f->SetAttrValue("PeriodType", TVariant::Null());
    WindowTest::PumpEvents();
    EXPECT_EQ(list->edPeriodType->text(), "(Все)");
    // Clearing the type brings back the week budget but not the ended one, since the check box was
    // not touched.
    EXPECT_EQ(RowIds(list), (TIdArray{EndsToday, Open}));
    Shot(list, "BudgetList.png");
    // Without the budget card its commands wait.
    for (QAction *a : {list->aAdd, list->aCopy, list->aEdit})
        EXPECT_FALSE(a->isEnabled());
}

TEST_F(BudgetList, TheMoneyTypeAndTheFlagsShowAsInOtherLists)
{
    TMoneyType rub;
    rub.LoadById(Rub);
    rub.SetAttrValue("Sign", QString("р."));
    rub.Save();
    // The module from SetUp was built before the sign was saved, so it is made anew. It is
    // released first, so that the two never exist side by side.
    dm.reset();
    dm = std::make_unique<TDM>();
    TfrmBudgetList *list = nullptr;
    manager.OpenForm("BudgetList", QString(), nullptr, list);
    WindowTest::PumpEvents();
    ASSERT_TRUE(list);
    // Reads the first row's display text. A missing column gives "?", so the comparison fails with
    // a readable value instead of going through a null pointer.
    const auto text = [list](const char *field) {
        const TGridColumn *column = FindGridColumn(list->ugItems, field);
        return column ? list->ugItems->model()->index(0, column->Section()).data().toString() : QString("?");
    };
    EXPECT_EQ(text("MoneyType"), "р.");
    auto *delegate = dynamic_cast<TBudgetListCellDelegate *>(list->ugItems->itemDelegate());
    ASSERT_TRUE(delegate);
    // The flag field must be drawn as a check mark without text. Name is the counter-example, with
    // text and no check mark, so a delegate that treated every column alike would fail.
    for (const char *field : {"IncludeTransferFee", "Name"}) {
        // A new option for each field, so that a feature set for one cell cannot carry over to the
        // next.
        QStyleOptionViewItem option;
        delegate->initStyleOption(&option, list->ugItems->model()->index(0, FindGridColumn(list->ugItems, field)->Section()));
        const bool flag = QString(field) != "Name";
        EXPECT_EQ(option.text.isEmpty(), flag) << field;
        EXPECT_EQ(bool(option.features & QStyleOptionViewItem::HasCheckIndicator), flag) << field;
    }
    Shot(list, "BudgetList-flags.png");
}

TEST_F(BudgetList, ThePeriodInDaysShowsOnlyForCustomPeriods)
{
    TBudget custom;
    custom.SetAttrValue("Name", QString("Декада"));
    custom.SetAttrValue("MoneyType", Rub);
    // The three fixture budgets have fixed period types, so this one supplies the only row where a
    // number of days should be seen.
    custom.SetAttrValue("PeriodType", qint32(bptCustom));
    custom.SetAttrValue("PeriodicityDays", 10);
    custom.SetAttrValue("AnchorDate", EncodeDate(2026, 1, 1));
    custom.Save();
    TfrmBudgetList *list = nullptr;
    manager.OpenForm("BudgetList", QString(), nullptr, list);
    WindowTest::PumpEvents();
    ASSERT_TRUE(list);
    auto *delegate = dynamic_cast<TBudgetListCellDelegate *>(list->ugItems->itemDelegate());
    ASSERT_TRUE(delegate);
    const int days = FindGridColumn(list->ugItems, "PeriodicityDays")->Section();
    QStringList shown;
    for (int row = 0; list->Collection()->HasItem(row); ++row) {
        QStyleOptionViewItem option;
        // Takes the text from the delegate, as it would be painted, because the rule under test
        // concerns what is shown and not what is stored.
        delegate->initStyleOption(&option, list->ugItems->model()->index(row, days));
        shown << list->Collection()->GetItem(row)->GetAttrValue("Name").AsString() + "=" + option.text;
    }
    // Only the custom budget shows its 10. The others end in "=" with nothing after it, so a zero
    // or a default number would fail here.
    EXPECT_EQ(shown, (QStringList{"Декада=10", "До сегодня=", "Открытый=", "Прошлый="}));
    Shot(list, "BudgetList-days.png");
}

TEST_F(BudgetList, RegisteredForPickingOneBudget)
{
    const auto *single = dynamic_cast<TListRegInfo *>(GetFormManager().FindRegInfo("BudgetSinglePickList"));
    // Null both when the id is unknown and when it is registered as something other than a list,
    // so this one check covers the two.
    ASSERT_TRUE(single);
    EXPECT_EQ(single->PickListKind, plkSingle);
    EXPECT_EQ(single->OrderBy, "Name_mir");
    EXPECT_EQ(single->CardFormId, "BudgetCard");
    EXPECT_FALSE(GetFormManager().FindRegInfo("BudgetMultiPickList"));
    EXPECT_TRUE(GetFormManager().FindRegInfo("BudgetList"));
}

} // namespace
