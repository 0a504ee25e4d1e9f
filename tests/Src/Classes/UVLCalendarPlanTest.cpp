/*
 * Takes income, expense and money transfer plans through the calendar: a plan and an event naming
 * it are saved, a reminder is stored for one day, and a document filled from the plan is saved
 * with an executor attached. Saving that document marks the reminder executed and writes the
 * execution record, so the executor has to be attached first; the results are then read back with
 * SQL. Other tests look at the same data through TCalendar and the text methods, where planned
 * figures stand until a document brings its own.
 */
#include "FinanceTestEnv.h"
#include "CalendarRemindTestUtils.h"
#include "TestQueries.h"
#include "UKException.h"
#include "UVLCalendarIncomeExpensePlan.h"
#include "UVLCalendarMoneyTransferPlan.h"
#include "UVLCommodity.h"
#include "UVLExpense.h"
#include "UVLExpensePlan.h"
#include "UVLIncome.h"
#include "UVLIncomePlan.h"
#include "UVLMoneyTransfer.h"
#include "UVLMoneyTransferPlan.h"
#include "UVLOrganization.h"

#include <gtest/gtest.h>

namespace {

class CalendarPlanTest : public THouseholdDbTest
{
protected:
    void SetUp() override
    {
        THouseholdDbTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // code below would go on with ids that may not have been set.
        if (HasFatalFailure())
            return;
        TMoneyType rub;
        rub.LoadById(Rub);
        // The plan and reminder texts end with this sign, as in "Зарплата (120,00 руб.)".
        rub.SetAttrValue("Sign", "руб.");
        rub.Save();
        Salary = NewNamed<TCommodity>("Зарплата");
        Bonus = NewNamed<TCommodity>("Премия");
        Shop = NewNamed<TOrganization>("Магазин");
    }

    // An id of 0 in Comm or TradePlace means none and is written as null.
    struct TPlanLine
    {
        TId Comm;
        double Total;
        TId TradePlace;
    };

    // A plan of class P in roubles (or MoneyType) on Account (0: none).
    template <class P>
    TId SavePlan(const QString &name, const QList<TPlanLine> &lines, TId account = 0, TId moneyType = -1)
    {
        P plan;
        plan.SetAttrValue("Name", name);
        // The default of -1 picks Rub, while 0 is passed on as it is.
        plan.SetAttrValue("MoneyType", moneyType < 0 ? Rub : moneyType);
        if (account)
            plan.SetAttrValue("Account", account);
        for (const TPlanLine &l : lines) {
            TCoatedObject *line = plan.Items->Add();
            line->SetAttrValue("Comm", l.Comm ? TVariant(l.Comm) : TVariant::Null());
            // With a quantity of 1 the price is also the line's total, so lines of 100 and 50 give
            // a plan total of 150.
            line->SetAttrValue("Qty", 1);
            line->SetAttrValue("Price", l.Total);
            line->SetAttrValue("TradePlace", l.TradePlace ? TVariant(l.TradePlace) : TVariant::Null());
        }
        plan.Save();
        return plan.Id();
    }

    // A once event of the subject type on Day naming the plan; answers the event id.
    static TId SaveEvent(const QString &subjectType, const QString &planAttr, TId plan, TDateTime day,
                         qint32 periodicity = ptOnce)
    {
        TCalendarEvent e;
        // The type comes before GetSubject because planAttr is an attribute of that type's
        // subject: IncomePlan for CalendarIncome, ExpensePlan for CalendarExpense.
        e.SetAttrValue("SubjectType", subjectType);
        e.SetAttrValue("Periodicity", periodicity);
        e.SetAttrValue("StartDate", day);
        e.GetSubject()->SetAttrValue(planAttr, plan);
        e.Save();
        return e.Id();
    }

    // A document of class D filled from the plan as the reminder's execution does, with its executor attached.
    template <class D, class P>
    std::unique_ptr<D> Executed(TId planId, TId remind, TDateTime day)
    {
        P plan;
        plan.LoadById(planId);
        auto document = std::make_unique<D>();
        // The processor is found from the plan's stored class, which lets one template serve all
        // three kinds of plan. The result is dereferenced at once, so P must be a class with a
        // registered plan kind.
        const TCalendarPlanProcessor *processor =
            FindCalendarPlanKind(FindPlanSubjectClass(P::StoredClass()))->Processor;
        processor->FillTarget(&plan, document.get(), day);
        // Attaching leaves the reminder as it is; the work happens when the caller saves the
        // document. Several documents can therefore be prepared for one reminder, and a conflict
        // shows only at Save.
        GetStoredObjectSaveAttacher()->Attach(document.get(),
                                              std::make_shared<TCalendarPlanRemindExecutor>(&plan, remind));
        return document;
    }

