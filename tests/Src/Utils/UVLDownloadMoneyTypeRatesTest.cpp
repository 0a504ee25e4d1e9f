// The rate download against a stub of the rate service and its pages, on a
// real database restored from the template.
#include "RateServiceTestEnv.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UVLDownloadMoneyTypeRates.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeRateSource.h"

#include <gtest/gtest.h>

namespace {

// Serves the stub servers while a download waits.
class TDownloadRatesServingProgress : public IProgress
{
public:
    // One progress object can serve several downloads: Count is replaced, while Texts keeps
    // growing and Position is not reset here.
    void Start(int count, const QString &text) override
    {
        Count = count;
        Texts.append(text);
    }
    void SetText(const QString &text) override { Texts.append(text); }
    // The stub servers answer from this thread's event loop, so a waiting download gets its reply
    // only if events are processed here. Each call spends at most about 5 ms on them.
    void Step(int delta) override
    {
        Position += delta;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    void SetPosition(int position) override { Position = position; }
    void Finish() override {}
    void CheckInterrupt() override {}

    int Count = 0;
    int Position = 0;
    QStringList Texts;
};

// Order matters, as rows are compared index by index. Codes and dates must be equal, while rates
// may differ by 1e-12 to absorb rounding from dividing by the nominal.
bool SameRows(const TSourceRates &a, const QList<TSourceRate> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].BuyCode != b[i].BuyCode || a[i].SellCode != b[i].SellCode || a[i].Date.Value != b[i].Date.Value ||
            std::fabs(a[i].Rate - b[i].Rate) > 1e-12)
            return false;
    return true;
}

TEST(RateParserTest, NominalLiteralsAndDefaultSellCode)
{
    TRateParser p;
    p.Prologue = {"Курсы на ", "%date%", ":"};
    // Parts between percent signs capture a field; the others are literal text that ends the
    // capture before them. In "JPY|100|41,20;" the captures are JPY, 100 and 41,20.
    p.RateTokens = {"%buycode%", "|", "%nominal%", "|", "%value%", ";"};
    p.Epilogue = "КОНЕЦ";
    p.DefaultSellCode = "RUB";
    p.DateFormat = "dd.mm.yyyy";
    TSourceRates rows;
    // Line breaks are skipped, "|" is matched without regard to case, a nominal of 0 gives no rate,
    // and the rows end at the epilogue.
    p.Parse(QStringLiteral("<html>курсы НА 13.12.2026:\r\nUSD|1|28,5;\nJPY|100|41,20;\nXXX|0|5;\nEUR|1|1\u00a0000.5;"
                           "кОнЕц GBP|1|50;"),
            rows);
    const TDateTime d = EncodeDate(2026, 12, 13);
    // The rate is the value divided by the nominal, so JPY gives 41.20 / 100 = 0.412. No sell code
    // is captured, so RUB comes from DefaultSellCode. XXX has nominal 0 and GBP stands after the
    // epilogue, so neither appears.
    EXPECT_TRUE(SameRows(rows, {{"USD", "RUB", d, 28.5}, {"JPY", "RUB", d, 0.412}, {"EUR", "RUB", d, 1000.5}}));

    // No prologue, no rows.
    rows.clear();
    p.Parse(QStringLiteral("USD|1|28,5;"), rows);
    EXPECT_TRUE(rows.isEmpty());
}

TEST(RateParserTest, ALiteralIsNeverRetriedInsideABrokenMatch)
{
    TRateParser p;
    // A nominal captured in the prologue holds for the rows after it, here 10.
    p.Prologue = {"d=", "%date%", ";", "n=", "%nominal%", ";"};
    p.RateTokens = {"%buycode%", "==>", "%sellcode%", "=", "%value%", ";"};
    p.DateFormat = "yyyy/mm/dd";
    TSourceRates rows;
    // "===>" breaks at its third "=": the buffer goes to the capture and "==>" is not tried
    // again from the second "=", so EUR's row runs on into USD's.
    p.Parse(QStringLiteral("d=2026/1/5;n=10;EUR===>RUB=3;USD==>RUB=2;"), rows);
    // The buy code swallows everything up to the next intact "==>", and the value 2 divided by the
    // prologue's nominal 10 gives 0.2. The date also shows that "mm" and "dd" accept a single
    // digit.
    EXPECT_TRUE(SameRows(rows, {{"EUR===>RUB=3;USD", "RUB", EncodeDate(2026, 1, 5), 0.2}}));
}

