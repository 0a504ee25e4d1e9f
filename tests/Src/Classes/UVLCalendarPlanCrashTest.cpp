// A daily expense plan executed from its reminders by a process that is
// killed at seeded moments: the expense made from a reminder is there iff
// the reminder is marked executed and its execution record, with the plan's
// copy, names that expense; the account follows the expenses that are there.

#include "CalendarRemindTestUtils.h"
#include "SaveCrashTestEnv.h"
#include "UKStoredObjectSaveAttachment.h"
#include "UVLCalendarIncomeExpensePlan.h"
#include "UVLCommodity.h"
#include "UVLExpense.h"
#include "UVLExpensePlan.h"
#include "UVLOrganization.h"

namespace UVLCalendarPlanCrashTest {

// The reminder of day N is dated N days after this day, which tells its number in the database.
const TDateTime FirstDay = EncodeDate(2020, 1, 1);

// The ids the parent hands over, in this order.
struct THousehold
{
    TId Rub = 0, Account = 0, Shop = 0, Plan = 0, Event = 0;
    TId Comms[3] = {};
};

struct TPlanLine
{
    int Comm;
    double Qty, Price;
};
// The plan's lines; 2 × 145.50 + 3 × 89.90 + 1 × 1 249.00 = 1 809.70.
const TPlanLine PlanLines[] = {{0, 2, 145.50}, {1, 3, 89.90}, {2, 1, 1249.00}};
const double PlanTotal = 1809.70;

// "Comm|TradePlace|Qty|Price" of each plan line, as a document made from it and its execution record keep them.
QStringList PlanLineRows(const THousehold &h)
{
    QStringList rows;
    for (const TPlanLine &l : PlanLines)
        rows << QStringLiteral("%1|%2|%3|%4").arg(h.Comms[l.Comm]).arg(h.Shop).arg(l.Qty).arg(l.Price);
    return rows;
}

// The child: executes the plan's reminder of one day after another until
// killed, as the reminder card does: the reminder the calendar showed is
// saved, a new expense is filled from the plan with the executor attached,
// and the expense is saved.
TEST(PlanExecutionCrashChild, DISABLED_ExecuteTheDailyPlanUntilKilled)
{
    if (CrashChildFolder().isEmpty())
        GTEST_SKIP() << "started by PlanExecutionCrash tests only";
    const TCrashChildDatabase db;
    const QList<TId> ids = db.Ids();
    ASSERT_EQ(ids.size(), 2);
    const TId planId = ids[0], event = ids[1];
    int n = int(db.Number(
        QStringLiteral("SELECT MAX(DATEDIFF(DAY FROM DATE '2020-01-01' TO GeneratedDate)) FROM CalendarRemind")));
    const TCalendarPlanProcessor *processor = TCalendarExpensePlanProcessor::Instance();
    CrashChildReady();
    for (bool first = true;; first = false) {
        ++n;
        const TDateTime day = FirstDay + double(n);
        const TId remind = SaveRemind(event, day);
        TExpensePlan plan;
        plan.LoadById(planId);
        TExpense document;
        processor->FillTarget(&plan, &document, day);
        GetStoredObjectSaveAttacher()->Attach(&document, std::make_shared<TCalendarPlanRemindExecutor>(&plan, remind));
        JournalledSave(db.Journal(), n, [&] {
            document.Save();
            return QString::number(document.Id());
        });
        if (first)
            CrashChildSays("saved");
    }
}

class PlanExecutionCrash : public TSaveCrashTest
{
protected:
    void SetUp() override
    {
        TSaveCrashTest::SetUp();
        if (HasFatalFailure())
            return;
        H.Rub = NewNamed<TMoneyType>("Российский рубль");
        H.Account = NewAccount("Зарплатная карта Сбербанка", H.Rub);
        H.Shop = NewNamed<TOrganization>("Гипермаркет Ашан на Ленинском");
        H.Comms[0] = NewNamed<TCommodity>("Хлеб бородинский нарезной");
        H.Comms[1] = NewNamed<TCommodity>("Молоко Простоквашино 3,2%");
        H.Comms[2] = NewNamed<TCommodity>("Сыр Российский весовой");
        TExpensePlan plan;
        plan.SetAttrValue("Name", "Продукты на неделю в Ашане");
        plan.SetAttrValue("MoneyType", H.Rub);
        plan.SetAttrValue("Account", H.Account);
        for (const TPlanLine &l : PlanLines) {
            TCoatedObject *line = plan.Items->Add();
            line->SetAttrValue("Comm", H.Comms[l.Comm]);
            line->SetAttrValue("Qty", l.Qty);
            line->SetAttrValue("Price", l.Price);
            line->SetAttrValue("TradePlace", H.Shop);
        }
        plan.Save();
        H.Plan = plan.Id();
        TCalendarEvent e;
        e.SetAttrValue("SubjectType", TCalendarExpense::GetTableName());
        e.SetAttrValue("Periodicity", qint32(ptDaily));
        e.SetAttrValue("StartDate", FirstDay);
        e.GetSubject()->SetAttrValue("ExpensePlan", H.Plan);
        e.Save();
        H.Event = e.Id();
        HandOver({H.Plan, H.Event});
    }