    QStringList Rows(const QString &sql, const TVariantDynArray &params = {})
    {
        return SqlRows(*Storage, sql, params);
    }
    int Count(const QString &table) { return Cell("SELECT COUNT(*) FROM " + table).AsInteger(); }
    bool IsExecuted(TId remind) { return Cell("SELECT Executed FROM CalendarRemind WHERE Id = ?", {remind}).AsInteger() != 0; }

    // The money lines of the calendar objects of one subject class on Day: "type/source/income/value/account/comm".
    static QStringList MoneyLines(const QString &kind, TDateTime day)
    {
        // Both type bits are set, so planned and actual lines come back together; passing the day
        // as both ends limits the calendar to that day.
        TCalendar cal({}, {GetCalendarClassesRegistry().FindByName(kind)}, 0xFF, (1u << cftPlan) | (1u << cftActual),
                      TVariant::Null(), TVariant::Null(), day, day);
        QStringList lines;
        for (TCalendarObject *o : cal.GetAllObjects())
            for (int i = 0; i < o->FinanceItems.Count(); ++i) {
                // As an example, "1/1/0/90/…" is an actual line (type 1) from an expense (source
                // 1), not income, of 90. Planned lines have type 0; incomes have source 0, the two
                // sides of a transfer 2 and its fee 3.
                const TCalendarFinanceItem &f = o->FinanceItems.Item(i);
                lines << QString("%1/%2/%3/%4/%5/%6")
                             .arg(f.FinanceType)
                             .arg(f.FinanceSource)
                             .arg(int(f.IsIncome))
                             .arg(f.Val)
                             .arg(f.Account)
                             .arg(f.Comm);
            }
        // The order is that of text, not of numbers: "0/0/1/100/…" comes before "0/0/1/50/…"
        // because '1' sorts before '5'. The expected lists are written in this order.
        lines.sort();
        return lines;
    }

