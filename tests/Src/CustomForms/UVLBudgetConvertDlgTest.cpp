#include "../Classes/FinanceTestEnv.h"
#include "../../editors/MdiTestHost.h"
#include "BudgetTestLines.h"
#include "QtPrinters.h"
#include "RaisedMessage.h"
#include "UKCoatedDataSet.h"
#include "UKException.h"
#include "UKStorageException.h"
#include "UDBEditorFixedStates.h"
#include "UVLBudgetConvertDlg.h"
#include "UVLMoneyTypeRate.h"
#include "UVLMoneyTypeRateGetter.h"

#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// The values 1.005 and 2.675 have no exact binary form and lie slightly below what is written, so
// scaling and rounding them naively would give 1.00 and 2.67. The negative row fixes the direction
// of halves: -1250 by 100 becomes -1300, not -1200.
TEST(BudgetConversionRules, RoundingGoesToCentsThenToTheStepHalvesAwayFromZero)
{
    struct TCase
    {
        double Value, Step, Expected;
    };
    const TCase cases[] = {
        {1250, 100, 1300},     {1249, 100, 1200},        {-1250, 100, -1300}, {1.005, 0.01, 1.01},
        {12499.99, 1000, 12000}, {12500, 1000, 13000},   {2.675, 0.01, 2.68}, {7.25, 0.1, 7.3},
        {0.004, 0.01, 0},      {1234.5678, 0.01, 1234.57},
    };
    for (const TCase &c : cases)
        EXPECT_DOUBLE_EQ(RoundBudgetAmount(c.Value, c.Step), c.Expected) << c.Value << " by " << c.Step;
    // A zero step would mean a division by zero, so it is refused with a message.
    EXPECT_EQ(RaisedMessage([] { RoundBudgetAmount(1, 0); }), "Значение округления должно быть положительным");
}

class BudgetConversionTest : public THouseholdDbTest
{
protected:
    // Today's rates hold this test's database: give them up with it.
    void TearDown() override
    {
        FreeTodayMoneyTypeRateGetter();
        THouseholdDbTest::TearDown();
    }
    std::unique_ptr<TBudget> NewBudget(const QString &name) { return NewTestBudget(name, Rub); }
    // Returns the constraint itself, so that a test can read its value again after the conversion
    // without looking it up. The type decides whether value is money that gets scaled or, as with
    // bctPart, a number that must stay.
    static TBudgetConstraint *AddConstraint(TBudget &b, TId comm, TBudgetConstraintType type, double value)
    {
        TBudgetConstraint *c = b.Constraints->AddConstraint();
        c->SetAttrValue("Target", comm);
        c->SetAttrValue("ConstraintType", qint32(type));
        c->SetAttrValue("ConstrValue", value);
        return c;
    }
};