TEST(RateParserTest, NumbersDatesAndPaths)
{
    // A comma or a point may separate decimals, and plain, no-break and narrow no-break spaces may
    // group digits. Two commas, an exponent, "inf" and empty text are refused.
    const struct
    {
        const char *Text;
        bool Ok;
        double Value;
    } numbers[] = {{"28,5", true, 28.5},  {"1 234.5", true, 1234.5}, {"1\u00a0234,5", true, 1234.5},
                   {"1\u202f234", true, 1234}, {"", false, 0},       {"1,2,3", false, 0},
                   {"abc", false, 0},     {"inf", false, 0},         {"1e3", false, 0}};
    for (const auto &n : numbers) {
        double v = 0;
        EXPECT_EQ(ParseRateNumber(QString::fromUtf8(n.Text), v), n.Ok) << n.Text;
        // The output is compared only on success, so nothing is demanded of it after a failed
        // parse.
        if (n.Ok) {
            EXPECT_DOUBLE_EQ(v, n.Value) << n.Text;
        }
    }
    // Separators must match the format, the day must exist in the calendar, and a two-digit year
    // 26 is read as 2026.
    const struct
    {
        const char *Text, *Format;
        bool Ok;
        int Y, M, D;
    } dates[] = {{"13.12.2026", "dd.mm.yyyy", true, 2026, 12, 13}, {"12/13/2026", "mm/dd/yyyy", true, 2026, 12, 13},
                 {"2026-12-13", "yyyy-mm-dd", true, 2026, 12, 13}, {"13.12.26", "dd.mm.yy", true, 2026, 12, 13},
                 {"13-12-2026", "dd.mm.yyyy", false, 0, 0, 0},     {"31.02.2026", "dd.mm.yyyy", false, 0, 0, 0},
                 {"", "dd.mm.yyyy", false, 0, 0, 0}};
    for (const auto &d : dates) {
        TDateTime v;
        EXPECT_EQ(ParseRateDate(QString::fromUtf8(d.Text), QString::fromUtf8(d.Format), v), d.Ok) << d.Text;
        if (d.Ok) {
            EXPECT_EQ(v.Value, EncodeDate(d.Y, d.M, d.D).Value) << d.Text;
        }
    }
    EXPECT_EQ(MakeRatePagePath("/daily?d=%s&x=1", "20261213"), "/daily?d=20261213&x=1");
    // A page path needs exactly one %s and no other percent sign: none, two, a %d, a trailing
    // percent and an escaped space are each refused.
    for (const char *bad : {"/daily", "/%s/%s", "/%d%s", "/%s%", "/%20%s"})
        EXPECT_THROW(MakeRatePagePath(QString::fromUtf8(bad), "x"), EGUIException) << bad;
}

class RateDownloadTest : public TRateServiceTest
{
protected:
    void SetUp() override
    {
        TRateServiceTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is checked
        // before the database is used. Rub is created first, and a later test stores its rates
        // with Rub as the smaller id.
        if (HasFatalFailure())
            return;
        Rub = NewMoneyType("Рубль", "RUB");
        Usd = NewMoneyType("Доллар", "USD");
        Eur = NewMoneyType("Евро", "EUR");
        Gbp = NewMoneyType("Фунт", "GBP");
    }