    TId Salary = 0, Bonus = 0, Shop = 0;
};

TEST_F(CalendarPlanTest, SavingTheDocumentExecutesTheReminderAndKeepsThePlanWithEveryLine)
{
    // The second line has no trade place: the record keeps it all the same.
    const TId plan = SavePlan<TIncomePlan>("Зарплата", {{Salary, 100, Shop}, {Bonus, 50, 0}}, A);
    const TId event = SaveEvent("CalendarIncome", "IncomePlan", plan, Day(2024, 5, 10));
    const TId remind = SaveRemind(event, Day(2024, 5, 10));
    // The document is filled for the day after the reminder's date, which proves that TransferDate
    // comes from the day passed in and not from the reminder.
    auto income = Executed<TIncome, TIncomePlan>(plan, remind, Day(2024, 5, 11));
    EXPECT_EQ(income->GetAttrValue("TransferDate").AsDateTime(), Day(2024, 5, 11));
    income->Save();

    EXPECT_TRUE(IsExecuted(remind));
    EXPECT_EQ(Rows("SELECT Income FROM CalendarIncomeExecute WHERE CalendarRemind = ?", {remind}),
              QStringList{QString::number(income->Id())});
    EXPECT_EQ(Rows("SELECT e.PlanTotal, e.PlanAccount, e.PlanMoneyType FROM CalendarIncomeExecute e"),
              (QStringList{QString("150|%1|%2").arg(A).arg(Rub)}));
    // Idx counts from 1, and the missing trade place must come back as null rather than as 0.
    EXPECT_EQ(Rows("SELECT Comm, Total, TradePlace, Idx FROM CalendarIncomeExecuteItem ORDER BY Idx"),
              (QStringList{QString("%1|100|%2|1").arg(Salary).arg(Shop), QString("%1|50|<null>|2").arg(Bonus)}));
    // Saving the document again leaves the reminder's records alone.
    income->SetAttrValue("Remarks", "снова");
    income->Save();
    EXPECT_EQ(Count("CalendarIncomeExecute"), 1);
}

TEST_F(CalendarPlanTest, ASecondDocumentOfOneReminderOrAMissingReminderStoresNothing)
{
    const TId plan = SavePlan<TIncomePlan>("Зарплата", {{Salary, 100, 0}}, A);
    const TId remind = SaveRemind(SaveEvent("CalendarIncome", "IncomePlan", plan, Day(2024, 5, 10)), Day(2024, 5, 10));
    auto first = Executed<TIncome, TIncomePlan>(plan, remind, Day(2024, 5, 10));
    // Both documents are filled while the reminder is still open, so the second one learns only at
    // its own Save that the first has executed it.
    auto second = Executed<TIncome, TIncomePlan>(plan, remind, Day(2024, 5, 10));
    first->Save();
    try {
        second->Save();
        // FAIL returns from the test, so the counts below are reached only after the save was
        // refused.
        FAIL() << "the second document was saved";
    } catch (const EGUIException &e) {
        EXPECT_EQ(e.Message(),
                  "Невозможно сохранить Доход, потому что напоминание, по которому он был создан, уже выполнено");
    }
    // A count of 2 would mean that the second income stayed in its table although its reminder had
    // refused it.
    EXPECT_EQ(Count("Income"), 1);
    EXPECT_EQ(Count("CalendarIncomeExecute"), 1);

    const TId gone = SaveRemind(SaveEvent("CalendarIncome", "IncomePlan", plan, Day(2024, 6, 10)), Day(2024, 6, 10));
    auto orphan = Executed<TIncome, TIncomePlan>(plan, gone, Day(2024, 6, 10));
    // The row is removed after the executor was attached, which leaves the executor with the id of
    // a reminder that no longer exists.
    Exec("DELETE FROM CalendarRemind WHERE Id = ?", {gone});
    EXPECT_ANY_THROW(orphan->Save());
    EXPECT_EQ(Count("Income"), 1);
}

TEST_F(CalendarPlanTest, MarkingByHandUnmarkingAndDeletingTheDocument)
{
    const TId plan = SavePlan<TIncomePlan>("Зарплата", {{Salary, 100, 0}}, A);
    const TId event = SaveEvent("CalendarIncome", "IncomePlan", plan, Day(2024, 5, 1), ptDaily);
    // The last argument stores the reminder as already executed, without a document: its record
    // has a null Income but still keeps the plan's total of 100.
    const TId byHand = SaveRemind(event, Day(2024, 5, 1), true);
    EXPECT_EQ(Rows("SELECT Income, PlanTotal FROM CalendarIncomeExecute WHERE CalendarRemind = ?", {byHand}),
              QStringList{"<null>|100"});
    TCalendarRemind r;
    r.LoadById(byHand);
    // Clearing the mark has to remove the execution record together with its item lines, hence the
    // two counts of 0.
    r.SetAttrValue("Executed", false);
    r.Save();
    EXPECT_EQ(Count("CalendarIncomeExecute"), 0);
    EXPECT_EQ(Count("CalendarIncomeExecuteItem"), 0);

    const TId remind = SaveRemind(event, Day(2024, 5, 2));
    auto income = Executed<TIncome, TIncomePlan>(plan, remind, Day(2024, 5, 2));
    income->Save();
    // Without this check the test could pass on a reminder that was never executed, since the
    // deletion below is expected to leave it unexecuted.
    ASSERT_TRUE(IsExecuted(remind));
    TIncome::StoredClass()->DeleteByKey(nullptr, {income->Id()});
    EXPECT_FALSE(IsExecuted(remind));
    EXPECT_EQ(Count("CalendarIncomeExecute"), 0);
}

TEST_F(CalendarPlanTest, FillTargetChoosesTheAccount)
{
    struct TCase
    {
        const char *Name;
        TId PlanAccount, PlanMoneyType, DefaultAccount, Expected;
    };
    // The plan's account wins. Without one, the document's own account stays if the plan names no
    // money type or the same one as that account, and is cleared if they differ: a Usd plan
    // against a rouble account ends with 0.
    const QList<TCase> cases = {
        {"a dollar plan without account, a rouble default: none", 0, Usd, A, 0},
        {"neither account nor money type: the default", 0, 0, A, A},
        {"the plan's account", B, Rub, A, B},
        {"a rouble plan, a rouble default: kept", 0, Rub, A, A},
    };
    for (const TCase &c : cases) {
        TIncomePlan plan;
        plan.SetAttrValue("Name", c.Name);
        // The money type follows an account: the account first.
        plan.SetAttrValue("Account", c.PlanAccount ? TVariant(c.PlanAccount) : TVariant::Null());
        // A plan with an account takes its money type from it, so the Rub in the third case is not
        // set here.
        if (!c.PlanAccount)
            plan.SetAttrValue("MoneyType", c.PlanMoneyType ? TVariant(c.PlanMoneyType) : TVariant::Null());
        TIncome income;
        // The account set before FillTarget plays the default, which the call may keep, replace or
        // clear.
        income.SetAttrValue("Account", c.DefaultAccount);
        TCalendarIncomePlanProcessor::Instance()->FillTarget(&plan, &income, Day(2024, 5, 12));
        EXPECT_EQ(income.Account(), c.Expected) << c.Name;
    }
}

TEST_F(CalendarPlanTest, ThePlanTextIsNameTotalAndMoneyType)
{
    TIncomePlan plan;
    plan.LoadById(SavePlan<TIncomePlan>("Зарплата", {{Salary, 50000, 0}}));
    // Thousands are parted by a no-break space, so an ordinary space in the expected text would
    // fail although it looks the same.
    EXPECT_EQ(TCalendarIncomePlanProcessor::Instance()->GetPlanText(&plan),
              QString::fromUtf8("Зарплата (50\u00a0000,00 руб.)"));
}

TEST_F(CalendarPlanTest, MoneyLinesOfPlansAndOfExecutions)
{
    const TId plan = SavePlan<TIncomePlan>("Зарплата", {{Salary, 100, 0}, {Bonus, 50, 0}}, A);
    const TId event = SaveEvent("CalendarIncome", "IncomePlan", plan, Day(2024, 5, 1), ptDaily);
    const QString a = QString::number(A);
    // No reminder is stored for 3 May; the daily event alone yields the planned lines.
    EXPECT_EQ(MoneyLines("CalendarIncome", Day(2024, 5, 3)),
              (QStringList{"0/0/1/100/" + a + "/" + QString::number(Salary), "0/0/1/50/" + a + "/" + QString::number(Bonus)}));

    const TId remind = SaveRemind(event, Day(2024, 5, 4));
    auto income = Executed<TIncome, TIncomePlan>(plan, remind, Day(2024, 5, 4));
    // Item 1 is the bonus line. Its price drops from 50 to 20 in the document only, so the planned
    // line still says 50 while the actual one says 20.
    static_cast<TContentItem *>(income->Items->GetItem(1))->SetAttrValue("Price", 20);
    income->Save();
    EXPECT_EQ(MoneyLines("CalendarIncome", Day(2024, 5, 4)),
              (QStringList{"0/0/1/100/" + a + "/" + QString::number(Salary), "0/0/1/50/" + a + "/" + QString::number(Bonus),
                           "1/0/1/100/" + a + "/" + QString::number(Salary), "1/0/1/20/" + a + "/" + QString::number(Bonus)}));

    // What was paid for an expense is its lines less their discount shares.
    const TId expensePlan = SavePlan<TExpensePlan>("Продукты", {{Salary, 100, Shop}}, A);
    const TId expenseRemind =
        SaveRemind(SaveEvent("CalendarExpense", "ExpensePlan", expensePlan, Day(2024, 5, 7)), Day(2024, 5, 7));
    auto expense = Executed<TExpense, TExpensePlan>(expensePlan, expenseRemind, Day(2024, 5, 7));
    expense->SetAttrValue("DiscPercent", 10);
    expense->Save();
    // The discount of 10 percent on 100 is 10, leaving 90; the calendar's actual line must agree
    // with this sum, while the planned line keeps the full 100.
    EXPECT_EQ(Cell("SELECT SUM(Total - COALESCE(Disc, 0)) FROM ExpenseItem").AsDouble(), 90);
    EXPECT_EQ(MoneyLines("CalendarExpense", Day(2024, 5, 7)),
              (QStringList{"0/1/0/100/" + a + "/" + QString::number(Salary), "1/1/0/90/" + a + "/" + QString::number(Salary)}));
}

TEST_F(CalendarPlanTest, ATransferPlanGivesBothSidesAndTheDifference)
{
    const TId fee = NewNamed<TCommodity>("Комиссия");
    TMoneyTransferPlan plan;
    plan.SetAttrValue("Name", "На карту");
    plan.SetAttrValue("Source", A);
    plan.SetAttrValue("Dest", B);
    plan.SetAttrValue("CalcField", 0);
    plan.SetAttrValue("Amount", 1000);
    plan.SetAttrValue("DestAmount", 990);
    plan.SetAttrValue("FeeComm", fee);
    plan.Save();
    SaveEvent("CalendarMoneyTransfer", "MoneyTransferPlan", plan.Id(), Day(2024, 5, 8));
    const QStringList lines = MoneyLines("CalendarMoneyTransfer", Day(2024, 5, 8));
    QStringList seen;
    // Fields 1 to 4 leave out the type and the commodity: "0/2/0/1000/…" is reduced to source,
    // direction, amount and account, "2/0/1000/…".
    for (const QString &l : lines)
        seen << l.section('/', 1, 4);
    seen.sort();
    // The source side loses 1000 and the destination gains 990; the difference of 10 is a separate
    // outgoing line on the source account.
    EXPECT_EQ(seen, (QStringList{"2/0/1000/" + QString::number(A), "2/1/990/" + QString::number(B),
                                 "3/0/10/" + QString::number(A)}));
    EXPECT_TRUE(lines.contains(QString("0/3/0/10/%1/%2").arg(A).arg(fee))) << lines.join(' ').toStdString();
}

TEST_F(CalendarPlanTest, ATransferPlanWhoseAccountsNowDifferIsNotExecuted)
{
    TMoneyTransferPlan plan;
    plan.SetAttrValue("Name", "На карту");
    plan.SetAttrValue("Source", A);
    plan.SetAttrValue("Dest", B);
    plan.SetAttrValue("CalcField", 0);
    plan.SetAttrValue("Amount", 1000);
    plan.SetAttrValue("DestAmount", 1000);
    plan.Save();
    const TId remind =
        SaveRemind(SaveEvent("CalendarMoneyTransfer", "MoneyTransferPlan", plan.Id(), Day(2024, 5, 8)), Day(2024, 5, 8));
    // The account is changed straight in the table after the plan was saved, so the stored plan
    // now joins accounts of different money types.
    Exec("UPDATE Account SET MoneyType = ? WHERE Id = ?", {Usd, B});
    // Filling still succeeds and copies the date and the destination; it is Save that refuses, and
    // it must leave the reminder open with neither a transfer nor an execution record behind.
    auto transfer = Executed<TMoneyTransfer, TMoneyTransferPlan>(plan.Id(), remind, Day(2024, 5, 8));
    EXPECT_EQ(transfer->TransferDate, Day(2024, 5, 8));
    EXPECT_EQ(transfer->Dest, B);
    EXPECT_ANY_THROW(transfer->Save());
    EXPECT_FALSE(IsExecuted(remind));
    EXPECT_EQ(Count("MoneyTransfer"), 0);
    EXPECT_EQ(Count("CalendarMoneyTransferExecute"), 0);
}

TEST_F(CalendarPlanTest, EventAndReminderTextsShowTheFiguresAsTheirAttributesDisplayThem)
{
    const QString nbsp = QString(QChar(0x00A0));
    const TId plan = SavePlan<TIncomePlan>("Зарплата", {{Salary, 50000, 0}}, A);
    const TId event = SaveEvent("CalendarIncome", "IncomePlan", plan, Day(2024, 5, 1), ptDaily);
    const TId byHand = SaveRemind(event, Day(2024, 5, 1), true);
    const TId remind = SaveRemind(event, Day(2024, 5, 2));
    auto income = Executed<TIncome, TIncomePlan>(plan, remind, Day(2024, 5, 2));
    // The income's price differs from the plan's 50000, so the text shows which of the two it was
    // made from.
    static_cast<TContentItem *>(income->Items->GetItem(0))->SetAttrValue("Price", 120);
    income->Save();
    // The reminder is loaded afresh by id, so the text reflects what was stored and not an object
    // left over from saving.
    const auto remindText = [](TId id) {
        TCalendarRemind r;
        r.LoadById(id);
        return r.ExecutedSubjectName();
    };
    // Marked by hand: the planned figures; with an income: its own.
    EXPECT_EQ(remindText(byHand), "Зарплата (50" + nbsp + "000,00 руб.)");
    EXPECT_EQ(remindText(remind), "Зарплата (120,00 руб.)");
    TCalendarEvent e;
    e.LoadById(event);
    EXPECT_EQ(e.SubjectName(), "Зарплата (50" + nbsp + "000,00 руб.)");
    // The calendar shows the same texts.
    TCalendar cal({}, {GetCalendarClassesRegistry().FindByName("CalendarIncome")}, 0xFF, 0, TVariant::Null(),
                  TVariant::Null(), Day(2024, 5, 1), Day(2024, 5, 3));
    QStringList names;
    for (TCalendarObject *o : cal.GetAllObjects())
        names << o->Name;
    // The names are not sorted, so the order of days is checked too: 1 May was marked by hand and
    // shows the plan's figure, 2 May shows the income's 120, and 3 May has no reminder and shows
    // the plan's again.
    EXPECT_EQ(names, (QStringList{"Зарплата (50" + nbsp + "000,00 руб.)", "Зарплата (120,00 руб.)",
                                  "Зарплата (50" + nbsp + "000,00 руб.)"}));
}

} // namespace