// Lengths are compared through the average month of 30.4375 days, which is 365.25 / 12. The budget
// is monthly, so a week gives 7 / 30.4375, about 0.23, while a quarter is 3 months exactly.
TEST_F(BudgetConversionTest, TheCoefficientOfEachKind)
{
    auto b = NewBudget("Дом");
    TBudgetConversion c;
    struct TCase
    {
        TBudgetPeriodType To;
        // The length is handed over beside the conversion, and null stands for a type that needs
        // none.
        TVariant Days;
        double Expected;
    };
    const TCase cases[] = {
        {bptWeek, TVariant::Null(), 7 / 30.4375},
        {bptDay, TVariant::Null(), 1 / 30.4375},
        {bptQuarter, TVariant::Null(), 3},
        {bptYear, TVariant::Null(), 365.25 / 30.4375},
        {bptCustom, 0, 1}, // no length typed yet
        {bptCustom, 61, 61 / 30.4375},
    };
    for (const TCase &t : cases) {
        c.SetAttrValue("PeriodType", qint32(t.To));
        EXPECT_DOUBLE_EQ(BudgetConversionCoef(*b, c, bckPeriodType, t.Days), t.Expected) << int(t.To);
    }
    // With no type chosen there is nothing to compare, and the neutral factor 1 leaves the amounts
    // alone.
    c.SetAttrValue("PeriodType", TVariant::Null());
    EXPECT_EQ(BudgetConversionCoef(*b, c, bckPeriodType, TVariant::Null()), 1);

    // Money types: the own one gives 1, another today's rate, a missing rate 1.
    c.SetAttrValue("MoneyType", Rub);
    EXPECT_EQ(BudgetConversionCoef(*b, c, bckMoneyType, TVariant::Null()), 1);
    c.SetAttrValue("MoneyType", NewNamed<TMoneyType>("Евро"));
    EXPECT_EQ(BudgetConversionCoef(*b, c, bckMoneyType, TVariant::Null()), 1);
    c.SetAttrValue("MoneyType", Usd);
    // The rate says that one dollar costs 80 roubles, while the budget goes from roubles to
    // dollars, so the inverse is expected: 800 roubles become 10 dollars.
    TMoneyTypeRate r;
    r.SetAttrValue("BuyMoneyType", Usd);
    r.SetAttrValue("SellMoneyType", Rub);
    r.SetAttrValue("Rate", 80);
    // A rate set three days ago still counts as today's, as no newer one exists.
    r.SetAttrValue("RateDate", Date() - 3);
    r.Save();
    EXPECT_DOUBLE_EQ(BudgetConversionCoef(*b, c, bckMoneyType, TVariant::Null()), 1.0 / 80);
}

TEST_F(BudgetConversionTest, OnlyAmountsAreScaledAndANonCustomTypeStoresTheLengthZero)
{
    auto first = NewBudget("Дом");
    first->Save();
    // The name differs from the first budget's in case only. Both can be saved for now because
    // this one has a custom period of 14 days.
    auto b = NewBudget("ДОМ");
    b->SetAttrValue("PeriodType", qint32(bptCustom));
    b->SetAttrValue("PeriodicityDays", 14);
    b->SetAttrValue("AnchorDate", Day(2026, 1, 1));
    TBudgetConstraint *amount = AddConstraint(*b, 1, bctAmount, 1249);
    TBudgetConstraint *part = AddConstraint(*b, 2, bctPart, 30);
    TBudgetConstraint *sum = AddConstraint(*b, 3, bctSummary, 0);
    b->Save();

    TBudgetConversion c;
    c.SetAttrValue("PeriodType", qint32(bptMonth));
    c.SetAttrValue("PeriodicityDays", TVariant::Null());
    c.SetAttrValue("ConversionCoef", 2);
    c.SetAttrValue("RoundValue", 100);
    ApplyBudgetConversion(*b, c, bckPeriodType);
    // Scaling comes before rounding: 1249 * 2 = 2498, which rounds to 2500. The other order would
    // give 1200 * 2 = 2400.
    EXPECT_EQ(amount->ConstrValue, 2500);
    // A part is a share and not money, so neither the coefficient nor the rounding touches it.
    EXPECT_EQ(part->ConstrValue, 30);
    EXPECT_EQ(sum->ConstraintType, bctSummary);
    EXPECT_EQ(b->PeriodType, bptMonth);
    // The conversion carried a null length, yet the budget must end up with a value.
    EXPECT_FALSE(b->IsAttrNull("PeriodicityDays"));
    // Now the same name and period settings as the first: the unique index refuses it.
    EXPECT_THROW(b->Save(), EUniqueIndexViolation);

    c.SetAttrValue("ConversionCoef", 0.5);
    c.SetAttrValue("RoundValue", 0.01);
    c.SetAttrValue("MoneyType", Usd);
    // The conversion names dollars, but the custom kind uses the coefficient alone: 2500 * 0.5 =
    // 1250, and the budget stays in roubles. The currency is written only when the money type is
    // the chosen kind.
    ApplyBudgetConversion(*b, c, bckCustom);
    EXPECT_EQ(amount->ConstrValue, 1250);
    EXPECT_EQ(b->MoneyType, Rub);
    ApplyBudgetConversion(*b, c, bckMoneyType);
    EXPECT_EQ(b->MoneyType, Usd);
}

