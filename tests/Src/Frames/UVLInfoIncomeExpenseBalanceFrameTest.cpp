/*
 * Checks the income and expense totals tile from saved operations through to its text lines and
 * chart points, along with its stored settings and its settings page. The display tests save data,
 * start the fixture, build a module that holds the filter and hand it to a frame, which loads the
 * report and shows it. A counting subclass of the frame tells a real reload from a skipped one.
 * The other tests follow the filter itself: through XML and back, into an assigned copy, through
 * the editor, and into the module's modified flag.
 */
#include "InfoModuleTestEnv.h"
#include "RaisedMessage.h"

#include "UDBEditors.h"
#include "UKDefaultSettingsManager.h"
#include "UKGraphBuilder.h"
#include "UKGraphFrame.h"
#include "UKObjectAsString.h"
#include "UKUserSettings.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "UVLIncomeExpenseBalanceReportFrame.h"
#include "UVLInfoIncomeExpenseBalanceFrame.h"
#include "UVLInfoIncomeExpenseBalanceSettingsFrame.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "UVLInfoMoneyTypeRateFrame.h"
#include "UVLInfoWindowSettings.h"

#include <gtest/gtest.h>

namespace {

// Counts its loads.
class TCountingBalanceFrame : public TfrInfoIncomeExpenseBalance
{
public:
    using TfrInfoIncomeExpenseBalance::TfrInfoIncomeExpenseBalance;
    int Loads = 0;

protected:
    // The count goes up before the base class loads, so a load that throws is counted as well.
    void LoadData() override
    {
        ++Loads;
        TfrInfoIncomeExpenseBalance::LoadData();
    }
};

class InfoIncomeExpenseBalanceModule : public TInfoModuleTest
{
protected:
    std::unique_ptr<TInfoIncomeExpenseBalanceModule> Module(TId moneyType)
    {
        auto m = std::make_unique<TInfoIncomeExpenseBalanceModule>();
        m->Name = QStringLiteral("Итоги");
        TIncomeExpenseReportFilter *f = m->Filter();
        f->SetAttrValue("MoneyType", moneyType);
        f->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        f->DateRange->SetAttrValue("BeginDate", Day(2026, 3, 1));
        f->DateRange->SetAttrValue("EndDate", Day(2026, 3, 31));
        return m;
    }
};

} // namespace

TEST_F(InfoIncomeExpenseBalanceModule, ThreeLinesAnExpenseRefreshesThemAnExcludedTransferDoesNot)
{
    // The expense is in dollars and the tile in roubles: 1.5 at the rate of 80 gives 120, and 1000
    // - 120 leaves a balance of 880. The rate is dated 1 January and still holds on 2 March
    // because no later one is saved.
    SaveLines<TIncome>(A, Day(2026, 3, 1), {{Misc, 1000}});
    SaveLines<TExpense>(U, Day(2026, 3, 2), {{Misc, 1.5}});
    SaveRate(Usd, Rub, 80, Day(2026, 1, 1));
    Start();
    auto m = Module(Rub);
    // Fees of transfers would count: without them transfers are no source.
    m->Filter()->SetAttrValue("IncludeTransferFee", false);
    auto *frame = Show<TCountingBalanceFrame>(m.get());
    EXPECT_EQ(Lines(frame), (QStringList{"Доходы|1000.00|", "Расходы|120.00|", "Баланс|880.00|"}));
    EXPECT_TRUE(frame->TextGrid()->ShowTitle());
    EXPECT_EQ(frame->TextGrid()->Title(), QStringLiteral("01.03.2026 - 31.03.2026"));
    EXPECT_FALSE(frame->TextGrid()->ShowTotal());
    Shot(host.get(), "info-income-expense-text.png");
    // The baseline is taken after the first painting. Saving the expense has to raise it by at
    // least one, the exact number being left open, and the lines then prove that the new 30
    // roubles arrived: 120 + 30 = 150, 1000 - 150 = 850.
    const int loads = frame->Loads;
    SaveLines<TExpense>(A, Day(2026, 3, 3), {{Misc, 30}});
    EXPECT_GT(frame->Loads, loads);
    EXPECT_EQ(Lines(frame), (QStringList{"Доходы|1000.00|", "Расходы|150.00|", "Баланс|850.00|"}));
    const int afterExpense = frame->Loads;
    SaveTransfer(100, 95, Day(2026, 3, 4));
    EXPECT_EQ(frame->Loads, afterExpense);

    // A second module is needed because the first has its fee option switched off, while this one
    // keeps the filter's default. The expenses point therefore becomes 120 + 30 + 5 = 155.
    auto chart = Module(Rub);
    chart->DisplayKind = gtdkHistogram;
    frame->hide(); // the chart alone, at a tile's size
    auto *graph = Show<TfrInfoIncomeExpenseBalance>(chart.get(), 360, 300);
    TGraphBuilder *builder = graph->GraphFrame()->Builder();
    ASSERT_EQ(builder->GetGraphCount(), 3);
    EXPECT_EQ(builder->ChartType(), ctHistogram);
    EXPECT_EQ(builder->GetGraph(2)->Title(), QStringLiteral("Баланс"));
    // This one counts the transfer's fee of 5.
    EXPECT_EQ(builder->GetGraph(1)->Point(0).Value, 155);
    Shot(graph, "info-income-expense-chart.png");
}

