/*
 * Exercises exchange rates from saving to lookup against a test database. Rates saved through the
 * model are read back as merged histories, where days without a direct rate are filled through a
 * third money type, then as the editable history of a money type, and finally through getters that
 * answer for a given day. A stored pair has one normal direction, so many expectations are
 * inverses of the saved numbers. The today getter and its clock are shared beyond a single test
 * and are reset in TearDown.
 */
#include "FinanceTestEnv.h"
#include "LoggedQuery.h"
#include "RaisedMessage.h"
#include "UKDefaultSettingsManager.h"
#include "UKStoredObjectSaveNotifier.h"
#include "UVLIBStorage.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "UVLMoneyTypeRate.h"
#include "UVLMoneyTypeRateGetter.h"

namespace {

// Answers the history's question and remembers it.
class TAnswerer : public ISpecialConsumer
{
public:
    void SpecialRequest(TEventNotifier *, int code, const TVariantDynArray &params, TVariant &result) override
    {
        EXPECT_EQ(code, mtrrReplaceRate);
        Questions << params.value(0).AsString();
        // A 1 lets the replacement go ahead; a 0 makes AddRate give up with EAbort.
        result = Answer;
    }
    QStringList Questions;
    int Answer = 1;
};

class MoneyTypeRates : public TFinanceDbTest
{
protected:
    void SetUp() override
    {
        TFinanceDbTest::SetUp();
        Notifier = TStoredObjectSaveNotifier::Create(Storage);
        // Created in this order, so that their ids grow in it.
        Rub = NewNamed<TMoneyType>("Рубль");
        Usd = NewNamed<TMoneyType>("Доллар");
        Eur = NewNamed<TMoneyType>("Евро");
        Gbp = NewNamed<TMoneyType>("Фунт");
    }

    void TearDown() override
    {
        // The today getter and the clock outlive the fixture. Left in place, they would carry this
        // test's rates into the next one, and the clock could still refer to a local variable of a
        // finished test body.
        FreeTodayMoneyTypeRateGetter();
        SetRateGetterClock(nullptr);
        TFinanceDbTest::TearDown();
    }

    // A rate given as units of Sell per unit of Buy, stored by the model.
    TId SaveRate(TId buy, TId sell, double rate, TDateTime date)
    {
        // The row may be stored turned round, because the smaller id always becomes the buying
        // side: SaveRate(Usd, Rub, 90) ends up as Rub bought, Usd sold, at 1 / 90.
        TMoneyTypeRate r;
        r.SetAttrValue("BuyMoneyType", buy);
        r.SetAttrValue("SellMoneyType", sell);
        r.SetAttrValue("Rate", rate);
        r.SetAttrValue("RateDate", date);
        r.Save();
        return r.Id();
    }

    struct TRow
    {
        TDateTime Date;
        bool Cross;
        double Rate; // units of M1 per unit of M2
    };
    QList<TRow> Merged(TId m1, TId m2, const TVariant &begin = TVariant::Null(), const TVariant &end = TVariant::Null())
    {
        QList<TRow> rows;
        // A null bound leaves that side of the period open. Rows come newest first, and RateOfRow
        // turns each into units of m1 per unit of m2 whichever way it is stored.
        IQueryPtr q = OpenAllRatesQuery(begin, end, m1, m2);
        q->Execute();
        while (q->Next())
            rows << TRow{q->GetValue(mtrcRateDate).AsDateTime(), q->GetValue(mtrcIsCrossRate).AsInteger() == 1,
                         RateOfRow(*q, m2)};
        return rows;
    }

    void ExpectRows(const QList<TRow> &actual, const QList<TRow> &expected)
    {
        // Stops this helper before the loop can index past the shorter list; the calling test
        // itself carries on.
        ASSERT_EQ(actual.size(), expected.size());
        for (int i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(actual[i].Date, expected[i].Date);
            EXPECT_EQ(actual[i].Cross, expected[i].Cross);
            EXPECT_NEAR(actual[i].Rate, expected[i].Rate, 1e-9);
        }
    }

