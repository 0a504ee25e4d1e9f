/*
 * Checks how the rate dynamics filter, its query and its record collection select, orient and
 * order stored rates. The fixture saves rates against the rouble, including one stored in the
 * opposite direction and one dated before March. Tests fill a filter, run it through the query or
 * the collection, and compare what comes back; the query tests first reduce each row to a short
 * string.
 */
#include "IncomeExpenseTestEnv.h"
#include "UKStorageException.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeRateDynamicsReportData.h"

#include <gtest/gtest.h>

namespace {

class RateDynamicsData : public IncomeExpenseData
{
protected:
    void SetUp() override
    {
        IncomeExpenseData::SetUp();
        // A fatal failure inside the base SetUp only leaves that function, so without this check
        // the saves below would run on a half-prepared environment.
        if (HasFatalFailure())
            return;
        Eur = NewNamed<TMoneyType>("Евро");
        Names.insert(Rub, "rub");
        Names.insert(Usd, "usd");
        Names.insert(Eur, "eur");
        SaveRate(Usd, Rub, 80, Day(2026, 3, 1));
        SaveRate(Usd, Rub, 82, Day(2026, 3, 10));
        SaveRate(Usd, Rub, 70, Day(2026, 2, 1)); // before the period
        // Stored the other way round: one rouble buys 0.01 euro.
        SaveRate(Rub, Eur, 0.01, Day(2026, 3, 5));
    }
    // "buy date effInvRate" per row: roubles for one unit of the bought money type.
    QStringList RateRows(TMoneyTypeRateDynamicsReportFilter &filter)
    {
        TMoneyTypeRateDynamicsReportQuery query(&filter);
        query.Execute();
        QStringList rows;
        // Rows keep the order in which the query returns them, so a caller that compares without
        // sorting also checks the order. An id not in Names prints as "?".
        while (query.Next())
            rows << QStringLiteral("%1 %2 %3")
                        .arg(Names.value(query.GetValueByName("EffBuyMoneyType").AsInt64(), "?"),
                             FormatDateTime(QStringLiteral("dd.mm"), query.GetValueByName("RateDate").AsDateTime()))
                        .arg(query.GetValueByName("EffInvRate").AsDouble(), 0, 'f', 2);
        return rows;
    }
    // The first day counts as inside the period: the rate of 1 March is expected in the results,
    // the one of 1 February is not.
    static void March(TMoneyTypeRateDynamicsReportFilter &filter)
    {
        filter.DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        filter.DateRange->SetAttrValue("BeginDate", Day(2026, 3, 1));
        filter.DateRange->SetAttrValue("EndDate", Day(2026, 3, 31));
    }
    TId Eur = 0;
};

TEST_F(RateDynamicsData, GroupsPerBoughtMoneyTypeOldestFirstSeenFromTheSoldSide)
{
    struct TCase
    {
        QString Buy;
        QStringList Expected;
    };
    // Both cases ask for the same money types, and the groups must follow the order of the list,
    // with dates ascending inside a group. The euro rate is stored as 0.01 euro per rouble, so it
    // must come out as 1 / 0.01 = 100.00 roubles.
    const TCase cases[] = {
        {QStringLiteral("%1;%2").arg(Usd).arg(Eur), {"usd 01.03 80.00", "usd 10.03 82.00", "eur 05.03 100.00"}},
        {QStringLiteral("%1;%2").arg(Eur).arg(Usd), {"eur 05.03 100.00", "usd 01.03 80.00", "usd 10.03 82.00"}},
    };
    for (const TCase &c : cases) {
        TMoneyTypeRateDynamicsReportFilter filter;
        March(filter);
        filter.SetAttrValue("SellMoneyType", Rub);
        filter.SetAttrValue("BuyMoneyType", c.Buy);
        EXPECT_EQ(RateRows(filter), c.Expected) << c.Buy.toStdString();
    }
}

TEST_F(RateDynamicsData, AnEmptyListMeansEveryMoneyTypeTheSoldOneWithoutRates)
{
    TMoneyTypeRateDynamicsReportFilter filter;
    March(filter);
    filter.SetAttrValue("SellMoneyType", Rub);
    TIdArray ids;
    filter.GetBuyMoneyTypes(ids);
    EXPECT_EQ(QSet<TId>(ids.begin(), ids.end()), (QSet<TId>{Rub, Usd, Eur}));
    QStringList rows = RateRows(filter);
    // With no list given, the order of the groups is not part of the check. The rouble is among
    // the ids but adds no row.
    rows.sort();
    EXPECT_EQ(rows, (QStringList{"eur 05.03 100.00", "usd 01.03 80.00", "usd 10.03 82.00"}));
}

TEST_F(RateDynamicsData, TheSoldMoneyTypeIsRequired)
{
    TMoneyTypeRateDynamicsReportFilter filter;
    // Execute is not called, so the exception has to come from constructing the query.
    EXPECT_THROW(TMoneyTypeRateDynamicsReportQuery{&filter}, EFieldRequired);
}

TEST_F(RateDynamicsData, TheCollectionLoadsThroughTheReportQuery)
{
    TMoneyTypeRateDynamicsReportFilter filter;
    March(filter);
    filter.SetAttrValue("SellMoneyType", Rub);
    filter.SetAttrValue("BuyMoneyType", QString::number(Usd));
    auto data = TStoredRecordCollection::CreateInStorage<TMoneyTypeRateDynamicsData>(DefaultStorage());
    data->SetFilter(&filter);
    data->Reload();
    // Fatal on purpose, because the lines below index both records. The February dollar rate and
    // the euro rate must have been filtered out.
    ASSERT_EQ(data->Count(), 2);
    EXPECT_EQ(data->Rate(0)->RateDate.Value, Day(2026, 3, 1).Value);
    EXPECT_EQ(data->Rate(1)->RateDate.Value, Day(2026, 3, 10).Value);
}

// A stored report offers to save a filter whose only change is its period.
TEST_F(RateDynamicsData, ChangingOnlyThePeriodMarksTheFilterModified)
{
    struct TCase
    {
        const char *Attr;
        TVariant Value;
    };
    const TCase cases[] = {
        {"DateRangeType", qint32(drtCustom)},
        {"BeginDate", EncodeDate(2026, 3, 1)},
        {"EndDate", EncodeDate(2026, 3, 31)},
    };
    for (const TCase &c : cases) {
        // A new filter for each attribute keeps one change from hiding that another goes
        // unnoticed. The change is made on the nested DateRange, yet the owning filter must report
        // it.
        TMoneyTypeRateDynamicsReportFilter filter;
        filter.ClearModified();
        ASSERT_FALSE(filter.IsModified());
        filter.DateRange->SetAttrValue(c.Attr, c.Value);
        EXPECT_TRUE(filter.IsModified()) << c.Attr;
        filter.ClearModified();
        EXPECT_FALSE(filter.IsModified()) << c.Attr;
    }
}

} // namespace
