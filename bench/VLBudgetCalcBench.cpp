// A monthly budget in roubles over the rouble accounts of the household of
// 100,000 documents (VLHouseholdGenerator.h), with 200 commodity lines under
// eight budget groups: for each month of 2020 the data manager takes the
// period, both calculators are re-rooted and every line's planned value,
// calendar sums and fact are read. Against one hand-written grouped SQL per
// month through the raw Firebird interface over the sources the budget's
// Include flags select (item lines of incomes and expenses, by their own
// dated index; the household's transfers carry no fee, its exchanges none
// either, and it has no credits), rolled up into the same lines. Facts must agree to the cent before timing.
// Aim: at most 2 times. Also times the year's consolidated report.
#include "../tests/support/BudgetTestLines.h"
#include "BenchCheck.h"
#include "BenchRatioReporter.h"
#include "UVLBudgetCalculator.h"
#include "UVLBudgetConsolidatedReport.h"
#include "UVLDM.h"
#include "VLBenchDatabase.h"
#include "FirebirdForcedWrites.h"
#include "VLHouseholdGenerator.h"
#include "VLIncomeExpenseSums.h"

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int VLBudgetCalcBenchDocuments = 100000;
constexpr int VLBudgetCalcBenchYear = 2020;

struct TVLBudgetCalcBenchState
{
    // Main opens this after the household has been written, and deletes it before the database
    // folder goes.
    TRawAttachment *Raw = nullptr;
    std::unique_ptr<TBudget> Budget;
    // Root is given a plain pointer to Budget, so main drops Root and Lines before it frees
    // Budget.
    TTestBudgetLinePtr Root;
    // Commodity lines by node, in line order.
    QList<QList<TTestBudgetLinePtr>> Lines;
    // Both sides use this one list: the budget takes it as its Accounts attribute, the SQL as its
    // IN list.
    TIdArray Accounts;
};
// Benchmark functions receive only their own state argument, so the shared data is reached through
// this pointer. Main sets it before anything reads it.
TVLBudgetCalcBenchState *VLBudgetCalcBench = nullptr;

TDateTime VLBudgetCalcBenchMonth(int month)
{
    return EncodeDate(VLBudgetCalcBenchYear, month, 1);
}

// Every line's fact of each month (line order: root, then each node and its commodities), and a check sum.
using TVLBudgetCalcBenchFacts = QList<QList<double>>;

// Loaders, manager and calculators are built anew in each call, so a timed pass begins with new
// ones, while the twelve months within a pass share them. The check sum is reset here, so it holds
// the figures of one pass however often the function is called.
TVLBudgetCalcBenchFacts VLBudgetCalcBenchOurs(double &check)
{
    TVLBudgetCalcBenchState &s = *VLBudgetCalcBench;
    TBudgetFactDataLoader factLoader;
    TBudgetCalendarDataLoader calendarLoader;
    TBudgetCalcData *facts = TBudgetCalcData::Create(&factLoader);
    TBudgetCalcData *calendar = TBudgetCalcData::Create(&calendarLoader);
    // This reads through the same loader as the calendar data, which is why the manager is given
    // two loaders for three data sets.
    TBudgetCalcData *today = TBudgetCalendarTodayData::Create(&calendarLoader);
    TBudgetCalcDataManager manager;
    manager.AddLoader(&factLoader);
    manager.AddLoader(&calendarLoader);
    TBudgetConstraintCalculator plans(calendar, today, false);
    TBudgetFactCalculator factCalc(facts, false);
    TVLBudgetCalcBenchFacts result;
    check = 0;
    for (int m = 1; m <= 12; ++m) {
        // The last day is the first of the next month less one day: for month 2 that is 1 March
        // minus 1, 29 February 2020, and for month 12 it is 31 December. The period is set before
        // the calculators get their root, and values are read only after both.
        manager.SetPeriod(s.Budget.get(), VLBudgetCalcBenchMonth(m), IncMonth(VLBudgetCalcBenchMonth(m), 1) - 1);
        plans.SetRoot(s.Root);
        factCalc.SetRoot(s.Root);
        QList<double> month{factCalc.GetFactValue(s.Root)};
        check += plans.GetPlannedValue(s.Root) + plans.GetCalendarSum(s.Root) + plans.GetCalendarTodaySum(s.Root);
        for (int n = 0; n < s.Lines.size(); ++n) {
            // Child n of the root belongs to Lines[n] because main adds to both together.
            const IBudgetLineSourcePtr node = s.Root->Children.at(n);
            month << factCalc.GetFactValue(node);
            check += plans.GetPlannedValue(node) + plans.GetCalendarSum(node);
            for (const TTestBudgetLinePtr &line : s.Lines.at(n)) {
                month << factCalc.GetFactValue(line);
                check += plans.GetPlannedValue(line) + plans.GetCalendarSum(line) + plans.GetCalendarTodaySum(line);
            }
        }
        // This figure goes into the check sum alone; the SQL facts have no counterpart for it.
        check += factCalc.GetUnplannedSum();
        result << month;
    }
    return result;
}