    TStoredObjectSaveNotifierPtr Notifier;
    TId Rub = 0, Usd = 0, Eur = 0, Gbp = 0;
};

// ---------------------------------------------------------------------------
// Single rates

TEST_F(MoneyTypeRates, SavedRateHasTheSmallerIdBuyingAndBadRatesAreRefused)
{
    Exec("INSERT INTO MoneyType (Id, Name, Name_mir) VALUES (3, 'Три', 'ТРИ')");
    Exec("INSERT INTO MoneyType (Id, Name, Name_mir) VALUES (7, 'Семь', 'СЕМЬ')");
    // Seven is bought for 0.5 of three, so the stored row has to say that one unit of 3 costs 1 /
    // 0.5 = 2 units of 7.
    const TId id = SaveRate(7, 3, 0.5, Day(2026, 1, 5));
    EXPECT_EQ(Cell("SELECT BuyMoneyType FROM MoneyTypeRate WHERE Id = ?", {id}).AsInt64(), 3);
    EXPECT_EQ(Cell("SELECT SellMoneyType FROM MoneyTypeRate WHERE Id = ?", {id}).AsInt64(), 7);
    EXPECT_DOUBLE_EQ(Cell("SELECT Rate FROM MoneyTypeRate WHERE Id = ?", {id}).AsDouble(), 2.0);

    EXPECT_EQ(RaisedMessage([&] { SaveRate(Rub, Rub, 1, Day(2026, 1, 5)); }), "Валюты курса должны быть различны");
    const QString positive = "Курс валюты должен быть положительным";
    TMoneyTypeCrossRate r;
    // NaN compares false with everything, so a plain "less than or equal to zero" test would let
    // it through.
    for (double bad : {0.0, -2.0, std::nan("")}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(RaisedMessage([&] { r.SetAttrValue("Rate", bad); }), positive);
        EXPECT_EQ(RaisedMessage([&] { r.SetAttrValue("EffRate", bad); }), positive);
        EXPECT_EQ(RaisedMessage([&] { r.SetAttrValue("EffInvRate", bad); }), positive);
    }
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM MoneyTypeRate").AsInteger(), 1);
}

// ---------------------------------------------------------------------------
// Merged histories

TEST_F(MoneyTypeRates, MergedHistoryFillsDaysWithoutDirectRateByCrossRates)
{
    SaveRate(Usd, Rub, 90, Day(2026, 3, 1));
    SaveRate(Usd, Rub, 92, Day(2026, 3, 3));
    // On 2 March the dollar has no direct rate, but the euro is known in both: 100 roubles / 1.1
    // dollars gives about 90.91 roubles per dollar.
    SaveRate(Eur, Rub, 100, Day(2026, 3, 2));
    SaveRate(Eur, Usd, 1.1, Day(2026, 3, 2));
    ExpectRows(Merged(Rub, Usd), {{Day(2026, 3, 3), false, 92}, {Day(2026, 3, 2), true, 100 / 1.1},
                                  {Day(2026, 3, 1), false, 90}});
    // The other way round the same days, inverted; and limited by dates.
    ExpectRows(Merged(Usd, Rub), {{Day(2026, 3, 3), false, 1 / 92.0}, {Day(2026, 3, 2), true, 1.1 / 100},
                                  {Day(2026, 3, 1), false, 1 / 90.0}});
    ExpectRows(Merged(Rub, Usd, Day(2026, 3, 2), Day(2026, 3, 2)), {{Day(2026, 3, 2), true, 100 / 1.1}});

    // The money type's history shows the same through its own rates.
    TMoneyType rub;
    rub.LoadById(Rub);
    TMoneyTypeRates *h = rub.GetRates(Usd);
    ASSERT_EQ(h->Count(), 3);
    EXPECT_NEAR(h->Rate(1)->EffRate(), 100 / 1.1, 1e-9);
    EXPECT_TRUE(h->Rate(1)->IsCrossRate);
    EXPECT_NEAR(h->Rate(2)->EffInvRate(), 1 / 90.0, 1e-12);
    // The history runs from newest to oldest. A stored day gives its own index, a missing day the
    // place where it would go: 0 for a date newer than all, Count for one older than all.
    EXPECT_EQ(h->FindDateIndex(Day(2026, 3, 2)), 1);
    EXPECT_EQ(h->FindDateIndex(Day(2026, 4, 1)), 0);
    EXPECT_EQ(h->FindDateIndex(Day(2026, 2, 1)), 3);
    // A cross row is calculated from other pairs and has no record of its own, so both editing and
    // deleting it are refused and the count stays at 3.
    EXPECT_EQ(RaisedMessage([&] { h->Rate(1)->SetAttrValue("EffRate", 91); }), "Кросс-курс не может быть изменен");
    EXPECT_EQ(RaisedMessage([&] { h->Delete(1); }), "Кросс-курс не может быть изменен");
    EXPECT_EQ(h->Count(), 3);
}

TEST_F(MoneyTypeRates, DirectRowsAreThoseOfThePairInEitherOrientation)
{
    // Even days swap the sides and invert the number, so day 2 says 1 / 92 dollar per rouble,
    // which is again 92 roubles per dollar.
    for (int d = 1; d <= 6; ++d)
        SaveRate(d % 2 ? Usd : Rub, d % 2 ? Rub : Usd, d % 2 ? 90 + d : 1 / (90.0 + d), Day(2026, 9, d));
    SaveRate(Eur, Gbp, 0.9, Day(2026, 9, 4)); // another pair, no cross rate for this one
    const TVariantDynArray expected = Column(
        "SELECT Id FROM MoneyTypeRate WHERE BuyMoneyType = ? AND SellMoneyType = ? OR BuyMoneyType = ? AND "
        "SellMoneyType = ? ORDER BY RateDate DESC",
        {Rub, Usd, Usd, Rub});
    ASSERT_EQ(expected.size(), 6);
    for (const auto &[m1, m2] : {std::pair{Rub, Usd}, std::pair{Usd, Rub}}) {
        IQueryPtr q = OpenAllRatesQuery(TVariant::Null(), Day(2026, 9, 5), m1, m2);
        q->Execute();
        TVariantDynArray ids;
        while (q->Next())
            ids << q->GetValue(mtrcId);
        // The end date of 5 September cuts off the rate of the 6th, which is the first of the
        // expected ids because they are sorted newest first.
        EXPECT_EQ(ids, expected.mid(1));
    }
}

TEST_F(MoneyTypeRates, CrossRateTakesTheLatestThirdRateAndDirectRatesWin)
{
    // Day 10: RUB against EUR and GBP; EUR/USD known from day 7, GBP/USD on day 10 itself.
    SaveRate(Eur, Rub, 100, Day(2026, 5, 10));
    SaveRate(Gbp, Rub, 150, Day(2026, 5, 10));
    SaveRate(Eur, Usd, 1.25, Day(2026, 5, 7));
    SaveRate(Gbp, Usd, 1.5, Day(2026, 5, 10));
    SaveRate(Gbp, Usd, 2, Day(2026, 5, 1));
    // Crossing through the euro would give 100 / 1.25 = 80, but its dollar rate is from day 7. The
    // pound's is from day 10 and therefore wins with 150 / 1.5 = 100.
    ExpectRows(Merged(Rub, Usd), {{Day(2026, 5, 10), true, 150 / 1.5}});

    // A direct rate of the day beats any cross rate.
    SaveRate(Usd, Rub, 75, Day(2026, 5, 10));
    ExpectRows(Merged(Rub, Usd), {{Day(2026, 5, 10), false, 75}});

    // Any third money type serves, unless the user chose the one to cross through.
    SaveRate(Gbp, Rub, 150, Day(2026, 5, 9));
    // On day 9 the pound's rate of day 10 is still in the future, so the one of day 1 applies: 150
    // / 2 = 75.
    ExpectRows(Merged(Rub, Usd, TVariant::Null(), Day(2026, 5, 9)), {{Day(2026, 5, 9), true, 150 / 2.0}});
    GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>()->SetAttrValue("CrossRateMoneyType", Eur);
    // With the euro chosen, the pound no longer serves, and the euro has no rouble rate up to day
    // 9. The rate saved next, for day 8, brings a row back, using the dollar rate carried over
    // from day 7.
    ExpectRows(Merged(Rub, Usd, TVariant::Null(), Day(2026, 5, 9)), {});
    SaveRate(Eur, Rub, 99, Day(2026, 5, 8));
    ExpectRows(Merged(Rub, Usd, TVariant::Null(), Day(2026, 5, 9)), {{Day(2026, 5, 8), true, 99 / 1.25}});
}

// ---------------------------------------------------------------------------
// Typed rates

TEST_F(MoneyTypeRates, AddRateAsksBeforeReplacingADirectRateAndReplacesCrossRatesSilently)
{
    SaveRate(Usd, Rub, 90, Day(2026, 3, 1));
    SaveRate(Eur, Rub, 100, Day(2026, 3, 2));
    SaveRate(Eur, Usd, 1.25, Day(2026, 3, 2));
    TMoneyType rub;
    rub.LoadById(Rub);
    TAnswerer answerer;
    rub.SetSpecialConsumer(&answerer);
    TMoneyTypeRates *h = rub.GetRates(Usd);
    ASSERT_EQ(h->Count(), 2);

    // No: nothing changes, silently.
    answerer.Answer = 0;
    EXPECT_THROW(h->AddRate(Day(2026, 3, 1), 95), EAbort);
    ASSERT_EQ(answerer.Questions.size(), 1);
    EXPECT_EQ(answerer.Questions[0], "Заменить текущий курс на 01.03.2026?");
    // Index 1 is 1 March, since the cross rate of 2 March is newer and sits at 0.
    EXPECT_DOUBLE_EQ(h->Rate(1)->EffRate(), 90);
    EXPECT_FALSE(rub.IsModified());

    // Yes: overwritten in place.
    answerer.Answer = 1;
    h->AddRate(Day(2026, 3, 1), 95);
    EXPECT_EQ(h->Count(), 2);
    EXPECT_DOUBLE_EQ(h->Rate(1)->EffRate(), 95);

    // A cross day and a new day: no question.
    h->AddRate(Day(2026, 3, 2), 81);
    h->AddRate(Day(2026, 3, 5), 83);
    // Still two questions, the refused one and the accepted one. The 81 typed for 2 March took the
    // place of a calculated 100 / 1.25 = 80 without asking.
    EXPECT_EQ(answerer.Questions.size(), 2);
    ASSERT_EQ(h->Count(), 3);
    EXPECT_FALSE(h->Rate(1)->IsCrossRate);
    EXPECT_TRUE(rub.IsModified());
    rub.Save();
    ExpectRows(Merged(Rub, Usd), {{Day(2026, 3, 5), false, 83}, {Day(2026, 3, 2), false, 81},
                                  {Day(2026, 3, 1), false, 95}});
    // The cross rate's row (a EUR rate) is untouched.
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM MoneyTypeRate").AsInteger(), 5);

    // A deleted direct rate gives way to the cross rate of its day.
    h->Delete(1);
    // The count does not drop, because the calculated 80 for 2 March takes the freed place at
    // once.
    ASSERT_EQ(h->Count(), 3);
    EXPECT_TRUE(h->Rate(1)->IsCrossRate);
    EXPECT_NEAR(h->Rate(1)->EffRate(), 80, 1e-9);
    rub.Save();
    ExpectRows(Merged(Rub, Usd), {{Day(2026, 3, 5), false, 83}, {Day(2026, 3, 2), true, 80},
                                  {Day(2026, 3, 1), false, 95}});
    EXPECT_EQ(Cell("SELECT COUNT(*) FROM MoneyTypeRate").AsInteger(), 4);
}

TEST_F(MoneyTypeRates, RatesTypedForANewMoneyTypeAreSavedWithItsId)
{
    TMoneyType chf;
    chf.SetAttrValue("Name", "Франк");
    TMoneyTypeRates *h = chf.GetRates(Rub);
    EXPECT_EQ(h->Count(), 0);
    h->AddRate(Day(2026, 6, 1), 0.01); // francs per rouble
    EXPECT_TRUE(chf.IsModified());
    chf.Save();
    // The rouble was created first and has the smaller id, so the row is stored in the direction
    // typed and 0.01 is not inverted.
    const TVariantDynArray rows = Column("SELECT Rate FROM MoneyTypeRate WHERE BuyMoneyType = ? AND SellMoneyType = ?",
                                         {Rub, chf.Id()});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_DOUBLE_EQ(rows[0].AsDouble(), 0.01);
    EXPECT_FALSE(chf.IsModified());

    // A reload reads the history again.
    Exec("UPDATE MoneyTypeRate SET Rate = 0.02");
    chf.LoadById(chf.Id());
    // The history obtained before the reload is still the one in use, and it must show the new
    // value.
    EXPECT_DOUBLE_EQ(h->Rate(0)->EffRate(), 0.02);
}

// ---------------------------------------------------------------------------
// Getters

TEST_F(MoneyTypeRates, PairGetterWalksOneQueryBackInTime)
{
    for (int d = 1; d <= 9; d += 2)
        SaveRate(Usd, Rub, 90 + d, Day(2026, 7, d));
    // Days 1, 3, 5, 7 and 9 hold 91 to 99. The getter only moves back in time: the same day may be
    // asked twice and days may be skipped, day 7 giving 97 and day 3 giving 93, but a later day
    // than before raises EKernel.
    TMoneyTypePairRateGetter g(Usd, Rub);
    EXPECT_DOUBLE_EQ(g.GetRate(Day(2026, 7, 10)), 99);
    EXPECT_DOUBLE_EQ(g.GetRate(Day(2026, 7, 10)), 99);
    EXPECT_DOUBLE_EQ(g.GetRate(Day(2026, 7, 7)), 97);
    EXPECT_DOUBLE_EQ(g.GetRate(Day(2026, 7, 3)), 93);
    EXPECT_EQ(g.OpenCount(), 1);
    EXPECT_THROW(g.GetRate(Day(2026, 7, 12)), EKernel);

    // Towards one target from several sources.
    TMoneyTypeRateGetter toRub(Rub);
    EXPECT_DOUBLE_EQ(toRub.GetRate(Day(2026, 7, 4), Rub), 1);
    EXPECT_DOUBLE_EQ(toRub.GetRate(Day(2026, 7, 4), Usd), 93);
    EXPECT_DOUBLE_EQ(toRub.GetRate(Day(2026, 7, 2), Usd), 91);
    // Each source has its own pair getter, so the two dollar lookups share one query. The rouble
    // into itself is simply 1.
    EXPECT_EQ(toRub.PairGetter(Usd)->OpenCount(), 1);
}

TEST_F(MoneyTypeRates, PairGetterInvertsAndNamesAMissingRate)
{
    // Stored as buy = target, sell = source.
    SaveRate(Rub, Usd, 4, Day(2026, 2, 1));
    TMoneyTypePairRateGetter g(Usd, Rub);
    EXPECT_DOUBLE_EQ(g.GetRate(Day(2026, 2, 3)), 0.25);
    EXPECT_EQ(RaisedMessage([&] { g.GetRate(Day(2026, 1, 31)); }),
              "Не найден курс обмена валют \"Доллар\" и \"Рубль\" на 31.01.2026");
    EXPECT_THROW(g.GetRate(Day(2026, 1, 30)), EMoneyTypeRateNotFound);
    // Once the rows have run out, an even earlier day fails again without opening a second query.
    EXPECT_EQ(g.OpenCount(), 1) << "the end stays the end";
}

TEST_F(MoneyTypeRates, PairGetterToldItsSpanReadsItAtOnceAndAnswersAsWithout)
{
    // USD in roubles on days 3, 5 and 8; EUR in roubles on days 2 and 6; GBP has none. Cross rates go through RUB.
    SaveRate(Usd, Rub, 90, Day(2026, 7, 3));
    SaveRate(Usd, Rub, 92, Day(2026, 7, 5));
    SaveRate(Usd, Rub, 95, Day(2026, 7, 8));
    SaveRate(Eur, Rub, 100, Day(2026, 7, 2));
    SaveRate(Eur, Rub, 101, Day(2026, 7, 6));
    GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>()->SetAttrValue("CrossRateMoneyType", Rub);
    // Real rates are positive, so -1 cannot be mistaken for one.
    constexpr double None = -1; // no rate on or before the day
    struct TCase
    {
        const char *What;
        TId Source, Target;
        int First, Last; // the span's days of July
        QList<std::pair<int, double>> Answers; // days asked, latest first
        bool Paged; // read further a page at a time, as without a span
    };
    // Cross rates are dated by the source's own rates. Dollar to euro on day 6 uses the dollar row
    // of day 5 with the euro rate known then, 92 / 100, although the euro has a newer 101 on day
    // 6. Euro to dollar has no answer on day 5, because the euro row of day 2 is older than any
    // dollar rate.
    const TCase cases[] = {
        {"on, between and before stored days", Usd, Rub, 1, 9,
         {{9, 95}, {8, 95}, {7, 92}, {5, 92}, {4, 90}, {3, 90}, {2, None}}, false},
        {"the inverse pair", Rub, Usd, 1, 9, {{8, 1 / 95.0}, {4, 1 / 90.0}}, false},
        {"a span beginning between stored days", Usd, Rub, 4, 6, {{6, 92}, {4, 90}}, false},
        {"a span beginning before the first rate", Usd, Rub, 2, 4, {{4, 90}, {3, 90}, {2, None}}, false},
        {"cross rates through the base", Usd, Eur, 3, 8, {{8, 95 / 101.0}, {6, 92 / 100.0}, {3, 90 / 100.0}}, false},
        {"a cross day whose third money type has no rate yet", Eur, Usd, 5, 7, {{7, 101 / 92.0}, {5, None}}, true},
        {"a pair without rates", Gbp, Rub, 1, 9, {{9, None}}, false},
        {"a day after the span", Usd, Rub, 6, 7, {{9, 95}, {7, 92}, {4, 90}}, true},
    };
    // A separate connection to the same database, so the log holds only what the getters under
    // test execute.
    auto logging = std::make_shared<TStatementLoggingStorage<TIBStorage>>();
    logging->Connect(QString(), Path, QString(), QString());
    for (const TCase &c : cases) {
        for (const bool span : {true, false}) {
            SCOPED_TRACE(std::string(c.What) + (span ? ", span told" : ", no span"));
            // Without this, a paged read from an earlier run would count for the current one.
            logging->Statements.clear();
            TMoneyTypePairRateGetter g(c.Source, c.Target, logging);
            // The span has to be told before the first GetRate, as it decides how the rows are
            // read.
            if (span)
                g.SetSpan(Day(2026, 7, c.First), Day(2026, 7, c.Last));
            for (const auto &[day, rate] : c.Answers) {
                SCOPED_TRACE(day);
                if (rate == None) {
                    EXPECT_THROW(g.GetRate(Day(2026, 7, day)), EMoneyTypeRateNotFound);
                } else {
                    EXPECT_NEAR(g.GetRate(Day(2026, 7, day)), rate, 1e-12);
                }
            }
            if (span) {
                EXPECT_EQ(!logging->Statements.filter("FIRST (:PageSize)").isEmpty(), c.Paged);
            }
        }
    }
    logging->Disconnect();
}

TEST_F(MoneyTypeRates, LookupsAfterTheConnectionIsRenewedReadTheRatesAgain)
{
    SaveRate(Usd, Rub, 90, Day(2026, 7, 3));
    {
        TMoneyTypePairRateGetter g(Usd, Rub);
        EXPECT_DOUBLE_EQ(g.GetRate(Day(2026, 7, 4)), 90);
    }
    Storage->Disconnect();
    Storage->Connect(QString(), Path, QString(), QString());
    // Saved only after the reconnect, so a getter still answering from rows read earlier would
    // return 90 for this day.
    SaveRate(Usd, Rub, 91, Day(2026, 7, 4));
    TMoneyTypePairRateGetter g(Usd, Rub);
    EXPECT_DOUBLE_EQ(g.GetRate(Day(2026, 7, 4)), 91);
    EXPECT_DOUBLE_EQ(g.GetRate(Day(2026, 7, 3)), 90);
}

TEST_F(MoneyTypeRates, TodaysGetterIsFreshAfterARateSaveAndAfterMidnight)
{
    TDateTime today = Day(2026, 8, 1);
    // The clock reads 18:00, so the time of day must not keep a rate dated today from being found.
    // It captures today by reference, and assigning that variable later moves the clock.
    SetRateGetterClock([&] { return today + 0.75; });
    // Asked before any rate exists, so the saves that follow have to show up in spite of this
    // earlier lookup.
    EXPECT_DOUBLE_EQ(GetTodayMoneyTypeRate(Rub, Rub), 1);
    TMoneyTypeRate r;
    r.SetAttrValue("BuyMoneyType", Usd);
    r.SetAttrValue("SellMoneyType", Rub);
    r.SetAttrValue("Rate", 90);
    r.SetAttrValue("RateDate", today);
    r.Save();
    EXPECT_DOUBLE_EQ(GetTodayMoneyTypeRate(Usd, Rub), 90);

    r.SetAttrValue("Rate", 1 / 91.0); // stored as RUB bought: units of USD per rouble
    r.Save();
    EXPECT_NEAR(GetTodayMoneyTypeRate(Usd, Rub), 91, 1e-9);

    // Written behind the model's back: only a new day reads it.
    Exec("INSERT INTO MoneyTypeRate (Id, BuyMoneyType, SellMoneyType, Rate, RateDate) VALUES (-1, ?, ?, ?, ?)",
         {Rub, Usd, 1 / 93.0, Day(2026, 8, 2)});
    EXPECT_NEAR(GetTodayMoneyTypeRate(Usd, Rub), 91, 1e-9);
    // Moving the clock past midnight must make the next call read the rates anew and find the row
    // of 2 August, 1 / 93 dollar per rouble, hence 93.
    today = Day(2026, 8, 2);
    EXPECT_NEAR(GetTodayMoneyTypeRate(Usd, Rub), 93, 1e-9);
}

} // namespace