    // Writes a rate straight to the database, in the direction given, as the state that exists
    // before a download.
    static TId NewRate(TDateTime date, TId buy, TId sell, double rate)
    {
        TMoneyTypeRate r;
        r.SetAttrValue("RateDate", date);
        r.SetAttrValue("BuyMoneyType", buy);
        r.SetAttrValue("SellMoneyType", sell);
        r.SetAttrValue("Rate", rate);
        r.Save();
        return r.Id();
    }
    QStringList SourceCodes()
    {
        QStringList codes;
        // The ordering makes the list comparable with a fixed expected one.
        for (const TVariant &v : Column("SELECT Code FROM MoneyTypeRateSource ORDER BY Code"))
            codes.append(v.AsString());
        return codes;
    }

    TId Rub = 0, Usd = 0, Eur = 0, Gbp = 0;
};

TEST_F(RateDownloadTest, DownloadFetchesEachIntervalAndTheLastDay)
{
    const TId source = NewSource("CB");
    // Only this day has a page with rates, so every row expected below comes from the request for
    // 20260104.
    Pages["20260104"] = Cp1251Page("<pre>Курсы на 04.01.2026:\nUSD|1|90,5;EUR|1|99;</pre>");
    TDownloadMoneyTypeRates request;
    request.ProxyParams()->Mode = ipmNone;
    request.SetAttrValue("Source", source);
    request.SetAttrValue("DateFrom", EncodeDate(2026, 1, 1));
    request.SetAttrValue("DateTo", EncodeDate(2026, 1, 9));
    // From 1 January in steps of 3 come days 1, 4 and 7. The next, 10, is past the end, so the
    // last day, 9, is fetched instead.
    request.SetAttrValue("Interval", 3);
    auto progress = std::make_shared<TDownloadRatesServingProgress>();
    request.Download(progress);

    QStringList paths;
    for (const THttpStubRequest &r : Stub.Requests)
        paths.append(QString::fromLatin1(r.Method() + ' ' + r.Target()));
    // The service is asked once, first, for the page format; the pages then follow in date order.
    EXPECT_EQ(paths, (QStringList{"POST /services/rates.php", "GET /daily?d=20260101", "GET /daily?d=20260104",
                                  "GET /daily?d=20260107", "GET /daily?d=20260109"}));
    // The progress counts the four pages and leaves out the service request.
    EXPECT_EQ(progress->Count, 4);
    EXPECT_EQ(progress->Position, 4);
    EXPECT_TRUE(SameRows(request.Rows(), {{"USD", "RUB", EncodeDate(2026, 1, 4), 90.5},
                                          {"EUR", "RUB", EncodeDate(2026, 1, 4), 99}}));

    // Another period starts from nothing: the earlier rows would reach its review.
    request.SetAttrValue("DateTo", EncodeDate(2026, 1, 2));
    // Days 1 and 2 have no page, so any row left now could only have come from the previous
    // download.
    request.SetAttrValue("Interval", 1);
    request.Download(progress);
    EXPECT_TRUE(request.Rows().isEmpty());
}

TEST_F(RateDownloadTest, ValidateAndUnexpectedFormats)
{
    TDownloadMoneyTypeRates request;
    request.ProxyParams()->Mode = ipmNone;
    // Nothing is set yet, so a required field is missing.
    EXPECT_THROW(request.Validate(), EFieldRequired);
    request.SetAttrValue("Source", NewSource("OTHER"));
    request.SetAttrValue("DateFrom", EncodeDate(2026, 1, 1));
    request.SetAttrValue("DateTo", EncodeDate(2026, 1, 1));
    request.SetAttrValue("Interval", 0);
    try {
        request.Validate();
        // Reached only if no exception came, which would otherwise let the test pass unnoticed.
        ADD_FAILURE();
    } catch (const EGUIException &e) {
        EXPECT_EQ(e.Message(), "Интервал обновления курсов должен быть положительным числом");
    }
    request.SetAttrValue("Interval", 1);
    // The service does not know the source.
    EXPECT_THROW(request.Download(std::make_shared<TDownloadRatesServingProgress>()), EGUIException);

    // This path format breaks the rule for page paths, having a %d beside the %s, so the download
    // must stop before asking for a page.
    FormatAnswer = THttpStubServer::ServiceAnswer({{"server_name", "x"}, {"path_fmt", "/%d%s"}});
    request.SetAttrValue("Source", NewSource("CB"));
    try {
        request.Download(std::make_shared<TDownloadRatesServingProgress>());
        ADD_FAILURE();
    } catch (const EGUIException &e) {
        EXPECT_EQ(e.Message(), "Неожиданный ответ сервера");
    }
    // One request to the service for each of the two Download calls.
    EXPECT_EQ(Stub.Requests.size(), 2); // no page was asked for
}

