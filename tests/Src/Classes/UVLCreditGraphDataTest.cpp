/*
 * Checks the data behind the two credit charts, the debt over time and the payments split into
 * principal and interest, with schedules small enough to work out by hand. Lines() runs a chart
 * description through the real graph builder and returns the drawn points by line title for
 * comparison with expected lists. The descriptions receive the card's own credit, so two tests
 * also compare its XML text before and after. The first test ends by grabbing both charts as
 * pictures.
 */
#include "UVLCreditGraphData.h"

#include "CreditTestEnv.h"
#include "UKGraphBuilder.h"
#include "UKGraphFrame.h"
#include "UKObjectAsString.h"
#include "UKSysUtils.h"
#include "WindowTestSupport.h"

#include <QChart>
#include <QTemporaryDir>

using namespace WindowTest;

namespace {

// Values match within 0.005, half a hundredth, so unrounded doubles do not fail a comparison;
// dates must be equal exactly.
struct TCreditChartPoint
{
    TDateTime Date;
    double Value;
    bool operator==(const TCreditChartPoint &o) const { return Date == o.Date && qAbs(Value - o.Value) < 0.005; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TCreditChartPoint; without it a failed comparison prints raw bytes.
void PrintTo(const TCreditChartPoint &p, std::ostream *os)
{
    *os << DateToStr(p.Date).toStdString() << " " << p.Value;
}

class CreditGraphs : public TCreditDbTest
{
protected:
    // 10 000 from 10 January 2024 in two monthly annuities at 12 %.
    std::unique_ptr<TBorrowing> Annuity(bool autoBuild)
    {
        auto c = NewCredit("Ремонт", A, 10000, Day(2024, 1, 10));
        c->SetAttrValue("Periodicity", qint32(ptMonthly));
        c->SetAttrValue("InterestType", qint32(itAnnuity));
        c->SetAttrValue("InterestRate", 12.0);
        c->SetAttrValue("PaymentCount", 2);
        // RebuildPayments() refuses to run while automatic building is off, so it is switched on
        // for the build and set to the wanted value afterwards. The two payments stay in either
        // case.
        c->SetAttrValue("AutoBuildPayments", true);
        c->RebuildPayments(false);
        c->SetAttrValue("AutoBuildPayments", autoBuild);
        return c;
    }
    // The graphs the chart window would draw, by title.
    static QMap<QString, QList<TCreditChartPoint>> Lines(IGraphDataDescription &d)
    {
        QChart chart;
        TGraphBuilder builder(&chart);
        builder.Build(d);
        QMap<QString, QList<TCreditChartPoint>> lines;
        for (int i = 0; i < builder.GetGraphCount(); ++i) {
            const TGraph *g = builder.GetGraph(i);
            // operator[] creates the entry even for a graph without points, so keys() names each
            // graph built. Graphs sharing a title would be joined into one list.
            QList<TCreditChartPoint> &points = lines[g->Title()];
            for (int k = 0; k < g->PointCount(); ++k)
                points << TCreditChartPoint{TDateTime(g->Point(k).X), g->Point(k).Value};
        }
        return lines;
    }
    QTemporaryDir shots;
};

} // namespace

TEST_F(CreditGraphs, DebtRunsFromTheSumOnTheCreditDateToTheLaterOfTodayAndTheLastPayment)
{
    auto credit = Annuity(true);
    ASSERT_EQ(credit->Payments()->LoadedCount(), 2);
    const double firstPrincipal = credit->Payments()->Payment(0)->Principal().ToDouble();
    // An annuity of 5 075,12, less the interest of 31 days of a leap year: 10 000 × 12 % × 31 / 366 = 101,64.
    EXPECT_NEAR(firstPrincipal, 4973.48, 0.005);
    // Taken before the chart data exists: the schedule from scratch has to be built on a separate
    // credit, not on this one.
    const QString before = ObjectToXmlText(credit.get());

    auto d = std::make_shared<TCreditBalanceDynamicsGraphData>(*credit);
    // The schedule from scratch keeps the card's terms.
    EXPECT_EQ(d->InitialCredit()->InterestRate, 12.0);
    EXPECT_EQ(d->InitialCredit()->PaymentBaseSum, credit->PaymentBaseSum);
    const TDateTime end = std::max(Date(), Day(2024, 3, 10));
    // The debt goes from 10 000 to 10 000 − 4 973,48 = 5 026,52 and then to 0; the last point
    // carries the zero on to the end date.
    const QList<TCreditChartPoint> expected = {{Day(2024, 1, 10), 10000},
                                               {Day(2024, 2, 10), 10000 - firstPrincipal},
                                               {Day(2024, 3, 10), 0},
                                               {end, 0}};
    const auto lines = Lines(*d);
    EXPECT_EQ(lines.keys(), (QStringList{"Первоначальный", "Текущий"}));
    EXPECT_EQ(lines.value("Текущий"), expected);
    EXPECT_EQ(lines.value("Первоначальный"), expected);
    EXPECT_EQ(d->PeriodBegin().AsDateTime(), Day(2024, 1, 10));
    EXPECT_EQ(d->PeriodEnd().AsDateTime(), end);
    EXPECT_EQ(d->GetCaption(), "Динамика остатка долга (Ремонт)");
    EXPECT_EQ(d->GetSettingsId(), "{2897E26B-9BD4-4AC7-B0C0-EA73DB5094AA}");
    EXPECT_EQ(d->GetChartTypes(), TChartTypes{ctGraph});

    // A narrower period leaves out the points outside it.
    d->SetPeriod(TVariant(Day(2024, 2, 1)), TVariant(Day(2024, 3, 10)));
    // mid(1, 2) leaves 10 February and 10 March: the credit date lies before the period, the
    // closing point after it.
    EXPECT_EQ(Lines(*d).value("Текущий"), expected.mid(1, 2));

    auto p = std::make_shared<TCreditPaymentProportionGraphData>(*credit);
    EXPECT_EQ(p->GetCaption(), "Динамика платежей (Ремонт)");
    EXPECT_TRUE(p->StackedBars());
    EXPECT_EQ(Lines(*p).keys(), (QStringList{"Гашение долга", "Обслуживание"}));
    EXPECT_EQ(Lines(*p).value("Гашение долга").size(), 2);

    EXPECT_EQ(ObjectToXmlText(credit.get()), before) << "the card's credit stays as it was";
    EXPECT_EQ(credit->CreditSum().ToDouble(), 10000);

    for (const auto &[name, graph] : {std::pair<const char *, IGraphDataDescriptionPtr>{"CreditBalanceGraph.png", d},
                                      {"CreditPaymentsGraph.png", p}}) {
        // The debt chart still has the narrow period set above, so both bounds are cleared before
        // the picture is taken.
        if (auto *c = dynamic_cast<TCreditGraphData *>(graph.get()))
            c->SetPeriod(TVariant::Null(), TVariant::Null());
        TfrGraph frame;
        frame.resize(700, 420);
        frame.Build(graph);
        frame.show();
        PumpEvents();
        EXPECT_TRUE(GrabToPng(&frame, ShotPath(name, shots.path())));
    }
}

TEST_F(CreditGraphs, WithoutAutomaticScheduleOnlyTheCurrentLine)
{
    auto credit = Annuity(false);
    TCreditBalanceDynamicsGraphData d(*credit);
    // With automatic building off the schedule from scratch is empty, and its line is left out
    // altogether. The current line has 4 points: the credit date, two payments and the end date.
    EXPECT_EQ(d.InitialCredit()->Payments()->LoadedCount(), 0);
    EXPECT_EQ(Lines(d).keys(), QStringList{"Текущий"});
    EXPECT_EQ(Lines(d).value("Текущий").size(), 4);
}

TEST_F(CreditGraphs, NoPaymentsNoPointsAndNoPeriod)
{
    auto credit = NewCredit("Пусто", A, 500, Day(2024, 5, 1));
    // Both charts treat a credit without payments alike: null period bounds and a query that runs
    // but gives no row, although 500 is owed.
    for (const bool balance : {true, false}) {
        SCOPED_TRACE(balance ? "balance" : "payments");
        std::unique_ptr<TCreditGraphData> d;
        if (balance)
            d = std::make_unique<TCreditBalanceDynamicsGraphData>(*credit);
        else
            d = std::make_unique<TCreditPaymentProportionGraphData>(*credit);
        EXPECT_TRUE(d->PeriodBegin().IsNull());
        EXPECT_TRUE(d->PeriodEnd().IsNull());
        IQueryPtr q;
        d->GetQuery(q);
        q->Execute();
        EXPECT_FALSE(q->Next());
    }
}

TEST_F(CreditGraphs, SameDayPaymentsMergeAndIncreasesStayOutOfThePaymentChart)
{
    auto credit = NewCredit("Частями", A, 1000, Day(2024, 2, 1));
    // The two payments of 10 February have to come out as one point: 100 + 200 = 300 of principal
    // and 5 + 7 = 12 of interest.
    AddPayment(*credit, Day(2024, 2, 10), 100, 5, cpsExecuted);
    AddPayment(*credit, Day(2024, 2, 10), 200, 7, cpsExecuted);
    // An increase alone, without principal or interest: the payment chart skips its date, while
    // the debt line rises by 300.
    AddPayment(*credit, Day(2024, 2, 15), 0, 0, cpsPlanned, 300);
    AddPayment(*credit, Day(2024, 3, 10), 50, 2);
    // Undated payments draw nothing.
    static_cast<TCreditPayment *>(credit->Payments()->Add())->SetAttrValue("Principal", 10.0);
    const QString before = ObjectToXmlText(credit.get());

    TCreditPaymentProportionGraphData p(*credit);
    const auto bars = Lines(p);
    EXPECT_EQ(bars.value("Гашение долга"),
              (QList<TCreditChartPoint>{{Day(2024, 2, 10), 300}, {Day(2024, 3, 10), 50}}));
    EXPECT_EQ(bars.value("Обслуживание"), (QList<TCreditChartPoint>{{Day(2024, 2, 10), 12}, {Day(2024, 3, 10), 2}}));
    EXPECT_EQ(p.PeriodBegin().AsDateTime(), Day(2024, 2, 10));
    EXPECT_EQ(p.PeriodEnd().AsDateTime(), Day(2024, 3, 10));

    TCreditBalanceDynamicsGraphData d(*credit);
    // 1 000 − 300 = 700, + 300 = 1 000, − 50 = 950. Planned payments count in this line, unlike in
    // the credit's own Balance; with the undated 10 it would end at 940.
    EXPECT_EQ(Lines(d).value("Текущий"), (QList<TCreditChartPoint>{{Day(2024, 2, 1), 1000},
                                                                  {Day(2024, 2, 10), 700},
                                                                  {Day(2024, 2, 15), 1000},
                                                                  {Day(2024, 3, 10), 950},
                                                                  {std::max(Date(), Day(2024, 3, 10)), 950}}));
    EXPECT_EQ(ObjectToXmlText(credit.get()), before);
}
