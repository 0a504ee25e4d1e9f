/*
 * Checks the currency rates tile: its text lines with the newest rate and its change, its chart,
 * and the windows it opens. SaveRates stores a small set of rates against the rouble, Module turns
 * a list of currency ids into a filter for March 2026, and the frame shows what that filter lets
 * through. The tests then read the grid, call its click handler directly or inspect the chart's
 * title. The last one also opens the settings page and copies the module.
 */
#include "InfoModuleTestEnv.h"

#include "UKCoatedDataSet.h"
#include "UKGraphBuilder.h"
#include "UKGraphFrame.h"
#include "UKUtil.h"
#include "UVLInfoMoneyTypeRateFrame.h"
#include "UVLInfoMoneyTypeRateSettingsFrame.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeCard.h"
#include "UVLMoneyTypeRateDynamicsReportFrame.h"

#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

class InfoMoneyTypeRateModule : public TInfoModuleTest
{
protected:
    // The dollar rises 90 -> 92.25, the euro falls 92.25 -> 90, the yuan has one rate, the pound none.
    void SaveRates()
    {
        Eur = NewNamed<TMoneyType>("Евро");
        Cny = NewNamed<TMoneyType>("Юань");
        Gbp = NewNamed<TMoneyType>("Фунт");
        SaveRate(Usd, Rub, 90, Day(2026, 3, 1));
        SaveRate(Usd, Rub, 92.25, Day(2026, 3, 2));
        SaveRate(Eur, Rub, 92.25, Day(2026, 3, 1));
        SaveRate(Eur, Rub, 90, Day(2026, 3, 3));
        SaveRate(Cny, Rub, 12.5, Day(2026, 3, 1));
        // After the period's end: not seen.
        SaveRate(Usd, Rub, 99, Day(2026, 4, 2));
    }
    std::unique_ptr<TInfoMoneyTypeRateModule> Module(const TIdArray &buy)
    {
        auto m = std::make_unique<TInfoMoneyTypeRateModule>();
        m->Name = QStringLiteral("Курсы");
        m->Filter->SetAttrValue("SellMoneyType", Rub);
        m->Filter->SetAttrValue("BuyMoneyType", IdsToText(buy));
        m->Filter->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        m->Filter->DateRange->SetAttrValue("BeginDate", Day(2026, 3, 1));
        m->Filter->DateRange->SetAttrValue("EndDate", Day(2026, 3, 31));
        return m;
    }
    // These stay 0 until SaveRates fills them, so it has to run before they are passed to Module.
    TId Eur = 0, Cny = 0, Gbp = 0;
};

} // namespace

TEST_F(InfoMoneyTypeRateModule, TheNewestRateWithItsRiseOrFallAndNoRemarksForASingleRate)
{
    SaveRates();
    Start();
    auto m = Module({Usd, Eur, Cny, Gbp});
    auto *frame = Show<TfrInfoMoneyTypeRate>(m.get(), 420, 200);
    // Date and rate come from the newest entry within the period, and the change is measured
    // against the other one: 92.25 - 90 = 2.25 and 2.25 / 90 = 2.50% up, 90 - 92.25 = -2.25 and
    // 2.25 / 92.25 = 2.44% down. The pound has no rate and so gets no line.
    EXPECT_EQ(Lines(frame), (QStringList{"02.03.2026 Доллар|92.25|  +2,2500 (+2,50%)",
                                         "03.03.2026 Евро|90.00|  —2,2500 (—2,44%)", "01.03.2026 Юань|12.50|"}));
    TMoneyItemListData *items = frame->TextGrid()->Items();
    EXPECT_EQ(items->GetItem(0)->RemarksColor(), QColor(0, 128, 0));
    EXPECT_EQ(items->GetItem(1)->RemarksColor(), QColor(Qt::red));
    EXPECT_EQ(frame->TextGrid()->Title(), QStringLiteral("Курсы валют, Рубль"));
    // The grid itself shows the rate with four decimals, while the helper's lines above carry two.
    EXPECT_EQ(frame->TextGrid()->GetCellText(items->GetItem(0), 1), QStringLiteral("92,2500"));
    Shot(host.get(), "info-rates-text.png");
}