TEST_F(RateDownloadTest, BuildRatesUpdatesEitherDirectionAndSavesMarkedRows)
{
    const TDateTime d1 = EncodeDate(2026, 1, 4), d2 = EncodeDate(2026, 1, 5);
    const TId source = NewSource("CB");
    // Stored with the smaller id buying: RUB per USD is 1/0.0125 = 80.
    const TId usdRub = NewRate(d1, Rub, Usd, 0.0125);
    // This EUR rate is of d1 while the downloaded EUR rows are of d2, so it is not a match for
    // them and must not be updated.
    const TId eurRubOld = NewRate(d1, Rub, Eur, 0.01);
    TSourceRates rows;
    // Codes match without regard to case, so "usd" finds USD. The next row's XXX is no known money
    // type and is dropped.
    rows.append({"usd", "RUB", d1, 90.5});
    rows.append({"XXX", "RUB", d1, 5});
    rows.append({"EUR", "RUB", d2, 99});
    rows.append({"EUR", "RUB", d2, 100}); // a later row of the same day and pair wins
    TDownloadedMoneyTypeRates rates;
    TIdArray unmatched;
    rows.BuildRates(rates, unmatched);

    // Lists the money types that the rows gave no rate for. RUB is absent because it took part as
    // the sell side.
    EXPECT_EQ(unmatched, TIdArray{Gbp});
    ASSERT_EQ(rates.Count(), 2);
    const TMoneyTypeRate *updated = rates.Rate(0);
    // The stored RUB to USD row is reused under its own id, but turned round to the direction of
    // the download, so its rate reads 90.5 and not 1/90.5.
    EXPECT_EQ(updated->Id(), usdRub);
    EXPECT_EQ(updated->BuyMoneyType, Usd);
    EXPECT_EQ(updated->SellMoneyType, Rub);
    EXPECT_DOUBLE_EQ(updated->Rate, 90.5);
    const TMoneyTypeRate *added = rates.Rate(1);
    // No rate is stored for EUR on d2, so this is a new record, and the two rows of that day
    // collapse into one with the later value, 100.
    EXPECT_TRUE(added->IsNew());
    EXPECT_EQ(added->BuyMoneyType, Eur);
    EXPECT_DOUBLE_EQ(added->Rate, 100);

    // Leaves only the USD row marked, so Save must write that one alone.
    rates.SetMarked(1, false);
    rates.Save(source);
    // The stored EUR rate left the review but stays; the unmarked row stays unsaved.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM MoneyTypeRate").AsInteger(), 2);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM MoneyTypeRate WHERE Id = ?", {eurRubOld}).AsInteger(), 1);
    // Saving turns the pair back to the stored direction, so 90.5 is written as 1/90.5, about
    // 0.01105.
    EXPECT_NEAR(Cell("SELECT Rate FROM MoneyTypeRate WHERE Id = ?", {usdRub}).AsDouble(), 1 / 90.5, 1e-12);
    // The source takes the date of the saved row, d1; the d2 row was unmarked and does not count.
    EXPECT_EQ(Cell("SELECT LastUpdated FROM MoneyTypeRateSource WHERE Id = ?", {source}).AsDateTime().Value, d1.Value);

    // Nothing marked: nothing saved and the source keeps its date.
    TDownloadedMoneyTypeRates none;
    TSourceRates later;
    later.append({"GBP", "RUB", d2, 110});
    later.BuildRates(none, unmatched);
    ASSERT_EQ(none.Count(), 1);
    none.SetMarked(0, false);
    none.Save(source);
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM MoneyTypeRate").AsInteger(), 2);
    EXPECT_EQ(Cell("SELECT LastUpdated FROM MoneyTypeRateSource WHERE Id = ?", {source}).AsDateTime().Value, d1.Value);
    // SaveAll takes no source and is refused with an exception.
    EXPECT_THROW(none.SaveAll(), EKernel);
}