// Both ends of BETWEEN count, so month 2 gives '2020-02-01' AND '2020-02-29'. UNION ALL matters: a
// plain UNION would merge two items with the same commodity and total into one and lose money from
// the sum.
QByteArray VLBudgetCalcBenchSQL(int month)
{
    const QString period = QStringLiteral("BETWEEN '%1' AND '%2'")
                               .arg(FormatDateTime(u"yyyy-mm-dd", VLBudgetCalcBenchMonth(month)),
                                    FormatDateTime(u"yyyy-mm-dd", IncMonth(VLBudgetCalcBenchMonth(month), 1) - 1));
    const QString accounts = IdsToCommaText(VLBudgetCalcBench->Accounts);
    // (month, commodity, money type, income, expense), as the report comparison reads it.
    return QStringLiteral("SELECT 0, Comm, 0, SUM(Inc), SUM(Exp) FROM ("
                          "SELECT ii.Comm, ii.Total AS Inc, 0 AS Exp FROM IncomeItem ii JOIN Income i ON i.Id = ii.Income "
                          "WHERE ii.TransferDate %2 AND i.Account IN (%1) "
                          "UNION ALL SELECT ei.Comm, 0, ei.Total FROM ExpenseItem ei JOIN Expense e ON e.Id = ei.Expense "
                          "WHERE ei.TransferDate %2 AND e.Account IN (%1)) GROUP BY Comm")
        .arg(accounts, period)
        .toUtf8();
}

TVLBudgetCalcBenchFacts VLBudgetCalcBenchRaw(const QList<QByteArray> &sql)
{
    TVLBudgetCalcBenchState &s = *VLBudgetCalcBench;
    TVLBudgetCalcBenchFacts result;
    for (const QByteArray &q : sql) {
        const TVLIncomeExpenseSums sums = VLIncomeExpenseRawSums(*s.Raw, q);
        // The braces make a list of one zero, the root's slot, not an empty list.
        QList<double> month{0};
        for (int n = 0; n < s.Lines.size(); ++n) {
            // The group's slot is kept as an index, not a reference, because appending the lines
            // may move the list's storage. Lines of 3.00 and 4.50 bring the slot to 7.50, which is
            // then added to the root once.
            const int nodeAt = int(month.size());
            month << 0;
            for (const TTestBudgetLinePtr &line : s.Lines.at(n)) {
                // The zeros in the key match the constant month and money type the SELECT returns.
                // The cast is unchecked, so Lines may hold nothing but lines made by AddComm.
                const auto it = sums.find({0, std::static_pointer_cast<TTestBudgetCommLine>(line)->Comm, 0});
                // GROUP BY returns no row for a commodity without items in the month, so a missing
                // key means zero. Element 1 is the expense; element 0, the income, is not part of
                // the fact.
                const double fact = it == sums.end() ? 0 : it->second[1];
                month << fact;
                month[nodeAt] += fact;
            }
            month[0] += month[nodeAt];
        }
        result << month;
    }
    return result;
}

