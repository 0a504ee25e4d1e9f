/*
 * Opens a test report dialog through the form manager, as the program would, and checks what its
 * buttons, its filter and its outputs do. The fixture registers the dialog class under one id and
 * swaps the opener of exported files for one that notes their paths. A test opens a dialog by key
 * and parameters, works its widgets with event pumping in between, and closes it before opening
 * the next. The dialog's virtual factories supply the report, data, chart and export objects, the
 * last two only when the parameters allow.
 */
#include "../Classes/ReportDlgTestEnv.h"
#include "../Frames/ItemSelectTreeProbe.h"
#include "TextReportTemplate.h"
#include "UDBEditors.h"
#include "UKExcelData.h"
#include "UKCurrentUser.h"
#include "UKFormSettings.h"
#include "UVLDM.h"
#include "UVLIncomeExpenseReport.h"
#include "UKBalloonHint.h"
#include "UVLIncomeExpenseReportDlg.h"
#include "UVLIncomeExpenseReportFrame.h"
#include "UVLUserVL.h"

#include <QPushButton>
#include <QToolButton>

namespace {

// A dialog of the family; its parameters (when given) say whether it has a chart and an export class.
class TUVLIncomeExpenseTestDlg : public TfrmIncomeExpenseReportDlg
{
public:
    using TfrmIncomeExpenseReportDlg::TfrmIncomeExpenseReportDlg;

protected:
    TReportClass GetReportClass() const override
    {
        // Each call builds its own layout as well as its own report, so two reports made from one
        // dialog share only the data passed in.
        return [](TIncomeExpenseReportData *data) -> IReportPtr {
            auto layout = std::make_shared<TTextReportTemplate>(
                QStringLiteral("<Report><Band type=\"MasterData\" height=\"6\"><Text width=\"100\" height=\"6\" "
                               "floatFormat=\"0.00\">[Total]</Text></Band></Report>"),
                QStringLiteral("IncomeExpenseDlgProbe"));
            return TFreeRepBasedReport::Make<TIncomeExpenseReport>(layout, data);
        };
    }
    TReportDataClass GetReportDataClass() const override
    {
        return [] { return std::make_unique<TTestIncomeExpenseData>(); };
    }
    // An empty factory stands for "no chart": the dialog then shows neither the chart button nor
    // the combined one.
    TGraphDataClass GetGraphDataClass() const override
    {
        if (!Offers(0))
            return {};
        return [](TIncomeExpenseReportData *data) { return std::make_shared<TTestIncomeExpenseGraph>(data); };
    }
    TTableExporterClass GetTableExporterClass() const override
    {
        if (!Offers(1))
            return {};
        return [](TIncomeExpenseReportData *data) { return std::make_shared<TTestIncomeExpenseExporter>(data); };
    }

private:
    // A parameter that was not passed counts as yes. Opened with {false, true}, Offers(0) is false
    // and Offers(1) true; opened with no parameters, both are true, which the output test relies
    // on.
    bool Offers(int param) const { return GetParamCount() <= param || GetParam(param).AsBoolean(); }
};

class IncomeExpenseDlg : public TReportDlgTest
{
protected:
    void SetUp() override
    {
        IncomeExpenseData::SetUp();
        // A fatal assertion in the called set-up only leaves that function, so it has to be
        // checked for here before going on.
        if (HasFatalFailure())
            return;
        SetUpDialogs({});
        TRegInfo reg;
        reg.Id = QStringLiteral("IncomeExpenseTestDlg");
        reg.FormClass = FormClassOf<TUVLIncomeExpenseTestDlg>();
        manager.Register(reg);
        // The lambda captures the fixture, so the previous opener, returned here, must be put back
        // before the fixture goes.
        oldOpener = TExcelData::SetOpener([this](const QString &file) {
            Opened << file;
            return true;
        });
    }
    void TearDown() override
    {
        // Forms are closed while the fixture's opener is still in place, and the exported files
        // are removed only after that.
        CloseAllForms();
        TExcelData::SetOpener(oldOpener);
        for (const QString &file : std::as_const(Opened))
            QFile::remove(file);
        TReportDlgTest::TearDown();
    }
    // An empty key opens a new dialog, a filled one the dialog of a stored report. The result
    // stays null if the manager sets no dialog, so callers assert on it before use.
    TfrmIncomeExpenseReportDlg *Open(const QString &key = QString(), const TVariantDynArray &params = {})
    {
        TfrmIncomeExpenseReportDlg *dlg = nullptr;
        manager.OpenForm(QStringLiteral("IncomeExpenseTestDlg"), key, nullptr, dlg, params);
        WindowTest::PumpEvents();
        return dlg;
    }
    static TIncomeExpenseReportFilter *FilterOf(TfrmIncomeExpenseReportDlg *dlg)
    {
        return static_cast<TIncomeExpenseReportFilter *>(dlg->GetFilter());
    }
    // The probe is tied to this dialog's frame and classifier, so it is made anew after each
    // reopening.
    static TItemSelectTreeProbe Tree(TfrmIncomeExpenseReportDlg *dlg)
    {
        return {dlg->Frame()->frCommGroups, FilterOf(dlg)->GetCommGroupClassifier()};
    }
    void Close(TfrmIncomeExpenseReportDlg *dlg)
    {
        ASSERT_TRUE(dlg->CloseForm());
        WindowTest::PumpEvents();
    }