    // Each reminder either executed, with its expense and execution record
    // whole, or not, with neither; nothing outside a reminder.
    void Check(const TCrashJournal &journal) override
    {
        const QStringList lines = PlanLineRows(H);
        QSet<int> executedDays;
        const QStringList reminds = Rows(
            "SELECT DATEDIFF(DAY FROM DATE '2020-01-01' TO GeneratedDate), Id, Executed FROM CalendarRemind ORDER BY 1");
        for (const QString &row : reminds) {
            const QStringList cells = row.split(u'|');
            const int n = cells[0].toInt();
            SCOPED_TRACE(QStringLiteral("reminder %1").arg(n).toStdString());
            const QStringList documents = Rows(
                "SELECT Id, Account, Total FROM Expense WHERE DATEDIFF(DAY FROM DATE '2020-01-01' TO TransferDate) = ?",
                {n});
            const QStringList executions = Rows("SELECT Id, Expense, PlanAccount, PlanMoneyType, PlanTotal "
                                                "FROM CalendarExpenseExecute WHERE CalendarRemind = ?",
                                                {cells[1].toLongLong()});
            if (cells[2] != QLatin1String("1")) {
                EXPECT_EQ(documents, QStringList()) << "an expense of a reminder not executed";
                EXPECT_EQ(executions, QStringList()) << "an execution of a reminder not executed";
                EXPECT_FALSE(journal.Done.contains(n)) << "reported executed";
                continue;
            }
            executedDays.insert(n);
            EXPECT_TRUE(journal.MayHave(n)) << "never executed";
            ASSERT_EQ(documents.size(), 1) << "an executed reminder without its expense";
            ASSERT_EQ(executions.size(), 1) << "an executed reminder without its execution record";
            const QString document = documents[0].section(u'|', 0, 0);
            if (journal.Done.contains(n)) {
                EXPECT_EQ(document, journal.Done[n].value(0));
            }
            EXPECT_EQ(documents[0], QStringLiteral("%1|%2|%3").arg(document).arg(H.Account).arg(PlanTotal));
            const QString execution = executions[0].section(u'|', 0, 0);
            EXPECT_EQ(executions[0],
                      QStringLiteral("%1|%2|%3|%4|%5").arg(execution, document).arg(H.Account).arg(H.Rub).arg(PlanTotal));
            EXPECT_EQ(Rows("SELECT Comm, TradePlace, Qty, Price FROM ExpenseItem WHERE Expense = ? ORDER BY Idx",
                           {document.toLongLong()}),
                      lines);
            EXPECT_EQ(Rows("SELECT Comm, TradePlace, Qty, Price FROM CalendarExpenseExecuteItem "
                           "WHERE ExpenseExecute = ? ORDER BY Idx",
                           {execution.toLongLong()}),
                      lines);
        }
        const QStringList executed{QString::number(executedDays.size())};
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM Expense"), executed) << "expenses without an executed reminder";
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM CalendarExpenseExecute"), executed)
            << "execution records without an executed reminder";
        for (auto it = journal.Done.cbegin(); it != journal.Done.cend(); ++it)
            EXPECT_TRUE(executedDays.contains(it.key())) << "reminder " << it.key() << " was reported executed";
        EXPECT_NEAR(Balance(H.Account), -PlanTotal * executedDays.size(), 0.005);
    }

    THousehold H;
};

TEST_F(PlanExecutionCrash, AKilledExecutionLeavesTheExpenseAndTheExecutedReminderTogetherOrNeither)
{
    KillAndCheck(QStringLiteral("PlanExecutionCrashChild.DISABLED_ExecuteTheDailyPlanUntilKilled"), 20260413);
}

} // namespace UVLCalendarPlanCrashTest
