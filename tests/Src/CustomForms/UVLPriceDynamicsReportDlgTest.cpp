/*
 * Takes the price dynamics report from its dialog to the chart window, on three purchases of one
 * commodity made at different prices. The dialog's filter is set first, as RunGraph builds the
 * chart from it, and the checks then read the lines of the chart and the labels of its totals
 * panel.
 */
#include "MoneyReportDlgTestEnv.h"
#include "UKGraphBuilder.h"
#include "UVLExpense.h"
#include "UVLPriceDynamicsGraph.h"
#include "UVLPriceDynamicsReportData.h"
#include "UVLPriceDynamicsReportDlg.h"

#include <QLabel>

namespace {

class PriceDynamicsDlg : public MoneyReportDlgTest
{
};

// The totals panel beside the chart shows every caption and sum whole.
TEST_F(PriceDynamicsDlg, TheChartWindowShowsALinePerTradePlaceAndTheTotals)
{
    SaveLines<TExpense>(A, Day(2026, 3, 1), {{Beef, 1250000}}, Shop);
    SaveLines<TExpense>(A, Day(2026, 3, 2), {{Beef, 987654.32}}, Bank);
    // Bought without a trade place: it counts in the totals but gets no line of its own.
    SaveLines<TExpense>(A, Day(2026, 3, 3), {{Beef, 1100000}});
    RegisterProgramForms({"PriceDynamicsGraph"});
    auto *dlg = OpenDlg<TfrmPriceDynamicsReportDlg>("PriceDynamicsReportDlg");
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetGraphFormId(), "PriceDynamicsGraph");
    dlg->GetFilter()->SetAttrValue("Comm", Beef);
    dlg->GetFilter()->SetAttrValue("MoneyType", Rub);
    Shot(dlg, "TfrmPriceDynamicsReportDlg-filled.png");
    dlg->RunGraph();
    WindowTest::PumpEvents();
    EXPECT_TRUE(dlg->Data()->ByTradePlace);
    ShotGraph(dlg, "PriceDynamicsGraph", "TfrmPriceDynamicsGraph.png", [](TfrmGraph *graph) {
        auto *prices = dynamic_cast<TfrmPriceDynamicsGraph *>(graph);
        ASSERT_NE(prices, nullptr);
        // All places with its trend, the bank and the shop.
        EXPECT_EQ(graph->Builder()->GetGraphCount(), 4);
        // Strips ordinary and no-break spaces, which group the digits, so sums compare as plain
        // text.
        const auto plain = [](QLabel *label) { return label->text().remove(QChar(0xA0)).remove(' '); };
        // 1 250 000 + 987 654,32 + 1 100 000 for three pieces.
        EXPECT_TRUE(plain(prices->frTotal->lblTotal).startsWith("3337654,32"))
            << plain(prices->frTotal->lblTotal).toStdString();
        EXPECT_TRUE(plain(prices->frTotal->lblMinPrice).startsWith("987654,32"));
        EXPECT_TRUE(plain(prices->frTotal->lblMaxPrice).startsWith("1250000,00"));
        // 3 337 654,32 / 3 = 1 112 551,44.
        EXPECT_TRUE(plain(prices->frTotal->lblAvgPrice).startsWith("1112551,44"));
        // A label narrower than its size hint would show its text cut off.
        for (QLabel *label : prices->frTotal->findChildren<QLabel *>())
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString() << " is cut";
    });
}

} // namespace
