// The household import of the benchmarks on a small household written here in
// the neutral format: balances and one month's report in roubles, and input
// that stops the import without leaving a database under its name.
#include "../Classes/FinanceTestEnv.h"
#include "VLHouseholdImport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// An ASSERT needs a function that returns void, and when it fails it leaves this helper alone: the
// caller goes on. Opening with Truncate makes a second call replace the old text whole, which the
// repeated WriteHousehold needs.
void VLHouseholdImportTestWrite(const QString &path, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// Replaces line (1-based) of a file.
void VLHouseholdImportTestReplaceLine(const QString &path, int line, const QString &text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Splitting at newlines keeps the empty piece after the last one, so the join gives the file
    // back with its final newline. Line must lie between 1 and the number of pieces, since the
    // index is not checked here.
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    // Closed before the same path is opened again for writing.
    f.close();
    lines[line - 1] = text;
    VLHouseholdImportTestWrite(path, lines.join(u'\n'));
}

class VLHouseholdImportTest : public ::testing::Test
{
protected:
    // The source folder must exist before the files are written into it. Database is just a path
    // at this point; the import makes the file.
    void SetUp() override
    {
        WireRegistryOnce();
        ASSERT_TRUE(Dir.isValid());
        Source = Dir.filePath(QStringLiteral("household"));
        QDir().mkpath(Source);
        Database = Dir.filePath(QStringLiteral("vl.fdb"));
        WriteHousehold();
    }

    QString File(const char *name) const { return QDir(Source).filePath(QString::fromLatin1(name)); }

    // Two money types, three accounts, 36 documents in February and March 2025; the dollar at
    // 90.5 roubles in March (80.25 before), and even amounts of cents, so that every March line
    // converts exactly.
    void WriteHousehold()
    {
        VLHouseholdImportTestWrite(File("currencies.csv"), "code,name,minor_units\nRUB,Russian Ruble,2\nUSD,US Dollar,2\n");
        QString rates = QStringLiteral("date,currency,rub_per_unit\n2025-01-01,USD,80.2500\n");
        for (int d = 1; d <= 31; ++d)
            rates += QStringLiteral("2025-03-%1,USD,90.5000\n").arg(d, 2, 10, QChar(u'0'));
        VLHouseholdImportTestWrite(File("rates.csv"), rates);
        VLHouseholdImportTestWrite(File("users.csv"), "id,name\n1,Ivan\n2,Olga\n");
        // The comma inside the quoted name checks that the field is not cut there. Opening sums
        // are in minor units: 1500000 is 15 000 roubles and 50000 is 500 dollars.
        VLHouseholdImportTestWrite(File("accounts.csv"),
                                   "id,name,kind,currency,owner_user_id,opening_minor,opening_date\n"
                                   "1,Wallet,cash,RUB,1,1500000,2025-01-01\n"
                                   "2,\"Cash, USD\",cash,USD,2,50000,2025-01-01\n"
                                   "3,Card,card,RUB,1,0,2025-01-01\n");
        VLHouseholdImportTestWrite(File("categories.csv"), "id,parent_id,kind,name\n1,,expense,Food\n2,1,expense,Groceries\n"
                                                           "3,,income,Employment\n4,3,income,Salary\n");
        VLHouseholdImportTestWrite(File("commodities.csv"),
                                   "id,parent_id,is_group,name,unit,category_id,typical_price_minor\n"
                                   "1,,1,Food products,,,\n2,1,0,Bread,pcs,2,5000\n3,1,0,Milk,l,2,9000\n");
        VLHouseholdImportTestWrite(File("shops.csv"), "id,name,currency,kind\n1,Bakery,RUB,bakery\n");
        // Cleared because the second test calls this method again for its cases; without it the
        // sums would add up from call to call.
        Balance.clear();
        MarchIncome = MarchExpense = 0;
        QString docs;
        for (int i = 0; i < 36; ++i) {
            // Integer division puts i from 0 to 17 in February and from 18 to 35 in March; i % 18
            // then gives the days 1 to 18 in both months.
            const int month = 2 + i / 18;
            const QString date = QStringLiteral("2025-%1-%2").arg(month, 2, 10, QChar(u'0')).arg(1 + i % 18, 2, 10, QChar(u'0'));
            const int rate = month == 3 ? 905000 : 802500; // ten-thousandths
            // Adding 5000 before the division rounds to the nearest kopeck. For 124000 cents in
            // March it gives 124000 × 905000 / 10000 = 11222000 kopecks; the product does not fit
            // 32 bits, hence qint64.
            const auto inRoubles = [rate](qint64 minor, bool usd) { return usd ? (minor * rate + 5000) / 10000 : minor; };
            const int user = 1 + i % 2;
            // Over 36 documents each remainder comes six times: six incomes, 18 expenses, six
            // transfers and six exchanges.
            switch (i % 6) {
            case 0: { // a salary, in dollars every other time
                const bool usd = i % 12 == 0;
                const qint64 amount = 100000 + i * 1000;
                docs += QStringLiteral("{\"id\":%1,\"type\":\"income\",\"date\":\"%2\",\"user\":%3,\"account\":%4,"
                                       "\"currency\":\"%5\",\"category\":4,\"amount_minor\":%6,\"note\":\"Salary\"}\n")
                            .arg(i + 1).arg(date).arg(user).arg(usd ? 2 : 1).arg(usd ? "USD" : "RUB").arg(amount);
                Balance[usd ? 2 : 1] += amount;
                if (month == 3)
                    MarchIncome += inRoubles(amount, usd);
                break;
            }
            case 1:
            case 2:
            case 3: { // two lines of bread and milk
                const bool usd = i % 6 == 3;
                // Both amounts are even for any i, so 90.5 leaves no half kopeck: i = 21 gives
                // 2420 and 9042 cents, which are 219010 and 818301 kopecks. The milk's amount is
                // 9000 + 2i and departs from 1.5 × 6000 once i is above 0; the expected sums
                // follow the amount, not price times quantity.
                const qint64 bread = 2 * (1000 + i * 10), milk = 2 * 4500 + i * 2;
                docs += QStringLiteral("{\"id\":%1,\"type\":\"expense\",\"date\":\"%2\",\"user\":%3,\"account\":%4,"
                                       "\"currency\":\"%5\",\"shop\":1,\"lines\":[{\"commodity\":2,\"category\":2,"
                                       "\"qty\":\"2.000\",\"price_minor\":%6,\"amount_minor\":%7},{\"commodity\":3,"
                                       "\"category\":2,\"qty\":\"1.500\",\"price_minor\":6000,\"amount_minor\":%8}],"
                                       "\"total_minor\":%9}\n")
                            .arg(i + 1).arg(date).arg(user).arg(usd ? 2 : 1).arg(usd ? "USD" : "RUB")
                            .arg(bread / 2).arg(bread).arg(milk).arg(bread + milk);
                Balance[usd ? 2 : 1] -= bread + milk;
                if (month == 3)
                    MarchExpense += inRoubles(bread, usd) + inRoubles(milk, usd);
                break;
            }
            case 4: // a transfer: no income, no expense
                docs += QStringLiteral("{\"id\":%1,\"type\":\"transfer\",\"date\":\"%2\",\"user\":%3,\"from_account\":1,"
                                       "\"to_account\":3,\"currency\":\"RUB\",\"amount_minor\":20000}\n")
                            .arg(i + 1).arg(date).arg(user);
                // Six transfers bring 120000 to account 3 and six exchanges take 54300 from it, so
                // with its opening 0 it closes at 65700 kopecks.
                Balance[1] -= 20000;
                Balance[3] += 20000;
                break;
            default: // roubles into dollars: neither
                docs += QStringLiteral("{\"id\":%1,\"type\":\"exchange\",\"date\":\"%2\",\"user\":%3,\"from_account\":3,"
                                       "\"to_account\":2,\"from_currency\":\"RUB\",\"to_currency\":\"USD\","
                                       "\"from_amount_minor\":9050,\"to_amount_minor\":100,\"rate\":\"90.5000\"}\n")
                            .arg(i + 1).arg(date).arg(user);
                Balance[3] -= 9050;
                Balance[2] += 100;
                break;
            }
        }
        VLHouseholdImportTestWrite(File("documents.jsonl"), docs);
        // Up to here Balance holds the movements alone. Account 3 opens at 0 and needs no line.
        Balance[1] += 1500000;
        Balance[2] += 50000;
    }

    QTemporaryDir Dir;
    QString Source, Database;
    QMap<int, qint64> Balance; // the file's account id -> closing balance in minor units
    qint64 MarchIncome = 0, MarchExpense = 0; // kopecks
};

TEST_F(VLHouseholdImportTest, BalancesEqualTheFilesAndMarchReportsInRoubles)
{
    const THouseholdImportResult r = THouseholdImporter().Import(Source, Database);
    EXPECT_EQ(r.Documents, 36);
    // One line for each of the six incomes and two for each of the 18 expenses, 42 in all;
    // transfers and exchanges add none.
    EXPECT_EQ(r.Lines, 6 + 2 * 18);
    ASSERT_EQ(r.Balances.size(), 3);
    for (auto it = Balance.cbegin(); it != Balance.cend(); ++it)
        EXPECT_EQ(r.Balances.value(QString::number(it.key())), it.value()) << "account " << it.key();
    EXPECT_FALSE(QFileInfo::exists(Database + QStringLiteral(".part")));

    auto storage = std::make_shared<TIBStorage>();
    storage->Connect(QString(), Database, QString(), QString());
    // The report below gets a year and a money type but no storage, so the default must be set
    // before Run. It is taken away again before the connection closes.
    SetDefaultStorage(storage);
    // What the program itself shows as the balances.
    const TVariantDynArray stored = SqlColumn(*storage, QStringLiteral("SELECT Balance FROM Account WHERE Name = ?"),
                                              {QStringLiteral("Cash, USD")});
    ASSERT_EQ(stored.size(), 1);
    EXPECT_DOUBLE_EQ(stored[0].AsDouble(), Balance[2] / 100.0);
    // This balance is read by the account's id through VLAdjustersBalance instead of the stored
    // column; the tolerance of 0.001 lies below one kopeck.
    EXPECT_NEAR(VLAdjustersBalance(*storage, SqlColumn(*storage, QStringLiteral("SELECT Id FROM Account WHERE Name = 'Card'"))[0].AsInt64()),
                Balance[3] / 100.0, 0.001);

    const THouseholdYearReport report = THouseholdYearReport::Run(2025, THouseholdYearReport::RoubleId(*storage));
    // Months is keyed by year and month written together. The sums come as roubles in floating
    // point, so they are rounded to whole kopecks before the exact comparison.
    EXPECT_EQ(qRound64(report.Months.at(202503).first * 100), MarchIncome);
    EXPECT_EQ(qRound64(report.Months.at(202503).second * 100), MarchExpense);
    // Without these two checks a report of zeros could agree with expected sums of zero.
    EXPECT_GT(MarchIncome, 0);
    EXPECT_GT(MarchExpense, 0);
    SetDefaultStorage(nullptr);
    storage->Disconnect();
}

TEST_F(VLHouseholdImportTest, BadInputStopsWithFileLineAndReasonAndLeavesNoDatabase)
{
    struct TCase
    {
        const char *Name;
        std::function<void(const QDir &)> Spoil;
        QString File;
        // Counted from 1, as in VLHouseholdImportTestReplaceLine; the missing file, which has no
        // line to name, expects 0.
        int Line;
        QString Reason;
    } cases[] = {
        {"missing file", [](const QDir &d) { QFile::remove(d.filePath("shops.csv")); }, "shops.csv", 0, "missing"},
        {"not JSON", [](const QDir &d) { VLHouseholdImportTestReplaceLine(d.filePath("documents.jsonl"), 3, "{\"id\":3,"); },
         "documents.jsonl", 3, "not a JSON object"},
        {"unknown account",
         [](const QDir &d) {
             VLHouseholdImportTestReplaceLine(d.filePath("documents.jsonl"), 5,
                                              "{\"id\":5,\"type\":\"transfer\",\"date\":\"2025-03-05\",\"user\":1,"
                                              "\"from_account\":1,\"to_account\":9,\"currency\":\"RUB\",\"amount_minor\":1}");
         },
         "documents.jsonl", 5, "unknown account \"9\""},
        {"unknown commodity",
         [](const QDir &d) {
             VLHouseholdImportTestReplaceLine(d.filePath("documents.jsonl"), 2,
                                              "{\"id\":2,\"type\":\"expense\",\"date\":\"2025-03-02\",\"user\":1,\"account\":1,"
                                              "\"currency\":\"RUB\",\"shop\":1,\"lines\":[{\"commodity\":77,\"category\":2,"
                                              "\"qty\":\"1.000\",\"price_minor\":1,\"amount_minor\":1}],\"total_minor\":1}");
         },
         "documents.jsonl", 2, "unknown commodity \"77\""},
        {"date that does not parse",
         [](const QDir &d) {
             // The last of the 36 lines: 35 good documents come before it, and still no database
             // may remain.
             VLHouseholdImportTestReplaceLine(d.filePath("documents.jsonl"), 36,
                                              "{\"id\":36,\"type\":\"transfer\",\"date\":\"2025-02-30\",\"user\":1,"
                                              "\"from_account\":1,\"to_account\":3,\"currency\":\"RUB\",\"amount_minor\":1}");
         },
         "documents.jsonl", 36, "the date \"2025-02-30\" does not parse"},
        {"rate date that does not parse",
         [](const QDir &d) { VLHouseholdImportTestReplaceLine(d.filePath("rates.csv"), 4, "2025-3-2,USD,90.5000"); },
         "rates.csv", 4, "the date \"2025-3-2\" does not parse"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Written anew so that the damage of the previous case is gone. With the old database
        // removed as well, the two checks at the end speak of this import alone.
        WriteHousehold();
        QFile::remove(Database);
        c.Spoil(QDir(Source));
        // An exception of another type is not caught here; it leaves the loop and fails the test,
        // so the cases after it do not run.
        try {
            THouseholdImporter().Import(Source, Database);
            ADD_FAILURE() << "imported";
        } catch (const EHouseholdImport &e) {
            EXPECT_EQ(e.File, c.File);
            EXPECT_EQ(e.Line, c.Line);
            EXPECT_TRUE(e.Reason.contains(c.Reason)) << qPrintable(e.Reason);
        }
        EXPECT_FALSE(QFileInfo::exists(Database));
        EXPECT_FALSE(QFileInfo::exists(Database + QStringLiteral(".part")));
    }
}

} // namespace
