// The expense list opened offscreen on a household of 100,000 documents
// (VLHouseholdGenerator.h), for all dates and for one month, until its first
// screen of rows and its "Сумма" and "Скидка" totals can be shown; against
// the raw Firebird interface running the same first-screen SELECT and the
// same sums per money type. Both sides are timed alike, real and CPU time,
// from the open to the first screen; the list's close is not timed. Aim: at
// most 2 times. Before timing, each list's first screen must show the rows
// SQL of its own gives, and its totals the raw path's sums.
#include "BenchDeleteClosed.h"
#include "BenchRatioReporter.h"
#include "UKCachedIconStyle.h"
#include "UKFormManager.h"
#include "UVLDM.h"
#include "UVLExpense.h"
#include "UVLExpenseList.h"
#include "UVLMoneyTypeTotalsGridFrame.h"
#include "VLBenchDatabase.h"
#include "FirebirdForcedWrites.h"
#include "VLExpenseListCheck.h"
#include "VLHouseholdGenerator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <benchmark/benchmark.h>
#include <cstring>

using namespace Firebird;

namespace {

constexpr int HouseholdDocuments = 100000;
const TDateTime MonthBegin = EncodeDate(2024, 6, 1);
const TDateTime MonthEnd = EncodeDate(2024, 6, 30);

TVLBenchDatabase *Db = nullptr;
QMdiArea *Area = nullptr;

// The household's books start in 2015: a month before them has no expense.
const TDateTime EmptyMonthBegin = EncodeDate(2010, 6, 1);
const TDateTime EmptyMonthEnd = EncodeDate(2010, 6, 30);

// The expense list with its period set before its first load.
template <const TDateTime &Begin, const TDateTime &End>
class TPeriodExpenseList : public TfrmExpenseList
{
public:
    using TfrmExpenseList::TfrmExpenseList;
    std::unique_ptr<TListFilter> CreateFilter() override
    {
        auto filter = std::make_unique<TTransferListFilter>();
        TDateRangeChange change(*filter->DateRangeFilter);
        filter->DateRangeFilter->SetAttrValue("DateRangeType", qint32(drtCustom));
        filter->DateRangeFilter->SetAttrValue("BeginDate", Begin);
        filter->DateRangeFilter->SetAttrValue("EndDate", End);
        return filter;
    }
};
using TMonthExpenseList = TPeriodExpenseList<MonthBegin, MonthEnd>;
// What the window costs whatever its rows: the same list over a month without expenses.
using TEmptyMonthExpenseList = TPeriodExpenseList<EmptyMonthBegin, EmptyMonthEnd>;

void OpenList(benchmark::State &state, const QString &id, bool withRows = true)
{
    double rows = 0;
    for (auto _ : state)
    {
        TfrmExpenseList *list = nullptr;
        GetFormManager().OpenForm(id, QString(), nullptr, list);
        // Painting the window fetches the rows of the first screen.
        const QPixmap shown = list->SubWindow()->grab();
        auto *total = list->findChild<TfrMoneyTypeTotalsGrid *>(QStringLiteral("frTotal"));
        auto *disc = list->findChild<TfrMoneyTypeTotalsGrid *>(QStringLiteral("frDisc"));
        if (shown.isNull() || !total || !disc || (total->Totals()->Count() == 0) == withRows)
        {
            state.SkipWithError(withRows ? "the list showed no rows or totals" : "the empty month showed totals");
            break;
        }
        state.PauseTiming();
        rows = list->Collection()->LoadedCount();
        list->ForceClose();
        BenchDeleteClosed();
        state.ResumeTiming();
    }
    state.counters["rows"] = rows;
}

// The raw path: a second attachment, the statements prepared and run per
// iteration as the list does, rows fetched into the message buffer.
struct TRaw : TRawAttachment
{
    using TRawAttachment::TRawAttachment;
    // Fetches up to limit rows (all when negative); answers the count.
    int Run(ITransaction *tra, const QByteArray &sql, int limit, double *checksum)
    {
        IStatement *stmt = Att->prepare(&St, tra, 0, sql.constData(), 3, 0);
        IMessageMetadata *meta = stmt->getOutputMetadata(&St);
        std::vector<char> buf(meta->getMessageLength(&St));
        IResultSet *rs = stmt->openCursor(&St, tra, nullptr, nullptr, meta, 0);
        int n = 0;
        while ((limit < 0 || n < limit) && rs->fetchNext(&St, buf.data()) == IStatus::RESULT_OK)
        {
            ++n;
            if (checksum && meta->getCount(&St) > 1)
            {
                double v = 0;
                std::memcpy(&v, &buf[meta->getOffset(&St, 1)], sizeof v);
                *checksum += v;
            }
        }
        rs->close(&St);
        meta->release();
        stmt->free(&St);
        return n;
    }
};

TRaw *Raw = nullptr;

// The list's first screen and its sums per money type, of the expenses the condition selects.
struct TRawSql
{
    QByteArray Rows, Totals, Discs;
    explicit TRawSql(const QString &where)
        : Totals(VLExpenseListSumsSql("Total", where))
        , Discs(VLExpenseListSumsSql("Disc", where))
    {
        const QString cond = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
        Rows = ("SELECT Id, ObjVersion, Account, CommonTradePlace, Disc, DiscInPrice, DiscPercent, DiscType, "
                "MoneyType, Remarks, Total, TotalItems, TransferDate, UserVL FROM Expense" +
                cond + " ORDER BY TransferDate DESC, Id DESC")
                   .toUtf8();
    }
};

void RawPath(benchmark::State &state, const QString &where)
{
    const TRawSql sql(where);
    const QByteArray &rows = sql.Rows, &totals = sql.Totals, &discs = sql.Discs;
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                                        isc_tpb_nowait};
    double rowCount = 0;
    for (auto _ : state)
    {
        double checksum = 0;
        ITransaction *tra = Raw->Att->startTransaction(&Raw->St, sizeof tpb, tpb);
        rowCount = Raw->Run(tra, rows, OperationListFrameSize, nullptr);
        Raw->Run(tra, totals, -1, &checksum);
        Raw->Run(tra, discs, -1, &checksum);
        tra->commit(&Raw->St);
        benchmark::DoNotOptimize(checksum);
    }
    state.counters["rows"] = rowCount;
}