    QStringList Opened;
    TExcelData::TOpener oldOpener;
};

TEST_F(IncomeExpenseDlg, GraphAndExcelButtonsOnlyWithTheirClasses)
{
    struct TCase
    {
        bool Graph, Excel;
        bool GraphButton, ExcelButton, Extra;
    };
    // A single extra output gets its own button; with both, the two buttons give way to the
    // combined one, as in the last row.
    const TCase cases[] = {
        {false, false, false, false, false},
        {true, false, true, false, false},
        {false, true, false, true, false},
        {true, true, false, false, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "graph " << c.Graph << ", excel " << c.Excel);
        // The order matters: parameter 0 is the chart, parameter 1 the export.
        TfrmIncomeExpenseReportDlg *dlg = Open(QStringLiteral("Выходы"), {c.Graph, c.Excel});
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Доходы и расходы");
        EXPECT_TRUE(dlg->btnOK->isVisible());
        EXPECT_EQ(dlg->btnGraph->isVisible(), c.GraphButton);
        EXPECT_EQ(dlg->btnExcel->isVisible(), c.ExcelButton);
        EXPECT_EQ(dlg->abExtra->isVisible(), c.Extra);
        ASSERT_NE(dlg->Frame(), nullptr);
        EXPECT_EQ(dlg->Frame()->Filter(), dlg->GetFilter());
        EXPECT_EQ(dlg->codFilter->Object(), dlg->GetFilter());
        EXPECT_GE(dlg->minimumWidth(), 503);
        if (c.Extra)
            Shot(dlg, "TfrmIncomeExpenseReportDlg.png");
        dlg->ForceClose();
        WindowTest::PumpEvents();
    }
}

TEST_F(IncomeExpenseDlg, NewDialogKeepsItsFilterKeyedOrPreparedOneDoesNot)
{
    // A new dialog: its filter, as the frame wrote it, comes back in the next new one.
    TfrmIncomeExpenseReportDlg *dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Clearing first leaves Meat as the sole selection, so the kept CommGroups can be compared
    // with one id.
    WindowTest::Click(dlg->Frame()->frCommGroups->btnClearItems);
    Tree(dlg).Click(Meat);
    dlg->Frame()->cbIncludeTransfers->click();
    EXPECT_TRUE(FilterOf(dlg)->IncludeTransfers);
    Close(dlg);
    dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(FilterOf(dlg)->IncludeTransfers);
    EXPECT_TRUE(dlg->Frame()->cbIncludeTransfers->isChecked());
    EXPECT_EQ(FilterOf(dlg)->CommGroups, IdToStr(Meat));
    EXPECT_FALSE(FilterOf(dlg)->ShowUnclassifiedComms);
    EXPECT_EQ(Tree(dlg).Shown(Meat), Qt::Checked);
    // Food is not in the kept ids; its partial mark follows from Meat being checked.
    EXPECT_EQ(Tree(dlg).Shown(Food), Qt::PartiallyChecked);
    Close(dlg);

    // A dialog of a stored report neither reads nor writes the kept filter.
    dlg = Open(QStringLiteral("Отчет 1"));
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(FilterOf(dlg)->IncludeTransfers);
    // Each dialog here flips a different flag, so the last checks tell which one wrote: a write
    // from this one would bring IncludeExchanges back as true.
    dlg->Frame()->cbIncludeExchanges->click();
    Close(dlg);

    // Nor does one opened with a prepared filter write it.
    dlg = Open();
    ASSERT_NE(dlg, nullptr);
    // Set after opening, so the dialog has already read the kept filter and only the writing on
    // close is put to the test.
    dlg->OpenedWithFilter = true;
    dlg->Frame()->cbIncludeIncome->click();
    Close(dlg);

    dlg = Open();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(FilterOf(dlg)->IncludeTransfers);
    EXPECT_FALSE(FilterOf(dlg)->IncludeExchanges);
    EXPECT_TRUE(FilterOf(dlg)->IncludeIncome);
}

TEST_F(IncomeExpenseDlg, OutputsRunOverTheDialogsDataAndAChartNeedsAMoneyType)
{
    SaveEveryKind();
    TfrmIncomeExpenseReportDlg *dlg = Open();
    ASSERT_NE(dlg, nullptr);

    dlg->miGraph->trigger();
    WindowTest::PumpEvents();
    // The dialog points at its own money type's field instead of raising a message box.
    EXPECT_EQ(caught->Messages, QStringList{"Operation aborted"}) << "the silent abort only";
    EXPECT_TRUE(dlg->bhError->isVisible()) << "the money type's field is pointed at";
    caught->Messages.clear();
    // The abort came before any chart window was opened.
    EXPECT_TRUE(manager.FindInstances(QStringLiteral("GraphForm"), QString()).isEmpty());

    dlg->miExcel->trigger();
    WindowTest::PumpEvents();
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_TRUE(Opened.at(0).endsWith(".xlsx"));

    // Each report is made afresh over the same data.
    IReportPtr first, second;
    // Both reports are held at once, so differing pointers prove two objects rather than a reused
    // address.
    dlg->GetReport(first);
    dlg->GetReport(second);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->GetPageCount(), 1);
    EXPECT_EQ(dynamic_cast<TIncomeExpenseReport *>(first.get())->Data(), dlg->ReportData());
}

} // namespace
