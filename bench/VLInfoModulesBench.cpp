// One refresh of the info window's modules (their data and text lines) on a
// household of 100,000 documents with a rate for every day
// (VLHouseholdGenerator.h), all in roubles: balances of all accounts, the
// incomes, expenses and balance of the household's last twelve months, the
// ten largest expenses by commodity of those months, and the rates of every
// money type; against hand-written SQL through the raw Firebird interface
// giving the same figures: balances at today's rates, the period's sums with
// each row converted by its day's rate (VLIncomeExpenseSums.h), the expense
// sums per commodity cut to ten and their total, the two newest rates per
// pair. Before timing both must agree to the cent. Aim: at most 2 times.
// Each module's refresh is timed alone too, against its share of the SQL.
#include "BenchCheck.h"
#include "BenchFirebirdRaw.h"
#include "BenchRatioReporter.h"
#include "UKDateRange.h"
#include "UKDefaultSettingsManager.h"
#include "UKSysUtils.h"
#include "UKUtil.h"
#include "UVLDM.h"
#include "UVLInfoAccountFrame.h"
#include "UVLInfoExpenseTopFrame.h"
#include "UVLInfoIncomeExpenseBalanceFrame.h"
#include "UVLInfoMoneyTypeRateFrame.h"
#include "UVLMoneyItemListGrid.h"
#include "UVLMoneyTypeRateGetter.h"
#include "VLBenchDatabase.h"
#include "FirebirdForcedWrites.h"
#include "VLHouseholdGenerator.h"
#include "VLIncomeExpenseSums.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int VLInfoModulesBenchDocuments = 100000;
const TDateTime VLInfoModulesBenchBegin = EncodeDate(2024, 1, 1);
const TDateTime VLInfoModulesBenchEnd = EncodeDate(2024, 12, 31);

TVLBenchDatabase *VLInfoModulesBenchDb = nullptr;
TRawAttachment *VLInfoModulesBenchRaw = nullptr;
TId VLInfoModulesBenchRouble = 0;

// Every figure of one refresh, as text: one line per value, amounts to the cent.
using TVLInfoModulesFigures = QStringList;

QString VLInfoModulesBenchCents(double v)
{
    return QString::number(std::round(v * 100) / 100, 'f', 2);
}

// The modules' frames with their refresh steps in reach.
template <class F>
class TVLInfoModulesBenchFrame : public F
{
public:
    QStringList Refresh(const QString &prefix)
    {
        this->LoadData();
        TMoneyItemListData items;
        this->FillTextItems(&items);
        QStringList lines;
        for (int i = 0; i < items.Count(); ++i)
            lines << prefix + items.GetItem(i)->Text() + QLatin1Char(' ')
                         + VLInfoModulesBenchCents(items.GetItem(i)->Amount()) + items.GetItem(i)->Remarks();
        return lines;
    }
};

struct TVLInfoModulesBenchModules
{
    TInfoAccountModule Balances;
    TInfoIncomeExpenseBalanceModule Totals;
    TInfoExpenseTopModule Top;
    TInfoMoneyTypeRateModule Rates;
    TVLInfoModulesBenchFrame<TfrInfoAccount> BalancesFrame;
    TVLInfoModulesBenchFrame<TfrInfoIncomeExpenseBalance> TotalsFrame;
    TVLInfoModulesBenchFrame<TfrInfoIncomeExpenseTop> TopFrame;
    TVLInfoModulesBenchFrame<TfrInfoMoneyTypeRate> RatesFrame;

    TVLInfoModulesBenchModules()
    {
        const TId rouble = VLInfoModulesBenchRouble;
        Balances.MoneyType = rouble;
        for (TIncomeExpenseReportFilter *f : {Totals.Filter(), Top.Filter()}) {
            f->SetAttrValue("MoneyType", rouble);
            f->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
            f->DateRange->SetAttrValue("BeginDate", VLInfoModulesBenchBegin);
            f->DateRange->SetAttrValue("EndDate", VLInfoModulesBenchEnd);
        }
        Top.TopCount = 10;
        Rates.Filter->SetAttrValue("SellMoneyType", rouble);
        BalancesFrame.SetModule(&Balances);
        TotalsFrame.SetModule(&Totals);
        TopFrame.SetModule(&Top);
        RatesFrame.SetModule(&Rates);
    }
    TVLInfoModulesFigures RefreshBalances() { return BalancesFrame.Refresh(QStringLiteral("balance ")); }
    TVLInfoModulesFigures RefreshTotalsAndTop()
    {
        TVLInfoModulesFigures lines = TotalsFrame.Refresh(QStringLiteral("total "));
        lines << TopFrame.Refresh(QStringLiteral("top "));
        lines << QStringLiteral("top all ") + VLInfoModulesBenchCents(TopFrame.TopData()->AllTotal);
        return lines;
    }
    TVLInfoModulesFigures RefreshRates() { return RatesFrame.Refresh(QStringLiteral("rate ")); }
    TVLInfoModulesFigures Refresh() { return RefreshBalances() + RefreshTotalsAndTop() + RefreshRates(); }
};

