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

TEST_F(PriceDynamicsDlg, TheChartWindowShowsALinePerTradePlaceAndTheTotals)
{
    SaveLines<TExpense>(A, Day(2026, 3, 1), {{Beef, 100}}, Shop);
    SaveLines<TExpense>(A, Day(2026, 3, 2), {{Beef, 120}}, Bank);
    SaveLines<TExpense>(A, Day(2026, 3, 3), {{Beef, 110}});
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
        const auto plain = [](QLabel *label) { return label->text().remove(QChar(0xA0)).remove(' '); };
        EXPECT_TRUE(plain(prices->frTotal->lblTotal).startsWith("330,00")) << plain(prices->frTotal->lblTotal).toStdString();
        EXPECT_TRUE(plain(prices->frTotal->lblMinPrice).startsWith("100,00"));
        EXPECT_TRUE(plain(prices->frTotal->lblMaxPrice).startsWith("120,00"));
        EXPECT_TRUE(plain(prices->frTotal->lblAvgPrice).startsWith("110,00"));
    });
}

} // namespace