// Sizes are compared as figures of their own, and the loops then stop at the shorter list, so a
// difference in length is checked without reading past an end. The tolerance of 0.005 lets
// floating-point noise through but not a difference of a whole cent.
void VLBudgetCalcBenchAgree(const TVLBudgetCalcBenchFacts &ours, const TVLBudgetCalcBenchFacts &raw)
{
    TBenchCheck check(QStringLiteral("the facts"), QStringLiteral("budget"), QStringLiteral("SQL"));
    check.Figure(QStringLiteral("months"), double(ours.size()), double(raw.size()));
    double year = 0;
    for (int m = 0; m < std::min(ours.size(), raw.size()); ++m) {
        year += ours.at(m).value(0);
        check.Figure(QStringLiteral("month %1, lines").arg(m + 1), double(ours.at(m).size()), double(raw.at(m).size()));
        for (int i = 0; i < std::min(ours.at(m).size(), raw.at(m).size()); ++i)
            check.Figure(QStringLiteral("month %1 line %2").arg(m + 1).arg(i), ours.at(m).at(i), raw.at(m).at(i), 0.005);
    }
    std::printf("the year's expenses %.2f\n", year);
}

// Plan, fact, difference and progress of every line for each month, and their averages.
std::unique_ptr<TExcelData> VLBudgetCalcBenchConsolidated(const TBudgetReportLines &lines)
{
    TBudgetConsolidatedReport report(lines, false, VLBudgetCalcBenchMonth(1), EncodeDate(VLBudgetCalcBenchYear, 12, 31));
    return report.BuildSheet({bckPlan, bckFact, bckDiff, bckProgress}, true);
}

// The report's fact cells (the second of each month's four) against the SQL's facts.
void VLBudgetCalcBenchConsolidatedAgree(const TVLBudgetCalcBenchFacts &raw)
{
    // Flatten has to give the root, then each group with its lines, since sheet row 2 + i is
    // compared with slot i of the SQL facts.
    TBudgetReportLines lines;
    VLBudgetCalcBench->Root->Flatten(lines);
    const std::unique_ptr<TExcelData> sheet = VLBudgetCalcBenchConsolidated(lines);
    TBenchCheck check(QStringLiteral("the consolidated report's facts"), QStringLiteral("report"), QStringLiteral("SQL"));
    // Two heading rows stand above the lines.
    check.Figure(QStringLiteral("rows"), sheet->GetRowCount(), 2 + raw.value(0).size());
    for (int m = 0; m < raw.size(); ++m)
        for (int i = 0; i < raw.at(m).size() && 2 + i < sheet->GetRowCount(); ++i)
            check.Figure(QStringLiteral("month %1 line %2").arg(m + 1).arg(i), sheet->GetValue(2 + i, 4 * m + 2).AsDouble(),
                         raw.at(m).at(i), 0.005);
}

