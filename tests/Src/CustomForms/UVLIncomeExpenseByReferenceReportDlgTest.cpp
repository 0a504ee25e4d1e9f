/*
 * Opens the income and expense report dialogs through the form manager, presses their controls and
 * checks what they show, store in the filter and draw as charts. Each test registers the form ids
 * it needs before opening them, because opening goes by id, then pumps events so the window
 * settles before it is inspected. The fixture prepares the data and the chart window for every
 * test. A dialog is closed with ForceClose before the next one opens, so one round's window does
 * not linger into the next.
 */
#include "../Classes/ReportDlgTestEnv.h"
#include "ChartOnScreen.h"
#include "OtherActiveWindow.h"
#include "UDBEditors.h"
#include "UKBalloonHint.h"
#include "UKCurrentUser.h"
#include "UKFormSettings.h"
#include "UKGraph.h"
#include "UKGraphBuilder.h"
#include "UVLDM.h"
#include "UVLIncomeExpenseByReferenceReportFrame.h"
#include "UVLIncomeExpenseDetailedReportFrame.h"
#include "UVLIncomeExpenseDynamicsReportFrame.h"
#include "UVLIncomeExpenseReportDlg.h"
#include "UVLStoredReportDlgRegistry.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

class IncomeExpenseReportDialogs : public TReportDlgTest
{
protected:
    void SetUp() override
    {
        // The data comes first; the dialogs set up below are opened over it.
        IncomeExpenseData::SetUp();
        // A fatal assertion inside a called function only leaves that function, so the failure has
        // to be asked for here, or setup would go on without its data.
        if (HasFatalFailure())
            return;
        // Only the chart window is registered for all tests; each test adds its own dialog ids.
        SetUpDialogs({"GraphForm"});
        manager.AddFormListener(std::make_shared<TReportWithGraphDlgSaveButton>());
    }
};

// One dialog class serves all six ids, so the table holds what sets them apart: the caption, one
// grouping choice and whether there is a chart.
TEST_F(IncomeExpenseReportDialogs, EachDialogShowsItsTitleFrameAndOutputs)
{
    struct TCase
    {
        // Grouping is the text of one button expected in the radio group; nullptr skips that
        // check.
        const char *Id, *Caption, *Grouping;
        // True expects the extra menu and a hidden Excel button, false the reverse.
        bool Graph;
    };
    const TCase cases[] = {
        {"IncomeExpenseDynamicsReportDlg", "Динамика доходов и расходов", "День", true},
        {"IncomeExpenseByCommReportDlg", "Доходы и расходы по статьям", "Группы статей", true},
        {"IncomeExpenseByOrganizationReportDlg", "Доходы и расходы по организациям", "Группы организаций", true},
        {"IncomeExpenseByAccountReportDlg", "Доходы и расходы по счетам", "Группы счетов", true},
        {"IncomeExpenseByUserVLReportDlg", "Доходы и расходы по пользователям", nullptr, true},
        {"IncomeExpenseDetailedReportDlg", "Доходы и расходы детально", nullptr, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Id);
        RegisterProgramForms({c.Id});
        // Starts as null in each round, so the assertion after OpenForm proves that this call
        // filled it, not an earlier one.
        TfrmIncomeExpenseReportDlg *dlg = nullptr;
        manager.OpenForm(QLatin1String(c.Id), QString(), nullptr, dlg);
        WindowTest::PumpEvents();
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->objectName(), QStringLiteral("frm") + QLatin1String(c.Id));
        EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(c.Caption));
        // The graph and export go to the extra menu when both are there.
        EXPECT_EQ(dlg->abExtra->isVisible(), c.Graph);
        EXPECT_EQ(dlg->btnExcel->isVisible(), !c.Graph);
        EXPECT_FALSE(dlg->btnGraph->isVisible());
        if (c.Grouping) {
            // Found by object name, since the frame's class differs from dialog to dialog.
            auto *group = dlg->Frame()->findChild<TDBEditorRadioGroup *>("rgGroupping");
            ASSERT_NE(group, nullptr);
            QStringList texts;
            // Button gives null past the last index, which ends the loop without a separate count.
            for (int i = 0; group->Button(i); ++i)
                texts << group->Button(i)->text();
            EXPECT_TRUE(texts.contains(QString::fromUtf8(c.Grouping))) << texts.join(",").toStdString();
        }
        Shot(dlg, QStringLiteral("T%1.png").arg(QString::fromLatin1(c.Id).replace("Dlg", "Dlg")));
        dlg->ForceClose();
        WindowTest::PumpEvents();
    }
}

