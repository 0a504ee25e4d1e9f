#include "IncomeExpenseReportsTestEnv.h"
#include "UVLExpensePlan.h"
#include "UVLExpensePlanReport.h"
#include "UVLOrganization.h"

namespace {

class ExpensePlanReport : public IncomeExpenseReports
{
};

TEST_F(ExpensePlanReport, LinesWithoutTradePlaceComeFirstThenEachTradePlaceInLineOrder)
{
    const TId market = NewNamed<TOrganization>("Рынок (проба)");
    TExpensePlan plan;
    plan.SetAttrValue("Name", "Продукты на неделю");
    plan.SetAttrValue("MoneyType", Rub);
    struct TLine
    {
        TId Comm;
        double Qty, Price;
        TId Place;
    };
    // Shop was made before the market: its id sorts first as text only when it is as long.
    for (const TLine &l : {TLine{Beef, 1.5, 400, market}, TLine{Loaf, 2, 45, 0}, TLine{Misc, 1, 100, Shop},
                           TLine{Salary, 1, 10, 0}, TLine{Loaf, 1, 50, market}}) {
        TCoatedObject *line = plan.Items->Add();
        line->SetAttrValue("Comm", l.Comm);
        line->SetAttrValue("Qty", l.Qty);
        line->SetAttrValue("Price", l.Price);
        line->SetAttrValue("TradePlace", l.Place ? TVariant(l.Place) : TVariant::Null());
    }
    plan.Save();
    auto report = TFreeRepBasedReport::Make<TExpensePlanReport>(plan);
    QStringList order;
    for (int i = 0; report->SortedItems()->HasItem(i); ++i) {
        const TEarnSpendItem *l = report->SortedItems()->Line(i);
        order << Names.value(l->Comm) + "@" + (l->TradePlace() ? QString::number(l->TradePlace()) : QString());
    }
    const QString shop = QString::number(Shop), mkt = QString::number(market);
    QStringList expected = {"loaf@", "salary@"};
    const bool shopFirst = shop < mkt;
    expected << (shopFirst ? QStringList{"misc@" + shop, "beef@" + mkt, "loaf@" + mkt}
                           : QStringList{"beef@" + mkt, "loaf@" + mkt, "misc@" + shop});
    EXPECT_EQ(order, expected);
    // The plan stays as it was.
    EXPECT_EQ(plan.Items->Line(0)->Comm, Beef);
    ExpectPages(QStringLiteral("ExpensePlan"), *report);
}

} // namespace