// The budget card as the dialog sees it.
class TBudgetConvertTestOwner : public TfrmUnique, public IBudgetConvertOwner
{
public:
    explicit TBudgetConvertTestOwner(const TFormContext &context)
        : TfrmUnique(context)
    {
        setObjectName("frmBudgetConvertTestOwner");
    }
    // The budget and the data source are borrowed from the test. A null source makes the dialog
    // build a dataset of its own; the counter shows how often the dialog reported a conversion.
    TBudget *GetConvertedBudget() override { return Budget; }
    TDataSource *GetBudgetDataSource() override { return Source; }
    void BudgetConverted() override { ++Converted; }
    TBudget *Budget = nullptr;
    TDataSource *Source = nullptr;
    int Converted = 0;
};

class BudgetConvertDlgTest : public BudgetConversionTest, public TMdiTestHost
{
protected:
    void SetUp() override
    {
        BudgetConversionTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be asked for
        // here before any form is set up.
        if (HasFatalFailure())
            return;
        ShowMdiHost(800, 600);
        RegisterProgramForms({"BudgetConvertDlg"});
        TRegInfo owner;
        owner.Id = "BudgetConvertTestOwner";
        owner.FormClass = FormClassOf<TBudgetConvertTestOwner>();
        manager.Register(owner);
    }
    void TearDown() override
    {
        // Forms go first, while the rates and the database they may use still exist.
        CloseAllForms();
        BudgetConversionTest::TearDown();
    }
};

TEST_F(BudgetConvertDlgTest, AMonthlyBudgetConvertedToWeeklyShrinksItsAmounts)
{
    auto b = NewBudget("Дом");
    // Chosen so that the result comes out round: 30437.5 * 7 / 30.4375 = 7000.
    TBudgetConstraint *amount = AddConstraint(*b, 1, bctAmount, 30437.5);
    TBudgetConstraint *part = AddConstraint(*b, 2, bctPart, 30);
    TBudgetConvertTestOwner *owner = nullptr;
    manager.OpenForm("BudgetConvertTestOwner", QString(), nullptr, owner);
    ASSERT_NE(owner, nullptr);
    // The dialog asks its owner for the budget, so this must be set before the dialog is opened.
    owner->Budget = b.get();
    TfrmBudgetConvertDlg *dlg = nullptr;
    manager.OpenForm("BudgetConvertDlg", QString(), owner, dlg);
    ASSERT_NE(dlg, nullptr);
    // A card without a dataset of its own: the dialog's own over the budget.
    EXPECT_EQ(dlg->edBudget->text(), "Дом");
    EXPECT_EQ(dlg->edBudget->DataField(), "Name");
    EXPECT_TRUE(dlg->edBudget->ReadOnly());
    EXPECT_TRUE(dlg->edBudget->isReadOnly());
    EXPECT_TRUE(dlg->rbChangePeriodType->isChecked());
    EXPECT_EQ(dlg->Conversion()->ConversionCoef, 1); // still monthly
    // Only the editor of the chosen kind is open for input; the length joins it when the type is
    // custom, and the coefficient is calculated here, not typed.
    EXPECT_TRUE(dlg->edPeriodType->isEnabled());
    EXPECT_FALSE(dlg->edMoneyType->isEnabled());
    EXPECT_FALSE(dlg->edConversionCoef->isEnabled());
    EXPECT_FALSE(dlg->edPeriodicityDays->isEnabled());
    dlg->Conversion()->SetAttrValue("PeriodType", qint32(bptWeek));
    EXPECT_DOUBLE_EQ(dlg->Conversion()->ConversionCoef, 7 / 30.4375);
    dlg->Conversion()->SetAttrValue("PeriodType", qint32(bptCustom));
    EXPECT_TRUE(dlg->edPeriodicityDays->isEnabled());
    EXPECT_EQ(dlg->Conversion()->ConversionCoef, 1); // no length yet
    dlg->Conversion()->SetAttrValue("PeriodType", qint32(bptWeek));
    // Leaving the custom type drops the length again, so no stale number goes into the conversion.
    EXPECT_TRUE(dlg->Conversion()->IsAttrNull("PeriodicityDays"));
    // "До сотен".
    dlg->RoundButtons.at(4)->setChecked(true);
    EXPECT_EQ(dlg->Conversion()->RoundValue.ToDouble(), 100);
    EXPECT_FALSE(dlg->edRoundValue->isEnabled());
    Shot(dlg, "BudgetConvertDlg.png");
    dlg->PerformOK();
    EXPECT_EQ(amount->ConstrValue, 7000);
    EXPECT_EQ(part->ConstrValue, 30);
    EXPECT_EQ(b->PeriodType, bptWeek);
    EXPECT_EQ(b->PeriodicityDays, 0);
    // The owner is told once, after a successful OK.
    EXPECT_EQ(owner->Converted, 1);
}