TEST_F(InfoMoneyTypeRateModule, AnEmptyBuyListShowsEveryMoneyTypeWithARate)
{
    SaveRates();
    Start();
    auto m = Module({});
    auto *frame = Show<TfrInfoMoneyTypeRate>(m.get());
    QStringList names;
    // A line looks like "02.03.2026 Доллар|92.25|". The part before the first bar, cut after its
    // first space, leaves the name. Sorting keeps the order of the lines out of this test.
    for (const QString &line : Lines(frame))
        names << line.section(QLatin1Char('|'), 0, 0).section(QLatin1Char(' '), 1);
    names.sort();
    EXPECT_EQ(names, (QStringList{"Доллар", "Евро", "Юань"}));
}

TEST_F(InfoMoneyTypeRateModule, AClickOpensTheMoneyTypeCardOnThePairAndTheLinkTheDownload)
{
    SaveRates();
    Start({"MoneyTypeCard", "DownloadMoneyTypeRatesDlg"});
    auto m = Module({Usd});
    auto *frame = Show<TfrInfoMoneyTypeRate>(m.get());
    // Fills the grid, so that item 0 exists when the click handler is called with it.
    Lines(frame);
    TMoneyItemListGrid *grid = frame->TextGrid();
    grid->OnItemClick(grid, grid->Items()->GetItem(0));
    WindowTest::PumpEvents();
    const QList<TfrmUnique *> cards = manager.FindInstances("MoneyTypeCard", IdToStr(Usd));
    ASSERT_EQ(cards.size(), 1);
    auto *card = dynamic_cast<TfrmMoneyTypeCard *>(cards.first());
    ASSERT_NE(card, nullptr);
    // The card was found by the dollar's id. The rouble in this field shows that the tile handed
    // over the pair and not just one currency.
    EXPECT_EQ(card->codLastBuyMoneyType->FieldByName("Value")->Value().AsInt64(), Rub);
    frame->lblDownloadRatesClick();
    WindowTest::PumpEvents();
    EXPECT_EQ(manager.FindInstances("DownloadMoneyTypeRatesDlg", QString()).size(), 1);
}

TEST_F(InfoMoneyTypeRateModule, TheChartIsTitledWithThePeriodAndTheSoldMoneyType)
{
    SaveRates();
    Start();
    auto m = Module({Usd, Eur});
    m->DisplayKind = gtdkGraph;
    auto *frame = Show<TfrInfoMoneyTypeRate>(m.get(), 420, 280);
    TGraphBuilder *builder = frame->GraphFrame()->Builder();
    EXPECT_EQ(builder->ChartType(), ctGraph);
    EXPECT_EQ(builder->YScaleBase(), sbOrigin);
    EXPECT_EQ(frame->GraphFrame()->chChart->chart()->title(), QStringLiteral("01.03.2026 - 31.03.2026, Рубль"));
    Shot(host.get(), "info-rates-chart.png");
    // In a narrow tile the title takes lines of its own rather than being cut to "01.03.2026 - 31.0...".
    frame->hide();
    QChart *narrow = Show<TfrInfoMoneyTypeRate>(m.get(), 200, 200)->GraphFrame()->chChart->chart();
    WindowTest::PumpEvents();
    const QString shown = narrow->title();
    ASSERT_TRUE(shown.startsWith(QStringLiteral("<center>")) && shown.endsWith(QStringLiteral("</center>")))
        << shown.toStdString();
    // The opening tag has 8 characters and the closing one 9, which makes the 17 taken off the
    // length. Joining the pieces with spaces must give back the whole title, so breaks may replace
    // spaces only and no text may be lost.
    const QStringList lines = shown.mid(8, shown.size() - 17).split(QStringLiteral("<br>"));
    EXPECT_GE(lines.size(), 2);
    EXPECT_EQ(lines.join(u' '), QStringLiteral("01.03.2026 - 31.03.2026, Рубль"));
    const double room = narrow->size().width() - narrow->margins().left() - narrow->margins().right();
    for (const QString &line : lines)
        EXPECT_LE(QFontMetricsF(narrow->titleFont()).horizontalAdvance(line), room) << line.toStdString();
    Shot(host.get(), "info-rates-chart-narrow.png");

    TfrInfoMoneyTypeRateSettings settings;
    settings.resize(480, 420);
    settings.SetModule(m.get());
    settings.show();
    WindowTest::PumpEvents();
    Shot(&settings, "info-rates-settings.png");
    TInfoMoneyTypeRateModule copy;
    // Set last, after the titles with the unshifted period have been checked.
    m->Filter->DateRange->SetOffset(3);
    copy.Assign(*m);
    EXPECT_EQ(copy.Filter->DateRange->Offset(), 3);
}