void BM_BudgetYear(benchmark::State &state)
{
    double check = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(VLBudgetCalcBenchOurs(check));
    state.counters["check"] = check;
}
// The query texts are made before the loop, so the timing covers running them and rolling up the
// sums.
void BM_RawSQL(benchmark::State &state)
{
    QList<QByteArray> sql;
    for (int m = 1; m <= 12; ++m)
        sql << VLBudgetCalcBenchSQL(m);
    for (auto _ : state)
        benchmark::DoNotOptimize(VLBudgetCalcBenchRaw(sql));
}
void BM_ConsolidatedYear(benchmark::State &state)
{
    TBudgetReportLines lines;
    VLBudgetCalcBench->Root->Flatten(lines);
    double cells = 0;
    for (auto _ : state) {
        // The sheet is freed at the end of each pass, so its destruction is timed as well.
        const std::unique_ptr<TExcelData> sheet = VLBudgetCalcBenchConsolidated(lines);
        cells = double(sheet->GetRowCount()) * sheet->GetColCount();
    }
    state.counters["cells"] = cells;
}
BENCHMARK(BM_BudgetYear)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConsolidatedYear)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin when the application object is constructed, so this must come
    // first; it lets the run do without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    SetUpBenchProcess();
    auto *db = new TVLBudgetCalcBenchState;
    VLBudgetCalcBench = db;
    auto *database = new TVLBenchDatabase;
    const QString path = database->Dir.filePath(QStringLiteral("vl.fdb"));
    TId rouble = 0;
    {
        QElapsedTimer clock;
        clock.start();
        // The setting is changed while the program's storage is disconnected. With forced writes
        // off, Firebird does not wait for the disk at each page write, so the fill goes faster; a
        // crash could damage the file, but it is a temporary copy.
        database->Storage->Disconnect();
        SetForcedWrites(path, false);
        database->Storage->Connect(QString(), path, QString(), QString());
        THouseholdGenerator generator(*database->Storage, 20150101);
        const THouseholdFigures f = generator.Generate(VLBudgetCalcBenchDocuments);
        rouble = generator.RoubleId();
        std::printf("household: %d documents, %d lines, written in %.1f s\n", f.Documents, f.Lines,
                    clock.elapsed() / 1000.0);
    }
    db->Raw = new TRawAttachment(path);
    auto *dm = new TDM;
    {
        IQueryPtr q = database->Storage->CreateQuery(QStringLiteral("SELECT Id FROM Account WHERE MoneyType = ? ORDER BY Id"));
        q->SetParamValue(0, rouble);
        q->Execute();
        while (q->Next())
            db->Accounts << q->GetValue(0).AsInt64();
    }
    // The budget and its lines are not saved here; they exist in memory for the calculators.
    db->Budget = std::make_unique<TBudget>();
    db->Budget->SetAttrValue("Name", "Бюджет");
    db->Budget->SetAttrValue("MoneyType", rouble);
    db->Budget->SetAttrValue("Accounts", IdsToText(db->Accounts));
    db->Root = std::make_shared<TTestBudgetLine>("Все", betRoot, db->Budget.get(), false);
    {
        IQueryPtr q =
            database->Storage->CreateQuery(QStringLiteral("SELECT FIRST 200 Id FROM Commodity WHERE Parent IS NOT NULL ORDER BY Id"));
        q->Execute();
        int i = 0;
        while (q->Next()) {
            // Every 25th commodity opens a group: 0 to 24 go to the first, 25 to 49 to the second,
            // 175 to 199 to the eighth. The new Lines entry must be added along with the node to
            // keep the two indexes equal.
            if (i % 25 == 0) {
                TTestBudgetLinePtr node = db->Root->Add(QStringLiteral("Группа %1").arg(i / 25 + 1), betNode);
                node->Set(bctAmount, 10000);
                db->Lines << QList<TTestBudgetLinePtr>();
            }
            TTestBudgetLinePtr line = db->Root->Children.last()->AddComm(QStringLiteral("Товар %1").arg(i), q->GetValue(0).AsInt64());
            line->Set(bctPart, 4);
            db->Lines.last() << line;
            ++i;
        }
    }
    QList<QByteArray> sql;
    for (int m = 1; m <= 12; ++m)
        sql << VLBudgetCalcBenchSQL(m);
    double check = 0;
    // One SQL result serves both comparisons, and they also run every path once before the timing.
    const TVLBudgetCalcBenchFacts raw = VLBudgetCalcBenchRaw(sql);
    VLBudgetCalcBenchAgree(VLBudgetCalcBenchOurs(check), raw);
    VLBudgetCalcBenchConsolidatedAgree(raw);

    TRatioReporter reporter;
    reporter.RunInterleaved(argc, argv, 3);
    // The names must match the functions registered with BENCHMARK above.
    reporter.AtMost("BM_BudgetYear", "BM_RawSQL", 2);
    // Lines shares ownership of the budget lines, so both it and Root must let go before the
    // budget is freed.
    db->Root.reset();
    db->Lines.clear();
    db->Budget.reset();
    delete dm;
    delete db->Raw;
    delete db;
    SetDefaultStorage(nullptr); // else the storage disconnects at exit, after the engine is gone
    // Members are destroyed in reverse order, so Storage is released before Dir removes the folder
    // with the database file. The engine is shut down only after that.
    delete database;
    ShutdownFirebirdEngine();
    return reporter.ExitCode();
}