TVLInfoModulesBenchModules *VLInfoModulesBenchModulesInUse = nullptr;

// Rows of a query through the benchmark's own attachment.
void VLInfoModulesBenchRawRows(const QByteArray &sql, const std::function<void(const QList<double> &)> &row)
{
    RawDoubleRows(*VLInfoModulesBenchRaw, sql, row);
}

// The same pair rate lookup for balances (today) and rates (two newest).
QString VLInfoModulesBenchPairRate(const QString &moneyType, const QString &day, const QString &order)
{
    return QStringLiteral("SELECT %4 IIF(r.BuyMoneyType = %1, r.Rate, 1 / r.Rate) FROM MoneyTypeRate r "
                          "WHERE r.BuyMoneyType = MINVALUE(%1, %2) AND r.SellMoneyType = MAXVALUE(%1, %2) "
                          "AND r.RateDate <= %3 ORDER BY r.RateDate DESC")
        .arg(moneyType)
        .arg(VLInfoModulesBenchRouble)
        .arg(day, order);
}

struct TVLInfoModulesBenchNames
{
    QHash<qint64, QString> Accounts, Comms, MoneyTypes;
};
TVLInfoModulesBenchNames VLInfoModulesBenchNamesInUse;

TVLInfoModulesFigures VLInfoModulesBenchRawBalances()
{
    const TVLInfoModulesBenchNames &names = VLInfoModulesBenchNamesInUse;
    const qint64 rouble = VLInfoModulesBenchRouble;
    TVLInfoModulesFigures lines;
    // Balances at today's rates, in the order of the cached accounts (by name).
    QList<std::pair<QString, double>> balances;
    const QByteArray balanceSql =
        QStringLiteral("SELECT a.Id, a.Balance * IIF(a.MoneyType = %1, 1, (%2)) FROM Account a")
            .arg(rouble)
            .arg(VLInfoModulesBenchPairRate(QStringLiteral("a.MoneyType"), QStringLiteral("CURRENT_DATE"),
                                            QStringLiteral("FIRST 1")))
            .toUtf8();
    VLInfoModulesBenchRawRows(balanceSql, [&](const QList<double> &r) {
        balances.append({names.Accounts.value(qint64(r[0])), r[1]});
    });
    std::sort(balances.begin(), balances.end());
    for (const auto &[name, balance] : balances)
        lines << QStringLiteral("balance ") + name + QLatin1Char(' ') + VLInfoModulesBenchCents(balance);
    return lines;
}