TEST_F(BudgetConvertDlgTest, TheNameIsTheCardsDatasetsField)
{
    auto b = NewBudget("Дом");
    // The dataset edits the budget object directly, and the dialog must share it, so that changes
    // made in the card show up without reopening.
    TCoatedObjDataSet cardData;
    cardData.SetObject(b.get());
    cardData.Open();
    TDataSource cardSource;
    cardSource.SetDataSet(&cardData);
    TBudgetConvertTestOwner *owner = nullptr;
    manager.OpenForm("BudgetConvertTestOwner", QString(), nullptr, owner);
    ASSERT_NE(owner, nullptr);
    owner->Budget = b.get();
    owner->Source = &cardSource;
    TfrmBudgetConvertDlg *dlg = nullptr;
    manager.OpenForm("BudgetConvertDlg", QString(), owner, dlg);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->dsBudget->DataSet(), &cardData);
    EXPECT_EQ(dlg->edBudget->text(), "Дом");
    // The card renames the budget while the dialog is open; a new period type recomputes the coefficient.
    cardData.Edit();
    cardData.FieldByName("Name")->SetValue(TVariant(QStringLiteral("Дача")));
    cardData.FieldByName("PeriodType")->SetValue(TVariant(qint32(bptWeek)));
    cardData.Post();
    // The dialog is read after the pending events have been handled.
    WindowTest::PumpEvents();
    EXPECT_EQ(dlg->edBudget->text(), "Дача");
    // The target is still a month while the budget is now weekly, so the factor is turned round:
    // 30.4375 / 7, about 4.35.
    EXPECT_DOUBLE_EQ(dlg->Conversion()->ConversionCoef, 30.4375 / 7);
    Shot(dlg, "BudgetConvertDlgCardData.png");
    // Closed here because the dataset and the data source are locals, already destroyed by the
    // time TearDown runs.
    CloseAllForms();
}

TEST_F(BudgetConvertDlgTest, AMissingValueIsRequiredAndNothingChanges)
{
    auto b = NewBudget("Дом");
    TBudgetConstraint *amount = AddConstraint(*b, 1, bctAmount, 100);
    TBudgetConvertTestOwner *owner = nullptr;
    manager.OpenForm("BudgetConvertTestOwner", QString(), nullptr, owner);
    owner->Budget = b.get();
    TfrmBudgetConvertDlg *dlg = nullptr;
    manager.OpenForm("BudgetConvertDlg", QString(), owner, dlg);
    ASSERT_NE(dlg, nullptr);
    dlg->rbChangeMoneyType->setChecked(true);
    EXPECT_TRUE(dlg->edMoneyType->isEnabled());
    dlg->Conversion()->SetAttrValue("MoneyType", TVariant::Null());
    // The balloon at the editor, then the silent abort.
    EXPECT_THROW(dlg->PerformOK(), EAbort);
    // The check comes before any change, so the amount is untouched and the owner hears nothing.
    EXPECT_EQ(amount->ConstrValue, 100);
    EXPECT_EQ(owner->Converted, 0);
}

} // namespace