const QString MonthWhere = QStringLiteral("TransferDate >= '2024-06-01' AND TransferDate <= '2024-06-30'");

void CheckPaths()
{
    TBenchCheck check(QStringLiteral("the expense lists"), QStringLiteral("list"), QStringLiteral("SQL"));
    VLExpenseListCheck(check, *Db->Storage, *Raw, QStringLiteral("ExpenseList"), QString());
    VLExpenseListCheck(check, *Db->Storage, *Raw, QStringLiteral("BenchExpenseMonthList"), MonthWhere);
    VLExpenseListCheck(check, *Db->Storage, *Raw, QStringLiteral("BenchExpenseEmptyMonthList"),
                       QStringLiteral("TransferDate >= '2010-06-01' AND TransferDate <= '2010-06-30'"));
}

void BM_ListAllDates(benchmark::State &state)
{
    OpenList(state, QStringLiteral("ExpenseList"));
}
void BM_RawAllDates(benchmark::State &state)
{
    RawPath(state, QString());
}
void BM_ListMonth(benchmark::State &state)
{
    OpenList(state, QStringLiteral("BenchExpenseMonthList"));
}
void BM_RawMonth(benchmark::State &state)
{
    RawPath(state, MonthWhere);
}
void BM_ListEmptyMonth(benchmark::State &state)
{
    OpenList(state, QStringLiteral("BenchExpenseEmptyMonthList"), false);
}
BENCHMARK(BM_ListAllDates)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawAllDates)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListMonth)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RawMonth)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ListEmptyMonth)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    UseCachedStandardIcons(); // as the program's application does
    SetUpBenchProcess();
    Db = new TVLBenchDatabase;
    const QString path = Db->Dir.filePath(QStringLiteral("vl.fdb"));
    {
        QElapsedTimer clock;
        clock.start();
        Db->Storage->Disconnect();
        SetForcedWrites(path, false);
        Db->Storage->Connect(QString(), path, QString(), QString());
        const THouseholdFigures f = THouseholdGenerator(*Db->Storage, 20150101).Generate(HouseholdDocuments);
        std::printf("household: %d documents, %d lines, written in %.1f s, %.1f MB\n", f.Documents, f.Lines,
                    clock.elapsed() / 1000.0, QFileInfo(path).size() / 1048576.0);
    }
    auto *dm = new TDM;
    QMainWindow window;
    Area = new QMdiArea(&window);
    window.setCentralWidget(Area);
    window.resize(1280, 800);
    window.show();
    GetFormManager().SetMdiArea(Area);
    RegisterOperationList(GetFormManager(), QStringLiteral("BenchExpenseMonthList"),
                          FormClassOf<TMonthExpenseList>(), TExpense::StoredClass(), QStringLiteral("ExpenseCard"),
                          QStringLiteral("TransferDate;UserVL;Total;Disc;MoneyType;Account"));
    RegisterOperationList(GetFormManager(), QStringLiteral("BenchExpenseEmptyMonthList"),
                          FormClassOf<TEmptyMonthExpenseList>(), TExpense::StoredClass(), QStringLiteral("ExpenseCard"),
                          QStringLiteral("TransferDate;UserVL;Total;Disc;MoneyType;Account"));
    Raw = new TRaw(path);
    CheckPaths();

    TRatioReporter reporter;
    reporter.RunInterleaved(argc, argv, 3);
    reporter.AtMost("BM_ListAllDates", "BM_RawAllDates", 2);
    reporter.AtMost("BM_ListMonth", "BM_RawMonth", 2);
    reporter.PrintRatio("BM_ListEmptyMonth", "BM_RawMonth");
    delete Raw;
    // Closed lists wait for deletion and hold the storage through their rows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    GetFormManager().SetMdiArea(nullptr);
    delete dm;
    SetDefaultStorage(nullptr); // else the storage disconnects at exit, after the engine is gone
    delete Db;
    ShutdownFirebirdEngine();
    return reporter.ExitCode();
}