TVLInfoModulesFigures VLInfoModulesBenchRawTotalsAndTop()
{
    const TVLInfoModulesBenchNames &names = VLInfoModulesBenchNamesInUse;
    const qint64 rouble = VLInfoModulesBenchRouble;
    TVLInfoModulesFigures lines;
    // The period's sums, each row in roubles of its day.
    const TVLIncomeExpenseSums sums = VLIncomeExpenseRawSums(
        *VLInfoModulesBenchRaw, VLIncomeExpenseSQL(VLInfoModulesBenchBegin, VLInfoModulesBenchEnd, rouble));
    double income = 0, expense = 0;
    QHash<qint64, double> byComm;
    for (const auto &[key, v] : sums) {
        income = RoundToDigits(income + v[0], -2);
        expense = RoundToDigits(expense + v[1], -2);
        if (v[1] != 0)
            byComm[std::get<1>(key)] = RoundToDigits(byComm.value(std::get<1>(key)) + v[1], -2);
    }
    lines << QStringLiteral("total Доходы ") + VLInfoModulesBenchCents(income)
          << QStringLiteral("total Расходы ") + VLInfoModulesBenchCents(expense)
          << QStringLiteral("total Баланс ") + VLInfoModulesBenchCents(income - expense);
    QList<std::pair<double, QString>> top;
    double all = 0;
    for (auto it = byComm.cbegin(); it != byComm.cend(); ++it) {
        top.append({it.value(), names.Comms.value(it.key())});
        all = RoundToDigits(all + it.value(), -2);
    }
    std::sort(top.begin(), top.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (int i = 0; i < qMin(10, int(top.size())); ++i)
        lines << QStringLiteral("top ") + top[i].second + QLatin1Char(' ') + VLInfoModulesBenchCents(top[i].first);
    lines << QStringLiteral("top all ") + VLInfoModulesBenchCents(all);
    return lines;
}

TVLInfoModulesFigures VLInfoModulesBenchRawRates()
{
    const TVLInfoModulesBenchNames &names = VLInfoModulesBenchNamesInUse;
    const qint64 rouble = VLInfoModulesBenchRouble;
    TVLInfoModulesFigures lines;
    // The two newest rates of every pair: the newest is the line, the other its change.
    for (auto it = names.MoneyTypes.cbegin(); it != names.MoneyTypes.cend(); ++it) {
        if (it.key() == rouble)
            continue;
        QList<double> rates;
        VLInfoModulesBenchRawRows(VLInfoModulesBenchPairRate(QString::number(it.key()), QStringLiteral("CURRENT_DATE"),
                                                              QStringLiteral("FIRST 2"))
                                      .toUtf8(),
                                  [&](const QList<double> &r) { rates << r[0]; });
        if (rates.isEmpty())
            continue;
        QString change;
        if (rates.size() > 1) {
            const double d = rates[0] - rates[1], p = (SafeDivide(rates[0], rates[1]) - 1) * 100;
            const QString sign = d >= 0 ? QStringLiteral("+") : QStringLiteral("—");
            change = QStringLiteral("  %1%2 (%1%3%)")
                         .arg(sign, FormatFloat(u"#,##0.0000", qAbs(d)), FormatFloat(u"#,##0.00", qAbs(p)));
        }
        lines << QStringLiteral("rate ") + it.value() + QLatin1Char(' ') + VLInfoModulesBenchCents(rates[0]) + change;
    }
    return lines;
}

TVLInfoModulesFigures VLInfoModulesBenchRawPath()
{
    return VLInfoModulesBenchRawBalances() + VLInfoModulesBenchRawTotalsAndTop() + VLInfoModulesBenchRawRates();
}

TVLInfoModulesFigures VLInfoModulesBenchDataPath()
{
    return VLInfoModulesBenchModulesInUse->Refresh();
}

void VLInfoModulesBenchAgree(TVLInfoModulesFigures data, TVLInfoModulesFigures raw)
{
    // The module's rate lines begin with the rate's date.
    for (QString &line : data)
        if (line.startsWith(QStringLiteral("rate ")))
            line = QStringLiteral("rate ") + line.mid(5).section(QLatin1Char(' '), 1);
    data.sort();
    raw.sort();
    for (const QString &line : std::as_const(raw))
        if (!line.startsWith(QStringLiteral("balance ")))
            std::printf("  %s\n", qPrintable(line));
    TBenchCheck(QStringLiteral("the figures"), QStringLiteral("modules"), QStringLiteral("SQL"))
        .Lines(QStringLiteral("figures"), data, raw);
}

void BM_InfoModulesRefresh(benchmark::State &state)
{
    double lines = 0;
    for (auto _ : state)
        lines = double(VLInfoModulesBenchDataPath().size());
    state.counters["lines"] = lines;
}
void BM_RawSQLFigures(benchmark::State &state)
{
    double lines = 0;
    for (auto _ : state)
        lines = double(VLInfoModulesBenchRawPath().size());
    state.counters["lines"] = lines;
}
BENCHMARK(BM_InfoModulesRefresh)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawSQLFigures)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same split per module: each refresh against its own share of the SQL.
template <TVLInfoModulesFigures (TVLInfoModulesBenchModules::*Refresh)()>
void VLInfoModulesBenchModule(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize((VLInfoModulesBenchModulesInUse->*Refresh)());
}
template <TVLInfoModulesFigures (*Raw)()>
void VLInfoModulesBenchRawShare(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Raw());
}
void BM_BalancesModule(benchmark::State &state)
{
    VLInfoModulesBenchModule<&TVLInfoModulesBenchModules::RefreshBalances>(state);
}
// After rates changed: today's rates are read again.
void BM_BalancesModuleNewRates(benchmark::State &state)
{
    for (auto _ : state) {
        FreeTodayMoneyTypeRateGetter();
        benchmark::DoNotOptimize(VLInfoModulesBenchModulesInUse->RefreshBalances());
    }
}
void BM_BalancesSQL(benchmark::State &state)
{
    VLInfoModulesBenchRawShare<&VLInfoModulesBenchRawBalances>(state);
}
void BM_TotalsAndTopModules(benchmark::State &state)
{
    VLInfoModulesBenchModule<&TVLInfoModulesBenchModules::RefreshTotalsAndTop>(state);
}
void BM_TotalsAndTopSQL(benchmark::State &state)
{
    VLInfoModulesBenchRawShare<&VLInfoModulesBenchRawTotalsAndTop>(state);
}
void BM_RatesModule(benchmark::State &state)
{
    VLInfoModulesBenchModule<&TVLInfoModulesBenchModules::RefreshRates>(state);
}
void BM_RatesSQL(benchmark::State &state)
{
    VLInfoModulesBenchRawShare<&VLInfoModulesBenchRawRates>(state);
}
BENCHMARK(BM_BalancesModule)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BalancesModuleNewRates)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BalancesSQL)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_TotalsAndTopModules)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TotalsAndTopSQL)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RatesModule)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RatesSQL)->Unit(benchmark::kMillisecond)->Iterations(10);

