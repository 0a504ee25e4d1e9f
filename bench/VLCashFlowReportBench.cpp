// The cash flow report data on a household of 100,000 documents
// (VLHouseholdGenerator.h, with a rate for every day): ten years by month,
// all accounts, each amount in its own money type, remains included; against
// hand-written SQL through the raw Firebird interface: a UNION ALL over the
// balance adjusters' tables grouped by month, kind and money type, the
// opening remains from AccountTotalByDate, the running remains summed while
// reading. The daily totals are brought up to date before timing, so both
// paths run on the same state. Before timing both must give the same amount
// and remains of every (month, kind, money type) to the cent. Aim: at most 2
// times. Also timed: the same rows summed in memory from the single movements
// (as a conversion needs them), and alone the rows ungrouped and converted
// into roubles.
#include "BenchCheck.h"
#include "BenchFirebirdRaw.h"
#include "BenchRatioReporter.h"
#include "UKDefaultSettingsManager.h"
#include "UKSysUtils.h"
#include "UVLAccountAdjust.h"
#include "UVLAccountTotalByDate.h"
#include "UVLCashFlowReportData.h"
#include "UVLDM.h"
#include "VLBenchDatabase.h"
#include "FirebirdForcedWrites.h"
#include "VLHouseholdGenerator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace {

constexpr int VLCashFlowBenchDocuments = 100000;
const TDateTime VLCashFlowBenchBegin = EncodeDate(2015, 1, 1);
const TDateTime VLCashFlowBenchEnd = EncodeDate(2024, 12, 31);

TVLBenchDatabase *VLCashFlowBenchDb = nullptr;
TRawAttachment *VLCashFlowBenchRaw = nullptr;
TId VLCashFlowBenchRouble = 0;

// (yyyymm, kind, money type) -> (amount, remains of that money type after the line).
using TVLCashFlowKey = std::tuple<qint64, qint64, qint64>;
using TVLCashFlowRows = std::map<TVLCashFlowKey, std::pair<double, double>>;

void VLCashFlowBenchFilter(TCashFlowReportData &data, qint32 groupType, TId moneyType)
{
    data.Filter()->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
    data.Filter()->DateRange->SetAttrValue("BeginDate", VLCashFlowBenchBegin);
    data.Filter()->DateRange->SetAttrValue("EndDate", VLCashFlowBenchEnd);
    data.Filter()->SetAttrValue("GroupType", groupType);
    if (moneyType)
        data.Filter()->SetAttrValue("MoneyType", moneyType);
}

TVLCashFlowRows VLCashFlowBenchDataPath(bool groupsInSQL)
{
    TCashFlowReportData data;
    data.GroupsInSQL = groupsInSQL;
    VLCashFlowBenchFilter(data, cfgtMonth, 0);
    data.Prepare();
    data.Execute();
    const int date = data.FieldIndex("TransactionDate"), kind = data.FieldIndex("ObjectType"),
              moneyType = data.FieldIndex("MoneyType"), amount = data.FieldIndex("Amount");
    TVLCashFlowRows rows;
    QList<double> remains;
    for (int i = 0; i < data.RowCount(); ++i) {
        const TAttrList *row = data.GetRow(i);
        const QDate day = DateTimeToQDate(row->GetValue(date).AsDateTime());
        const qint64 mt = row->GetValue(moneyType).AsInt64();
        data.GetRemains(i, remains);
        rows[{day.year() * 100 + day.month(), row->GetValue(kind).AsInt64(), mt}] = {
            row->GetValue(amount).AsDouble(), remains.at(data.MoneyTypes().indexOf(mt))};
    }
    return rows;
}

int VLCashFlowBenchConverted()
{
    TCashFlowReportData data;
    VLCashFlowBenchFilter(data, cfgtNone, VLCashFlowBenchRouble);
    // The opening day must have rates: the generator's begin on the household's first day.
    data.Filter()->DateRange->SetAttrValue("BeginDate", VLCashFlowBenchBegin + 1);
    data.Prepare();
    data.Execute();
    return data.RowCount();
}