TEST_F(InfoIncomeExpenseBalanceModule, WithoutAnyMoneyTypeTheTileGetsTheRequiredFieldError)
{
    Start();
    // Both sources of a currency are emptied: the default one here, and the module's own through
    // Module(0).
    GetDefaultSettingsManager()->GetNode<TMoneyTypeDefaultSettings>()->MoneyType = 0;
    // Text or chart: the frame's set-up raises it, and the window shows it in the tile.
    for (TInfoWindowGraphTextDisplayKind kind : {gtdkText, gtdkHistogram}) {
        auto m = Module(0);
        m->DisplayKind = kind;
        // The frame is built by hand rather than through Show, because SetModule is expected to
        // throw and that call has to sit inside RaisedMessage for its text to be compared.
        auto *frame = new TfrInfoIncomeExpenseBalance;
        frames.append(frame);
        EXPECT_EQ(RaisedMessage([&] { frame->SetModule(m.get()); }),
                  "Требуется ввести значение поля \"Отображать в\". Основная валюта задается в окне \"Значения по "
                  "умолчанию\" (меню \"Сервис\"), поле \"Основная валюта\" на странице \"Валюты\"")
            << kind;
        EXPECT_EQ(frame->ReportData()->RowCount(), 0);
        delete frame;
        frames.removeOne(frame);
    }
}

TEST_F(InfoIncomeExpenseBalanceModule, TheStoredModuleReadsBackAndAnAssignmentKeepsTheOffset)
{
    Start();
    TInfoWindowSettings saved;
    TInfoWindowModuleSettings *item = saved.Modules->Add();
    // The type is set before GetModule because the result is cast without a check: the cast holds
    // only if this type yields a TInfoIncomeExpenseBalanceModule.
    item->SetAttrValue("ModuleType", QStringLiteral("IncomeExpenseBalance"));
    auto *module = static_cast<TInfoIncomeExpenseBalanceModule *>(item->GetModule());
    module->SetAttrValue("Name", QStringLiteral("Итоги"));
    module->Filter()->SetAttrValue("IncludeTransfers", true);
    module->Filter()->SetAttrValue("MoneyType", Usd);
    module->Filter()->DateRange->SetAttrValue("DateRangeType", qint32(drtMonth));
    const QString xml = ObjectToXmlText(&saved);
    EXPECT_TRUE(xml.contains(QStringLiteral("<IncludeTransfers>True</IncludeTransfers>")));
    GetUserSettingsManager()->Save(&saved, QStringLiteral("InfoWindow"));
    TInfoWindowSettings loaded;
    GetUserSettingsManager()->Load(&loaded, QStringLiteral("InfoWindow"));
    EXPECT_EQ(ObjectToXmlText(&loaded), xml);
    auto *read = static_cast<TInfoIncomeExpenseBalanceModule *>(loaded.Modules->FindModule(QStringLiteral("Итоги")));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Filter()->MoneyType, Usd);
    EXPECT_TRUE(read->Filter()->IncludeTransfers);

    // The offset changes after the round trip, so it plays no part in the XML comparison. If
    // Assign dropped it, a copied module would show a different period from its source.
    module->Filter()->DateRange->SetOffset(-2);
    TInfoIncomeExpenseBalanceModule copy;
    copy.Assign(*module);
    EXPECT_EQ(copy.Filter()->DateRange->Offset(), -2);
    EXPECT_EQ(copy.Filter()->MoneyType, Usd);
}

