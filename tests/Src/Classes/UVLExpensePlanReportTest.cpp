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
    // Lines sort by the text of their trade place's id: an id beginning with the shop's own sorts
    // after it whatever ids the database gave before (they differ when other tests ran first).
    const TId market = Shop * 10 + 1;
    Exec("UPDATE Organization SET Id = ? WHERE Id = ?", {market, NewNamed<TOrganization>("Рынок (проба)")});
    TExpensePlan plan;
    plan.SetAttrValue("Name", "Продукты на неделю");
    plan.SetAttrValue("MoneyType", Rub);
    struct TLine
    {
        TId Comm;
        double Qty, Price;
        TId Place;
    };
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
    EXPECT_EQ(order, (QStringList{"loaf@", "salary@", "misc@" + shop, "beef@" + mkt, "loaf@" + mkt}));
    // The plan stays as it was.
    EXPECT_EQ(plan.Items->Line(0)->Comm, Beef);
    ExpectPages(QStringLiteral("ExpensePlan"), *report);
}

} // namespace