QHash<qint64, QString> VLInfoModulesBenchNameMap(const char *table)
{
    QHash<qint64, QString> names;
    const IQueryPtr q = DefaultStorage()->CreateQuery(QStringLiteral("SELECT Id, Name FROM %1").arg(QLatin1String(table)));
    q->Execute();
    while (q->Next())
        names.insert(q->GetValue(0).AsInt64(), q->GetValue(1).AsString());
    return names;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Line by line: a sanitizer's exit at the end drops what a full buffer holds (the ratio).
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    SetUpBenchProcess();
    VLInfoModulesBenchDb = new TVLBenchDatabase;
    const QString path = VLInfoModulesBenchDb->Dir.filePath(QStringLiteral("vl.fdb"));
    {
        QElapsedTimer clock;
        clock.start();
        VLInfoModulesBenchDb->Storage->Disconnect();
        SetForcedWrites(path, false);
        VLInfoModulesBenchDb->Storage->Connect(QString(), path, QString(), QString());
        THouseholdGenerator generator(*VLInfoModulesBenchDb->Storage, 20150101);
        const THouseholdFigures f = generator.Generate(VLInfoModulesBenchDocuments);
        generator.GenerateDailyRates();
        VLInfoModulesBenchRouble = generator.RoubleId();
        std::printf("household: %d documents, %d lines, daily rates, written in %.1f s, %.1f MB\n", f.Documents,
                    f.Lines, clock.elapsed() / 1000.0, QFileInfo(path).size() / 1048576.0);
    }
    VLInfoModulesBenchNamesInUse = {VLInfoModulesBenchNameMap("Account"), VLInfoModulesBenchNameMap("Commodity"),
                                    VLInfoModulesBenchNameMap("MoneyType")};
    VLInfoModulesBenchRaw = new TRawAttachment(path);
    auto *dm = new TDM;
    VLInfoModulesBenchModulesInUse = new TVLInfoModulesBenchModules;
    VLInfoModulesBenchAgree(VLInfoModulesBenchDataPath(), VLInfoModulesBenchRawPath());

    TRatioReporter reporter;
    reporter.RunInterleaved(argc, argv, 3);
    reporter.AtMost("BM_InfoModulesRefresh", "BM_RawSQLFigures", 2);
    reporter.PrintRatio("BM_BalancesModule", "BM_BalancesSQL");
    reporter.PrintRatio("BM_BalancesModuleNewRates", "BM_BalancesSQL");
    reporter.PrintRatio("BM_TotalsAndTopModules", "BM_TotalsAndTopSQL");
    reporter.PrintRatio("BM_RatesModule", "BM_RatesSQL");
    delete VLInfoModulesBenchModulesInUse;
    delete dm;
    delete VLInfoModulesBenchRaw;
    // Today's rates (the balances) and the default settings hold the storage: freed at exit,
    // after the engine and the application are gone, it failed to disconnect and aborted.
    FreeTodayMoneyTypeRateGetter();
    FreeDefaultSettingsManager();
    SetDefaultStorage(nullptr); // else the storage disconnects at exit, after the engine is gone
    delete VLInfoModulesBenchDb;
    ShutdownFirebirdEngine();
    return reporter.ExitCode();
}