// Clicks the real buttons and reads the filter straight after, with no event pumping between, so
// the choice must be written during the click itself. The button's index is the stored value:
// Button(1) gives 1.
TEST_F(IncomeExpenseReportDialogs, FramesWriteTheirChoicesIntoTheFilter)
{
    RegisterProgramForms({"IncomeExpenseByCommReportDlg", "IncomeExpenseDetailedReportDlg"});
    TfrmIncomeExpenseReportDlg *dlg = nullptr;
    manager.OpenForm(QStringLiteral("IncomeExpenseByCommReportDlg"), QString(), nullptr, dlg);
    WindowTest::PumpEvents();
    ASSERT_NE(dlg, nullptr);
    auto *frame = dynamic_cast<TfrIncomeExpenseByReferenceReport *>(dlg->Frame());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->lblGroupLevel->text(), "Вложенность:");
    frame->rgGroupping->Button(1)->click();
    frame->rgSorting->Button(1)->click();
    EXPECT_EQ(dlg->GetFilter()->GetAttrValue("Groupping").AsInteger(), 1);
    EXPECT_EQ(dlg->GetFilter()->GetAttrValue("Sorting").AsInteger(), 1);
    // The pointer is not used again until the next OpenForm has set it anew.
    dlg->ForceClose();

    manager.OpenForm(QStringLiteral("IncomeExpenseDetailedReportDlg"), QString(), nullptr, dlg);
    WindowTest::PumpEvents();
    auto *detailed = dynamic_cast<TfrIncomeExpenseDetailedReport *>(dlg->Frame());
    ASSERT_NE(detailed, nullptr);
    EXPECT_EQ(detailed->rgShowQty->Button(1)->text(), "Отображать цену и количество");
    detailed->rgShowQty->Button(1)->click();
    detailed->cbShowRemarks->click();
    EXPECT_TRUE(dlg->GetFilter()->GetAttrValue("ShowQty").AsBoolean());
    EXPECT_TRUE(dlg->GetFilter()->GetAttrValue("ShowRemarks").AsBoolean());
    // Going back to the first button shows that false is written too, not just that true was set
    // once.
    detailed->rgShowQty->Button(0)->click();
    EXPECT_FALSE(dlg->GetFilter()->GetAttrValue("ShowQty").AsBoolean());
}

// The dynamics chart lists a trend of each series, off at first. Switched on over the bars, each
// trend stays a line on the bars' own axes, drawn across them: black on the screen.
TEST_F(IncomeExpenseReportDialogs, TheDynamicsChartDrawsItsTrendLinesOverTheBars)
{
    // Three days in a row give the chart positions 0, 1 and 2, which the trend ends are checked
    // against below.
    SaveLines<TIncome>(A, Day(2026, 3, 1), {{Salary, 125000.5}});
    SaveLines<TIncome>(A, Day(2026, 3, 2), {{Salary, 310750.75}});
    SaveLines<TExpense>(A, Day(2026, 3, 3), {{Beef, 1234567.89}});
    RegisterProgramForms({"IncomeExpenseDynamicsReportDlg"});
    TfrmIncomeExpenseReportDlg *dlg = nullptr;
    manager.OpenForm(QStringLiteral("IncomeExpenseDynamicsReportDlg"), QString(), nullptr, dlg);
    WindowTest::PumpEvents();
    ASSERT_NE(dlg, nullptr);
    // The chart needs one money type, and the filter starts without one.
    dlg->GetFilter()->SetAttrValue("MoneyType", Rub);
    dlg->RunGraph();
    WindowTest::PumpEvents();
    // The chart window opens through the program's form manager.
    const QList<TfrmUnique *> graphs = GetFormManager().FindInstances(QStringLiteral("GraphForm"), dlg->Key());
    ASSERT_EQ(graphs.size(), 1);
    auto *graph = dynamic_cast<TfrmGraph *>(graphs.first());
    ASSERT_NE(graph, nullptr);
    TGraphBuilder *builder = graph->Builder();
    ASSERT_EQ(builder->ChartType(), ctHistogram);
    // A checked series gets " +" after its name, so a single comparison covers names, order and
    // initial state.
    QStringList listed;
    for (int i = 0; i < graph->clbSeries->count(); ++i)
        listed << graph->clbSeries->item(i)->text() +
                      (graph->clbSeries->item(i)->checkState() == Qt::Checked ? QStringLiteral(" +") : QString());
    EXPECT_EQ(listed, (QStringList{"Доходы +", "Расходы +", "Баланс +", "Тренд (Доходы)", "Тренд (Расходы)",
                                   "Тренд (Баланс)"}));
    graph->btnSelectAll->click();
    WindowTest::PumpEvents(100);
    Shot(graph, "TfrmGraph-IncomeExpenseDynamics-Trends.png");
    QChartView *view = graph->frGraph->chChart;
    // Taken once, after the trends are switched on; the pixel checks in the loop all read this
    // picture.
    const QImage image = view->grab().toImage();
    auto *bars = qobject_cast<QAbstractBarSeries *>(builder->GetGraph(0)->VisibleSeries());
    ASSERT_NE(bars, nullptr);
    // Counted because the loop skips other titles: if no title matched, its checks would pass
    // without having run.
    int trends = 0;
    for (int i = 0; i < builder->GetGraphCount(); ++i) {
        TGraph *trend = builder->GetGraph(i);
        if (!trend->Title().startsWith(QStringLiteral("Тренд")))
            continue;
        ++trends;
        SCOPED_TRACE(trend->Title().toStdString());
        EXPECT_TRUE(trend->IsActive());
        auto *line = qobject_cast<QLineSeries *>(trend->VisibleSeries());
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(view->chart()->series().contains(line));
        EXPECT_TRUE(line->isVisible());
        // On axes of its own the line would be scaled apart from the bars and its height would
        // mean nothing beside them.
        for (QAbstractAxis *axis : bars->attachedAxes())
            EXPECT_TRUE(line->attachedAxes().contains(axis));
        // From the first day's bars to the last day's.
        ASSERT_EQ(line->count(), 2);
        EXPECT_EQ(line->at(0).x(), 0);
        EXPECT_EQ(line->at(1).x(), 2);
        // Probes the middle of the line: ends at x 0 and 2 give x 1, the second day.
        EXPECT_TRUE(DarkPixelNear(image, ChartPointOnView(*view, line, (line->at(0) + line->at(1)) / 2)));
    }
    EXPECT_EQ(trends, 3);
    graph->ForceClose();
    WindowTest::PumpEvents();
}

