/*
 * Checks the tile that lists the commodities with the largest or smallest sums and their share of
 * the whole. Operations are saved first, then a module with a sort order, a row count and the
 * March filter is passed to a frame, whose lines, share label or chart are read back. Counting
 * templates replace the report data a module creates, so that the last test can tell how often one
 * refresh runs the report. That test covers the totals tile as well, since both share the same
 * base classes.
 */
#include "InfoModuleTestEnv.h"

#include "UKGraphBuilder.h"
#include "UDBEditors.h"
#include "UKGraphFrame.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "UVLInfoExpenseTopFrame.h"
#include "UVLInfoIncomeExpenseTopSettingsFrame.h"
#include "UVLInfoIncomeTopFrame.h"
#include "UVLIncomeExpenseBalanceReportData.h"
#include "UVLIncomeExpenseByReferenceReportFrame.h"
#include "UVLInfoIncomeExpenseBalanceFrame.h"
#include "UVLMoneyType.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Runs of the report data of the modules below.
int ReportRuns = 0;

template <class D>
class TRunCountingData : public D
{
protected:
    // The counter is shared by all instances and never reset, so a test has to compare two
    // readings instead of expecting a fixed value.
    void DoAfterExecute() override
    {
        ++ReportRuns;
        D::DoAfterExecute();
    }
};

// Makes a module create the counting variant of its report data. D has to be the data class that
// suits M, and has to derive from TIncomeExpenseReportData for the returned pointer to convert.
template <class M, class D>
class TRunCountingModule : public M
{
public:
    std::unique_ptr<TIncomeExpenseReportData> CreateReportData() const override
    {
        return std::make_unique<TRunCountingData<D>>();
    }
};

class InfoIncomeExpenseTopModule : public TInfoModuleTest
{
protected:
    // Eight commodities with expenses of 10, 20 .. 80 in March, and an income.
    void SaveEightExpenses()
    {
        QList<TLine> lines;
        for (int i = 1; i <= 8; ++i)
            lines << TLine{NewComm(QStringLiteral("Статья %1").arg(i), 0), 10.0 * i};
        SaveLines<TExpense>(A, Day(2026, 3, 5), lines);
        SaveLines<TIncome>(A, Day(2026, 3, 6), {{Misc, 1000}});
    }
    template <class M>
    std::unique_ptr<M> Module(TInfoIncomeExpenseTopSortOrder order, int count = 3)
    {
        auto m = std::make_unique<M>();
        m->Name = QStringLiteral("Топ");
        m->SortOrder = order;
        m->TopCount = count;
        MarchInRoubles(m.get());
        return m;
    }
    // Takes the common base class so that the refresh test can use it for the totals module as
    // well as for the top one.
    void MarchInRoubles(TInfoIncomeExpenseReportModule *m)
    {
        TIncomeExpenseReportFilter *f = m->Filter();
        f->SetAttrValue("MoneyType", Rub);
        f->DateRange->SetAttrValue("DateRangeType", qint32(drtCustom));
        f->DateRange->SetAttrValue("BeginDate", Day(2026, 3, 1));
        f->DateRange->SetAttrValue("EndDate", Day(2026, 3, 31));
    }
};

} // namespace

TEST_F(InfoIncomeExpenseTopModule, TheLargestOrSmallestRowsAndTheirShareOfTheWhole)
{
    SaveEightExpenses();
    Start();
    // Shares are whole percents of all eight expenses, 10 + 20 + .. + 80 = 360, not of the listed
    // rows. The largest three give 210 / 360 = 58.3%, shown as 58; the smallest three give 60 /
    // 360 = 16.7%, shown as 17.
    const struct
    {
        TInfoIncomeExpenseTopSortOrder Order;
        QStringList Lines;
        const char *Panel;
    } cases[] = {
        {iietsoDESC,
         {"Статья 8|80.00|", "Статья 7|70.00|", "Статья 6|60.00|"},
         "Всего 58% от общей суммы 360,00 р."},
        {iietsoASC,
         {"Статья 1|10.00|", "Статья 2|20.00|", "Статья 3|30.00|"},
         "Всего 17% от общей суммы 360,00 р."},
    };
    for (const auto &c : cases) {
        auto m = Module<TInfoExpenseTopModule>(c.Order);
        auto *frame = Show<TfrInfoIncomeExpenseTop>(m.get());
        EXPECT_EQ(Lines(frame), c.Lines) << c.Panel;
        EXPECT_EQ(frame->pnlTopTotalPart->text(), QString::fromUtf8(c.Panel));
        if (c.Order == iietsoDESC)
            Shot(host.get(), "info-top-text.png");
        // A tile narrower than the share's line (the window gives its tiles their sizes) wraps it rather
        // than cutting it.
        frame->hide();
        auto *narrow = Show<TfrInfoIncomeExpenseTop>(m.get(), 160, 240);
        EXPECT_LE(narrow->minimumSizeHint().width(), 160);
        const QLabel *share = narrow->pnlTopTotalPart;
        // Either the text fits on one line, or wrapping is on and the label is high enough for the
        // wrapped text at its present width. Checking the wrapping alone would miss lower lines
        // that are cut off.
        EXPECT_TRUE(share->fontMetrics().horizontalAdvance(share->text()) <= share->contentsRect().width()
                    || (share->wordWrap() && share->height() >= share->heightForWidth(share->width())))
            << share->width();
    }
    auto incomes = Module<TInfoIncomeTopModule>(iietsoDESC);
    auto *frame = Show<TfrInfoIncomeExpenseTop>(incomes.get());
    EXPECT_EQ(Lines(frame), QStringList{"Разное (проба)|1000.00|"});
}

