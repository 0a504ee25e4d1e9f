// Imports the neutral household files into a new database and runs a year's
// income and expense report over it in roubles, printing its totals beside
// those of an independent reference script when one is named; exits non-zero
// when they differ:
//   VLHouseholdImport SOURCE_DIR DATABASE [YEAR [expected_totals.py]]
#include "BenchCheck.h"
#include "UVLDM.h"
#include "VLBenchDatabase.h"
#include "VLHouseholdImport.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <cstdio>

namespace {

// The script's "income" and "expenses" figures, in kopecks; -1 when it did not give them.
std::pair<qint64, qint64> VLHouseholdImportExpected(const QString &script, const QString &dir, int year)
{
    // The script runs as a child process with the source folder and the year as its arguments, so
    // its totals come from the neutral files and not from the new database.
    QProcess p;
    p.start(QStringLiteral("python3"), {script, dir, QString::number(year)});
    // The wait lasts at most 600000 ms, ten minutes; a timeout or a non-zero exit code prints the
    // script's error output and yields the -1 pair.
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(script), p.readAllStandardError().constData());
        return {-1, -1};
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // MultilineOption lets ^ and $ match at each line of the output, so the figure is found
    // wherever its line stands: "income 1234.50 RUB" gives 1234 * 100 + 50 = 123450.
    const auto figure = [&out](const char *name) {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^%1\\s+(-?\\d+)\\.(\\d\\d) RUB$").arg(QLatin1String(name)),
                               QRegularExpression::MultilineOption)
                .match(out);
        // The sign is taken from the text because "-0" loses it as a number: "-0.50" must give 0 *
        // 100 - 50 = -50, not 50.
        return m.hasMatch() ? m.captured(1).toLongLong() * 100 + (m.captured(1).startsWith(u'-') ? -1 : 1) * m.captured(2).toLongLong()
                            : qint64(-1);
    };
    return {figure("income"), figure("expenses")};
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set first;
    // the program then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: %s SOURCE_DIR DATABASE [YEAR [expected_totals.py]]\n", argv[0]);
        return 2;
    }
    const QString dir = args[1], database = args[2];
    const int year = args.size() > 3 ? args[3].toInt() : 2025;
    SetUpBenchProcess();
    THouseholdImportResult result;
    try {
        // The carriage return rewrites one console line; without a newline the text may stay in
        // the buffer, hence the flush.
        result = THouseholdImporter().Import(dir, database, [](int documents) {
            std::printf("\r%d documents", documents);
            std::fflush(stdout);
        });
    } catch (const EHouseholdImport &e) {
        std::fprintf(stderr, "\nimport stopped: %s\n", qPrintable(QDir(dir).filePath(e.File) + QStringLiteral(":") +
                                                                QString::number(e.Line) + QStringLiteral(": ") + e.Reason));
        ShutdownFirebirdEngine();
        return 1;
    }
    std::printf("\rimported %d documents, %d lines in %.1f s: %.0f documents/s; %lld accounts, every balance equal "
                "to the files' sum\n",
                result.Documents, result.Lines, result.Seconds, result.Documents / result.Seconds,
                qint64(result.Balances.size()));

    // The importer has closed its own connection by now. The report needs a new one, made the
    // default storage before TDM and the report use it.
    auto storage = std::make_shared<TIBStorage>();
    storage->Connect(QString(), database, QString(), QString());
    SetDefaultStorage(storage);
    auto dm = std::make_unique<TDM>(); // the lookups of the program's data module, as start-up makes them
    const THouseholdYearReport report = THouseholdYearReport::Run(year, THouseholdYearReport::RoubleId(*storage));
    dm.reset();
    std::printf("%d, by month and item in roubles (%d groups):\n", year, report.Groups);
    for (const auto &[month, m] : report.Months)
        std::printf("  %d: income %14.2f  expenses %14.2f\n", month, m.first, m.second);
    // Sums of doubles carry binary residue, so they are rounded to whole kopecks before they are
    // compared with the script's integers.
    const qint64 income = qRound64(report.Income * 100), expense = qRound64(report.Expense * 100);
    std::printf("report:    income %15.2f  expenses %15.2f\n", income / 100.0, expense / 100.0);
    if (args.size() > 4) {
        const auto [eIncome, eExpense] = VLHouseholdImportExpected(args[4], dir, year);
        std::printf("reference: income %15.2f  expenses %15.2f\n", eIncome / 100.0, eExpense / 100.0);
        std::printf("difference: income %lld kopecks, expenses %lld kopecks\n", income - eIncome, expense - eExpense);
        TBenchCheck check(QStringLiteral("the year's totals"), QStringLiteral("report"), QStringLiteral("reference"));
        check.Figure(QStringLiteral("income, kopecks"), double(income), double(eIncome));
        check.Figure(QStringLiteral("expenses, kopecks"), double(expense), double(eExpense));
    }
    // Teardown goes from the users down to the engine: the default reference, the connection, the
    // last local handle, then Firebird itself.
    SetDefaultStorage(nullptr);
    storage->Disconnect();
    storage.reset();
    ShutdownFirebirdEngine();
    return 0;
}