TEST_F(RateDownloadTest, UpdateSourcesSyncsTheListAndAMalformedAnswerChangesNothing)
{
    NewSource("B");
    NewSource("C");
    TDownloadMoneyTypeRates request;
    request.ProxyParams()->Mode = ipmNone;
    // Starting at -1 makes sure that the zeros and ones checked later were really written.
    int added = -1, deleted = -1;
    // The codes are a zero-separated list, so the length 3 is given explicitly; otherwise the
    // array would end at the first zero. This answer has no names at all.
    SourcesAnswer = THttpStubServer::ServiceAnswer({{"codes", QByteArray("A\0B", 3)}});
    EXPECT_THROW(request.UpdateSources(std::make_shared<TDownloadRatesServingProgress>(), added, deleted), EGUIException);
    // Two codes but a single name: the lists must be of equal length.
    SourcesAnswer = THttpStubServer::ServiceAnswer({{"codes", QByteArray("A\0B", 3)}, {"names", "Банк А"}});
    EXPECT_THROW(request.UpdateSources(std::make_shared<TDownloadRatesServingProgress>(), added, deleted), EGUIException);
    EXPECT_EQ(SourceCodes(), (QStringList{"B", "C"}));

    // The table holds B and C. A is new and is added, C is no longer listed and is deleted, and B
    // stays, which gives one of each.
    SourcesAnswer = THttpStubServer::ServiceAnswer({{"codes", ZeroList({"A", "B"})}, {"names", ZeroList({"Банк А", "Банк Б"})}});
    request.UpdateSources(std::make_shared<TDownloadRatesServingProgress>(), added, deleted);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(SourceCodes(), (QStringList{"A", "B"}));
    EXPECT_EQ(Cell("SELECT Name FROM MoneyTypeRateSource WHERE Code = 'A'").AsString(), "Банк А");
    // The same answer again finds nothing to change, and both counters are set afresh instead of
    // adding up.
    request.UpdateSources(std::make_shared<TDownloadRatesServingProgress>(), added, deleted);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(deleted, 0);
}

TEST_F(RateDownloadTest, ChoosingASourceSetsThePeriod)
{
    const TDateTime today = Date();
    TDownloadMoneyTypeRates request;
    // With this update kind, choosing the source sets a period of today alone with an interval of
    // 1.
    request.SetAttrValue("Source", NewSource("CB", mtrukLastRates));
    EXPECT_EQ(request.DateFrom.Value, today.Value);
    EXPECT_EQ(request.DateTo.Value, today.Value);
    EXPECT_EQ(request.Interval, 1);

    TMoneyTypeRateSource since;
    since.SetAttrValue("Name", "S");
    since.SetAttrValue("Code", "S");
    // The enum is cast because the attribute is set as a plain integer.
    since.SetAttrValue("UpdateKind", qint32(mtrukSinceLastUpdate));
    since.SetAttrValue("UpdateInterval", 7);
    since.SetAttrValue("LastUpdated", today); // updated today already
    since.Save();
    request.SetAttrValue("Source", since.Id());
    // The period starts no later than today even when the last update was today, so it is never
    // empty here. The interval comes from the source.
    EXPECT_EQ(request.DateFrom.Value, today.Value);
    EXPECT_EQ(request.DateTo.Value, today.Value);
    EXPECT_EQ(request.Interval, 7);

    // The user's dates keep their order.
    request.SetAttrValue("DateTo", today - 3);
    // Moving the end before the start pulls the start back with it.
    EXPECT_EQ(request.DateFrom.Value, (today - 3).Value);
    // The other way round, a start later than the end pushes the end forward, from three days ago
    // to today.
    request.SetAttrValue("DateFrom", today);
    EXPECT_EQ(request.DateTo.Value, today.Value);
}

} // namespace