TEST_F(InfoIncomeExpenseTopModule, NoExpensesShowNoLinesAndNoShareOfNothing)
{
    // With no expenses the whole is 0, so the share has to come out as 0% and not from a division
    // by zero.
    Start();
    auto m = Module<TInfoExpenseTopModule>(iietsoDESC);
    auto *frame = Show<TfrInfoIncomeExpenseTop>(m.get());
    EXPECT_TRUE(Lines(frame).isEmpty());
    EXPECT_EQ(frame->pnlTopTotalPart->text(), QStringLiteral("Всего 0% от общей суммы 0,00 р."));
}

TEST_F(InfoIncomeExpenseTopModule, TheHistogramHasHorizontalBarsColouredOnePerCommodity)
{
    SaveEightExpenses();
    Start();
    auto m = Module<TInfoExpenseTopModule>(iietsoDESC, 4);
    m->DisplayKind = gtdkHorHistogram;
    auto *frame = Show<TfrInfoIncomeExpenseTop>(m.get(), 420, 280);
    TGraphBuilder *builder = frame->GraphFrame()->Builder();
    EXPECT_EQ(builder->ChartType(), ctHorHistogram);
    ASSERT_EQ(builder->GetGraphCount(), 1);
    TGraph *graph = builder->GetGraph(0);
    // The count follows TopCount: four points, although eight commodities have expenses. The check
    // is fatal because the colours of points 0 and 1 are read next.
    ASSERT_EQ(graph->PointCount(), 4);
    EXPECT_TRUE(graph->ColorEachPoint());
    EXPECT_NE(graph->GetPointColor(0), graph->GetPointColor(1));
    Shot(host.get(), "info-top-chart.png");
    auto pie = Module<TInfoExpenseTopModule>(iietsoDESC, 4);
    pie->DisplayKind = gtdkPie;
    auto *pieFrame = Show<TfrInfoIncomeExpenseTop>(pie.get(), 420, 280);
    EXPECT_EQ(pieFrame->GraphFrame()->Builder()->ChartType(), ctPie);
}

TEST_F(InfoIncomeExpenseTopModule, TheSettingsHideTheSortingAndBindTheFilter)
{
    Start();
    auto m = Module<TInfoExpenseTopModule>(iietsoDESC);
    TfrInfoIncomeExpenseTopSettings settings;
    settings.resize(560, 560);
    settings.SetModule(m.get());
    settings.show();
    WindowTest::PumpEvents();
    // A child of a window that isn't shown reports itself as not visible anyway, so this check
    // means something only after show().
    EXPECT_FALSE(settings.frIncomeExpenseByCommReport->rgSorting->isVisible());
    EXPECT_EQ(settings.frIncomeExpenseByCommReport->Filter(), m->Filter());
    Shot(&settings, "info-top-settings.png");
}

TEST_F(InfoIncomeExpenseTopModule, GroupedCommoditiesCountUnderEveryGroupOfANewModule)
{
    SaveLines<TExpense>(A, Day(2026, 3, 5), {{Beef, 100}, {Loaf, 20}, {Misc, 5}});
    Start();
    // The helper sets no commodity groups in the filter, and all three commodities must still
    // appear. A TopCount of 3 leaves room for exactly the lines saved.
    auto m = Module<TInfoExpenseTopModule>(iietsoDESC);
    auto *frame = Show<TfrInfoIncomeExpenseTop>(m.get());
    EXPECT_EQ(Lines(frame), (QStringList{"Говядина (проба)|100.00|", "Батон (проба)|20.00|", "Разное (проба)|5.00|"}));
}

TEST_F(InfoIncomeExpenseTopModule, ARefreshRunsTheReportOnceAsTextOrChart)
{
    SaveEightExpenses();
    Start();
    // Show is part of the table because each kind needs its own frame class. The result is kept as
    // the shared base, which is enough for Refresh and ReportData.
    const struct
    {
        const char *Name;
        std::function<std::unique_ptr<TInfoIncomeExpenseReportModule>()> Make;
        std::function<TfrInfoIncomeExpenseReport *(TInfoWindowModule *)> Show;
    } kinds[] = {
        {"totals",
         [] { return std::make_unique<TRunCountingModule<TInfoIncomeExpenseBalanceModule, TIncomeExpenseBalanceReportData>>(); },
         [this](TInfoWindowModule *m) { return Show<TfrInfoIncomeExpenseBalance>(m); }},
        {"top",
         [] { return std::make_unique<TRunCountingModule<TInfoExpenseTopModule, TInfoIncomeExpenseTopReportData>>(); },
         [this](TInfoWindowModule *m) { return Show<TfrInfoIncomeExpenseTop>(m); }},
    };
    for (const auto &kind : kinds)
        for (const TInfoWindowGraphTextDisplayKind display : {gtdkText, gtdkHistogram}) {
            SCOPED_TRACE(std::string(kind.Name) + (display == gtdkText ? " text" : " chart"));
            std::unique_ptr<TInfoIncomeExpenseReportModule> m = kind.Make();
            m->DisplayKind = display;
            MarchInRoubles(m.get());
            TfrInfoIncomeExpenseReport *frame = kind.Show(m.get());
            // The text lines are filled when the grid paints them.
            if (display == gtdkText)
                Lines(frame);
            // In text mode the fill caused by the first painting lies before this reading, so it
            // isn't counted against the refresh. The painting after Refresh falls inside the
            // measured stretch: a second run caused by it would make the difference 2.
            const int before = ReportRuns;
            frame->Refresh();
            if (display == gtdkText)
                Lines(frame);
            EXPECT_EQ(ReportRuns - before, 1);
            EXPECT_GT(frame->ReportData()->RowCount(), 0);
        }
}
