/*
 * Checks how an info-window frame shows a module as a chart or as a text list, when it loads data,
 * and when it lets go of the notifier. Each frame test hands a module to a TTestGraphTextFrame
 * through SetModule, then looks at what was built or at the static Loads and Fills counters, which
 * are keyed by module name. Those counters and AllowedTypes outlive a single frame, so both
 * fixtures reset them before and after a test. The text list needs a database, the other tests do
 * without one.
 */
#include "../Classes/FinanceTestEnv.h"
#include "InfoWindowTestModules.h"

#include "UKGraphBuilder.h"
#include "UKGraphFrame.h"
#include "UKNotifier.h"
#include "UVLMoneyItemListGrid.h"
#include "WindowTestSupport.h"

#include <gtest/gtest.h>

namespace {

class InfoWindowModuleFrames : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TTestGraphTextFrame::Reset();
        module.Name = QStringLiteral("Счета");
        module.Amount = 5;
    }
    void TearDown() override { TTestGraphTextFrame::Reset(); }

    TTestInfoModuleA module;
};

// The grid's lines show stored names (the money type's sign): a database.
class InfoWindowTextModuleFrame : public TFinanceDbTest
{
protected:
    void SetUp() override
    {
        TFinanceDbTest::SetUp();
        TTestGraphTextFrame::Reset();
        module.Name = QStringLiteral("Счета");
        module.Amount = 5;
    }
    void TearDown() override
    {
        TTestGraphTextFrame::Reset();
        TFinanceDbTest::TearDown();
    }

    TTestInfoModuleA module;
};

} // namespace

TEST(InfoWindowChartType, TheKindsTypeOrTheFirstAllowed)
{
    // The last argument of the call is the fallback for an empty set, as in the fifth case. The
    // fourth case names ctHorHistogram before ctPie and still expects ctPie, so the first allowed
    // type does not follow the order written here.
    const struct
    {
        TInfoWindowGraphTextDisplayKind Kind;
        TChartTypes Allowed;
        TChartType Expected;
    } cases[] = {
        {gtdkPie, {ctHistogram, ctGraph}, ctHistogram},
        {gtdkGraph, {ctHistogram, ctGraph, ctPie}, ctGraph},
        {gtdkHorHistogram, {ctPie, ctHorHistogram}, ctHorHistogram},
        {gtdkHistogram, {ctHorHistogram, ctPie}, ctPie},
        {gtdkGraph, {}, ctHorHistogram},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InfoWindowChartTypeFor(c.Kind, c.Allowed, ctHorHistogram), c.Expected) << int(c.Kind);
}

TEST_F(InfoWindowModuleFrames, APieLimitedToHistogramAndGraphShowsAHistogram)
{
    module.DisplayKind = gtdkPie;
    // A static limit, put in place before SetModule chooses the chart; the module's own kind, a
    // pie, is outside it.
    TTestGraphTextFrame::AllowedTypes = {ctHistogram, ctGraph};
    TTestGraphTextFrame frame;
    frame.SetModule(&module);
    ASSERT_NE(frame.GraphFrame(), nullptr);
    EXPECT_EQ(frame.TextGrid(), nullptr);
    EXPECT_EQ(frame.GraphFrame()->Builder()->ChartType(), ctHistogram);
    EXPECT_EQ(frame.GraphFrame()->Builder()->GetGraphCount(), 1);
}

TEST_F(InfoWindowModuleFrames, OnlyTheRefreshIdsRefreshAndTheDestructorUnsubscribes)
{
    // Other subscribers may exist already, so the test compares with this count and not with zero.
    const int before = GetNotifier().SubscriberCount(QStringLiteral("OtherTable"));
    {
        TTestGraphTextFrame frame;
        frame.SetModule(&module);
        EXPECT_EQ(TTestGraphTextFrame::Loads.value(module.Name), 1);
        EXPECT_EQ(GetNotifier().SubscriberCount(QStringLiteral("OtherTable")), before + 1);
        GetNotifier().Notify({QStringLiteral("OtherTable"), {}});
        EXPECT_EQ(TTestGraphTextFrame::Loads.value(module.Name), 1);
        // The id differs from TestTable in case only and still causes a second load.
        GetNotifier().Notify({QStringLiteral("testtable"), {}});
        EXPECT_EQ(TTestGraphTextFrame::Loads.value(module.Name), 2);
    }
    EXPECT_EQ(GetNotifier().SubscriberCount(QStringLiteral("OtherTable")), before);
    // The frame is gone, so this notice must leave the count at 2.
    GetNotifier().Notify({QStringLiteral("TestTable"), {}});
    EXPECT_EQ(TTestGraphTextFrame::Loads.value(module.Name), 2);
}

TEST_F(InfoWindowTextModuleFrame, AHiddenTextFrameReadsNothingUntilItIsShown)
{
    QWidget host;
    host.resize(300, 200);
    auto *frame = new TTestGraphTextFrame(&host);
    frame->SetModule(&module);
    ASSERT_NE(frame->TextGrid(), nullptr);
    WindowTest::PumpEvents();
    EXPECT_EQ(TTestGraphTextFrame::Fills.value(module.Name), 0);
    host.show();
    frame->resize(300, 200);
    ASSERT_TRUE(WindowTest::WaitUntil([] { return TTestGraphTextFrame::Fills.value(QStringLiteral("Счета")) == 1; }));
    EXPECT_EQ(frame->TextGrid()->Items()->Count(), 1);
    EXPECT_EQ(frame->TextGrid()->Items()->GetItem(0)->Text(), QStringLiteral("Строка модуля Счета"));
    // Detached, as the window keeps frames of other pages: a refresh loads but draws no lines.
    frame->setParent(nullptr);
    GetNotifier().Notify({QStringLiteral("TestTable"), {}});
    WindowTest::PumpEvents(20);
    EXPECT_EQ(TTestGraphTextFrame::Loads.value(module.Name), 2);
    EXPECT_EQ(TTestGraphTextFrame::Fills.value(module.Name), 1);
    // QWidget::setParent leaves the widget hidden, so show() has to follow. The host also owns the
    // frame again and deletes it at the end.
    frame->setParent(&host);
    frame->show();
    EXPECT_TRUE(WindowTest::WaitUntil([] { return TTestGraphTextFrame::Fills.value(QStringLiteral("Счета")) == 2; }));
}