QByteArray VLCashFlowBenchSQL()
{
    const QString begin = FormatDateTime(u"yyyy-mm-dd", VLCashFlowBenchBegin),
                  end = FormatDateTime(u"yyyy-mm-dd", VLCashFlowBenchEnd);
    QStringList parts;
    TAccountAdjust &adjust = GetAccountAdjust();
    for (int i = 0; i < adjust.GetCount(); ++i) {
        const TAccountAdjuster *adj = adjust.GetItem(i);
        parts << QStringLiteral("SELECT EXTRACT(YEAR FROM t.%1) * 100 + EXTRACT(MONTH FROM t.%1) Ym, %2 Kind, "
                                "a.MoneyType, %3SUM(t.%4) Amount FROM %5 t JOIN Account a ON a.Id = t.%6 "
                                "WHERE t.%1 BETWEEN '%7' AND '%8' GROUP BY 1, 2, 3")
                     .arg(adj->DateAttr)
                     .arg(i)
                     .arg(adj->Subtract ? QStringLiteral("-") : QString(), adj->AmountAttr,
                          adj->RecordClass->GetTableName(), adj->AccountAttr, begin, end);
    }
    // The opening remains as rows before every month: Ym 0.
    parts << QStringLiteral("SELECT 0 Ym, -1 Kind, a.MoneyType, SUM((SELECT FIRST 1 Total FROM AccountTotalByDate "
                            "WHERE Account = a.Id AND TotalDate < '%1' ORDER BY TotalDate DESC)) FROM Account a "
                            "GROUP BY 1, 2, 3")
                 .arg(begin);
    return (parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 1, 2, 3")).toUtf8();
}

TVLCashFlowRows VLCashFlowBenchRawPath(const QByteArray &sql)
{
    TVLCashFlowRows rows;
    std::map<qint64, double> remains;
    RawDoubleRows(*VLCashFlowBenchRaw, sql, [&](const QList<double> &r) {
        const qint64 ym = qint64(r[0]), kind = qint64(r[1]), moneyType = qint64(r[2]);
        const double amount = std::round(r[3] * 100) / 100;
        double &running = remains[moneyType];
        running = std::round((running + amount) * 100) / 100;
        if (kind >= 0)
            rows[{ym, kind, moneyType}] = {amount, running};
    });
    return rows;
}

void VLCashFlowBenchAgree(const char *what, const TVLCashFlowRows &data, const TVLCashFlowRows &raw)
{
    std::printf("rows: %zu of the data, %zu of the SQL\n", data.size(), raw.size());
    TBenchCheck check(QString::fromUtf8(what), QStringLiteral("data"), QStringLiteral("SQL"));
    check.Keyed(
        data, raw,
        [](const TVLCashFlowKey &k) {
            return QStringLiteral("%1 kind %2 money type %3").arg(std::get<0>(k)).arg(std::get<1>(k)).arg(std::get<2>(k));
        },
        [&check](const QString &name, const std::pair<double, double> &a, const std::pair<double, double> &b) {
            check.Figure(name + QStringLiteral(", amount"), a.first, b.first, 0.005);
            check.Figure(name + QStringLiteral(", remains"), a.second, b.second, 0.005);
        });
}

void BM_CashFlowByMonth(benchmark::State &state)
{
    double rows = 0;
    for (auto _ : state)
        rows = double(VLCashFlowBenchDataPath(true).size());
    state.counters["rows"] = rows;
}
void BM_CashFlowByMonthInMemory(benchmark::State &state)
{
    double rows = 0;
    for (auto _ : state)
        rows = double(VLCashFlowBenchDataPath(false).size());
    state.counters["rows"] = rows;
}
void BM_RawSQLByMonth(benchmark::State &state)
{
    const QByteArray sql = VLCashFlowBenchSQL();
    double rows = 0;
    for (auto _ : state)
        rows = double(VLCashFlowBenchRawPath(sql).size());
    state.counters["rows"] = rows;
}
void BM_CashFlowInRoubles(benchmark::State &state)
{
    double rows = 0;
    for (auto _ : state)
        rows = VLCashFlowBenchConverted();
    state.counters["rows"] = rows;
}
BENCHMARK(BM_CashFlowByMonth)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CashFlowByMonthInMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RawSQLByMonth)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CashFlowInRoubles)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Line by line: a sanitizer's exit at the end drops what a full buffer holds (the ratio).
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    SetUpBenchProcess();
    VLCashFlowBenchDb = new TVLBenchDatabase;
    const QString path = VLCashFlowBenchDb->Dir.filePath(QStringLiteral("vl.fdb"));
    {
        QElapsedTimer clock;
        clock.start();
        VLCashFlowBenchDb->Storage->Disconnect();
        SetForcedWrites(path, false);
        VLCashFlowBenchDb->Storage->Connect(QString(), path, QString(), QString());
        THouseholdGenerator generator(*VLCashFlowBenchDb->Storage, 20150101);
        const THouseholdFigures f = generator.Generate(VLCashFlowBenchDocuments);
        generator.GenerateDailyRates();
        VLCashFlowBenchRouble = generator.RoubleId();
        std::printf("household: %d documents, %d lines, daily rates, written in %.1f s, %.1f MB\n", f.Documents,
                    f.Lines, clock.elapsed() / 1000.0, QFileInfo(path).size() / 1048576.0);
        clock.restart();
        RebuildAccountTotals({}, VLCashFlowBenchDb->Storage, TVariant::Null());
        std::printf("daily totals brought up to date in %.1f s\n", clock.elapsed() / 1000.0);
    }
    VLCashFlowBenchRaw = new TRawAttachment(path);
    auto *dm = new TDM;
    const TVLCashFlowRows raw = VLCashFlowBenchRawPath(VLCashFlowBenchSQL());
    VLCashFlowBenchAgree("the cash flow grouped in SQL", VLCashFlowBenchDataPath(true), raw);
    VLCashFlowBenchAgree("the cash flow grouped in memory", VLCashFlowBenchDataPath(false), raw);

    TRatioReporter reporter;
    reporter.RunInterleaved(argc, argv, 3);
    reporter.AtMost("BM_CashFlowByMonth", "BM_RawSQLByMonth", 2);
    reporter.PrintRatio("BM_CashFlowByMonthInMemory", "BM_RawSQLByMonth");
    delete dm;
    delete VLCashFlowBenchRaw;
    // The conversion loads the default settings, which hold the storage: freed at exit,
    // after the engine and the application are gone, it failed to disconnect and aborted.
    FreeDefaultSettingsManager();
    SetDefaultStorage(nullptr); // else the storage disconnects at exit, after the engine is gone
    delete VLCashFlowBenchDb;
    ShutdownFirebirdEngine();
    return reporter.ExitCode();
}