TEST_F(InfoIncomeExpenseBalanceModule, TheSettingsEditTheModulesFilter)
{
    Start({"MoneyTypeMultiPickList"});
    auto m = Module(0);
    m->ClearModified(true);
    TfrInfoIncomeExpenseBalanceSettings settings;
    settings.resize(560, 520);
    settings.SetModule(m.get());
    settings.show();
    WindowTest::PumpEvents();
    // Compares addresses: the page must edit the module's own filter and not a copy, or the click
    // below would never reach the module.
    EXPECT_EQ(settings.frIncomeExpenseBalanceReport->Filter(), m->Filter());
    Shot(&settings, "info-income-expense-settings.png");
    settings.frIncomeExpenseBalanceReport->cbIncludeTransfers->click();
    WindowTest::PumpEvents();
    settings.frIncomeExpenseBalanceReport->codFilter->Post();
    EXPECT_TRUE(m->Filter()->IncludeTransfers);
}

TEST(InfoEmbeddedFilter, AnEditOrAPeriodStepInsideTheFilterMarksTheModuleModifiedUntilCleared)
{
    // The table gives both module classes the same three things, a way to build one, an edit of a
    // filter field and access to the date range, so that one loop can check them alike.
    const struct
    {
        const char *Name;
        std::function<std::unique_ptr<TInfoWindowModule>()> Make;
        std::function<void(TInfoWindowModule *)> Edit;
        std::function<TDateRange *(TInfoWindowModule *)> Period;
    } cases[] = {
        {"totals", [] { return std::make_unique<TInfoIncomeExpenseBalanceModule>(); },
         [](TInfoWindowModule *m) {
             static_cast<TInfoIncomeExpenseReportModule *>(m)->Filter()->SetAttrValue("IncludeTransfers", true);
         },
         [](TInfoWindowModule *m) {
             return static_cast<TInfoIncomeExpenseReportModule *>(m)->Filter()->DateRange.get();
         }},
        {"rates", [] { return std::make_unique<TInfoMoneyTypeRateModule>(); },
         [](TInfoWindowModule *m) {
             static_cast<TInfoMoneyTypeRateModule *>(m)->Filter->SetAttrValue("BuyMoneyType", QStringLiteral("1"));
         },
         [](TInfoWindowModule *m) { return static_cast<TInfoMoneyTypeRateModule *>(m)->Filter->DateRange.get(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TInfoWindowModule> m = c.Make();
        TDateRange *period = c.Period(m.get());
        m->ClearModified(true);
        EXPECT_FALSE(m->IsModified());
        c.Edit(m.get());
        EXPECT_TRUE(m->IsModified());
        // Cleared again so that the period step is judged on its own. Otherwise the flag left by
        // the edit would hide a step that reports nothing.
        m->ClearModified(true);
        EXPECT_FALSE(m->IsModified());
        period->SetOffset(1);
        EXPECT_TRUE(m->IsModified());
    }
}