// A chart shows one money type: asked for over "Исходная валюта", each dialog with a chart says so at
// its money type's field, pressed through the button a person sees or its menu, and opens no chart. So
// too in a window that is not active yet: under a window system the activation a click asks for comes
// after the click, and the press did nothing at all.
TEST_F(IncomeExpenseReportDialogs, AChartOverTheOriginalMoneyTypesPointsAtTheMoneyType)
{
    SaveLines<TIncome>(A, Day(2026, 3, 1), {{Salary, 125000.5}});
    const char *ids[] = {"IncomeExpenseByCommReportDlg", "IncomeExpenseByOrganizationReportDlg",
                         "IncomeExpenseByAccountReportDlg", "IncomeExpenseDynamicsReportDlg"};
    // Takes the activation away from the dialog's window for the inactive presses.
    TOtherActiveWindow other;
    struct TPress
    {
        const char *Name;
        bool Active;
        bool Menu;
    };
    const TPress presses[] = {{"кнопка", true, false},
                              {"меню", true, true},
                              {"кнопка в неактивном окне", false, false},
                              {"меню в неактивном окне", false, true}};
    for (const char *id : ids) {
        SCOPED_TRACE(id);
        RegisterProgramForms({id});
        TfrmIncomeExpenseReportDlg *dlg = nullptr;
        manager.OpenForm(QLatin1String(id), QString(), nullptr, dlg);
        WindowTest::PumpEvents();
        ASSERT_NE(dlg, nullptr);
        // The precondition of the whole test: with a money type set, the chart would not be
        // refused for lack of one.
        ASSERT_TRUE(dlg->GetFilter()->GetAttrValue("MoneyType").IsNullOrEmpty());
        ASSERT_TRUE(dlg->abExtra->isVisible());
        auto *field = dlg->Frame()->findChild<QWidget *>("edMoneyType");
        ASSERT_NE(field, nullptr);
        for (const TPress &press : presses) {
            SCOPED_TRACE(press.Name);
            // Removes the hint left by the previous press, so a visible one below belongs to this
            // press.
            dlg->bhError->CancelHint();
            if (press.Active)
                QApplication::setActiveWindow(&window);
            else
                ASSERT_TRUE(other.Activate());
            // Activation may arrive later than it is asked for, so the press waits until the
            // dialog really is in the wanted state.
            ASSERT_TRUE(WindowTest::WaitUntil([&] { return dlg->isActiveWindow() == press.Active; }));
            if (press.Menu)
                dlg->miGraph->trigger();
            else
                WindowTest::Click(dlg->abExtra);
            WindowTest::PumpEvents();
            EXPECT_TRUE(dlg->bhError->isVisible()) << "no word at the money type";
            EXPECT_EQ(dlg->bhError->lblText->text(), "Требуется указать значение поля");
            // A widget has focus only in the active window, so after an inactive press this also
            // shows that the window became active.
            EXPECT_TRUE(field->hasFocus());
            EXPECT_TRUE(manager.FindInstances(QStringLiteral("GraphForm"), QString()).isEmpty());
            EXPECT_EQ(caught->Messages, QStringList{"Operation aborted"}) << "the silent abort only";
            // Emptied after each press, so the next comparison again expects exactly one message.
            caught->Messages.clear();
        }
        Shot(dlg, QStringLiteral("T%1-ChartWithoutMoneyType.png").arg(QLatin1String(id)));
        dlg->ForceClose();
        WindowTest::PumpEvents();
    }
}

} // namespace
