/*
 * Tests report dialogs whose buttons depend on which output interfaces (printed report, chart,
 * spreadsheet) a dialog implements. A common test dialog edits a small filter and counts the
 * outputs made, and thin subclasses add the interfaces. The fixture registers the forms once,
 * opens them by id through the form manager and notes each exported file instead of opening it. An
 * output first writes the text still in the editor to the filter and then builds from the filter,
 * so a refused value stops the run before anything is made.
 */
#include "UKReportDlg.h"

#include "CardTestClasses.h"
#include "EditorTestSupport.h"
#include "OtherActiveWindow.h"
#include "ReportTestSupport.h"
#include "UDBEditors.h"
#include "UKCoatedObjectRegistry.h"
#include "UKGUIUtils.h"
#include "UKReportPreview.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace WindowTest;
using namespace ReportWindowTest;

// Count is set through a method that can refuse, which gives the tests a value that fails on its
// way from the editor to the filter. Note is a plain field.
class TReportDlgTestFilter : public TCoatedObject
{
    K_COATED(TReportDlgTestFilter, TCoatedObject)
public:
    TReportDlgTestFilter() { SetAttrValue(QStringLiteral("Count"), 3); }
    QString Note;
    qint32 GetCount() const { return m_count; }
    void SetCount(qint32 v)
    {
        // 100 still passes and 101 is refused. The throw comes before the assignment, so the old
        // value stays: after a typed 500 the count is still 3.
        if (v > 100)
            throw EGUIException(QStringLiteral("Не больше 100 строк"));
        m_count = v;
    }
    static void Published(TPublisher<TReportDlgTestFilter> &p)
    {
        p.Field("Note", &TReportDlgTestFilter::Note);
        // Published with its setter, so that a write by name or from an editor goes through the
        // limit; Note is written straight to the member.
        p.Property("Count", &TReportDlgTestFilter::GetCount, &TReportDlgTestFilter::SetCount);
    }

private:
    qint32 m_count = 3;
};

// A description the chart window would build from.
class TStubGraphDescription : public IGraphDataDescription
{
public:
    // Fills in the title alone; the other two reference arguments keep what the caller passed.
    void GetGraphInfo(const TVariantDynArray &, const QString &, QString &title, quint32 &, TChartTypes &) override
    {
        title = QStringLiteral("Ряд");
    }
    void GetKeyFields(QStringList &names) override { names.clear(); }
    void GetValueFields(QStringList &names) override { names = {QStringLiteral("Total")}; }
    void GetLabelFields(QStringList &names) override { names = {QStringLiteral("Name")}; }
    bool GetXField(QString &, bool &) override { return false; }
    void GetValueFormats(QStringList &formats) override { formats = {QStringLiteral("0.00")}; }
    QString GetCaption() override { return QStringLiteral("Проба"); }
    QString GetSettingsId() override { return QStringLiteral("Probe"); }
    bool AllowColors() override { return true; }
    bool AllowGraphSelection() override { return true; }
    TChartTypes GetChartTypes() override { return {ctHistogram}; }
    // Leaves the caller with an empty pointer, as this description has no query.
    void GetQuery(IQueryPtr &query) override { query.reset(); }
    bool ColorsByPoint() override { return false; }
    bool LegendShowsPercent() override { return true; }
    bool StackedBars() override { return false; }
    void GraphsBuilt(TGraphBuilder *) override {}
};

// Stands for the chart window until it exists.
class TfrmStubGraph : public TfrmUnique
{
    Q_OBJECT
public:
    explicit TfrmStubGraph(const TFormContext &context)
        : TfrmUnique(context)
    {
        setObjectName("frmStubGraph");
        resize(300, 200);
    }
};

// Holds what the test dialogs share: two editors bound to the filter, and the output work with its
// counters. It implements no output interface itself, so each subclass decides what is offered and
// forwards to MakeReport, Fill or Description.
class TfrmTestReportDlg : public TfrmReportDlg
{
    Q_OBJECT
public:
    explicit TfrmTestReportDlg(const TFormContext &context)
        : TfrmReportDlg(context)
    {
        setWindowTitle("Отчет о пробе");
        auto *label = new QLabel("Строк:", pnlClient);
        edCount = new TDBEditorNumeric(pnlClient);
        edCount->setObjectName("edCount");
        edCount->SetDataField("Count");
        edCount->SetDataSource(dsFilter);
        label->setBuddy(edCount);
        edNote = new TDBEditor(pnlClient);
        edNote->setObjectName("edNote");
        edNote->SetDataField("Note");
        edNote->SetDataSource(dsFilter);
        ClientLayout()->setContentsMargins(8, 8, 8, 8);
        ClientLayout()->addWidget(label);
        ClientLayout()->addWidget(edCount);
        ClientLayout()->addWidget(edNote);
        ClientLayout()->addStretch();
        resize(360, 180);
    }
    // The editors are child widgets, destroyed by a base destructor after Filter is already gone.
    // Unbinding them here, while the members still live, keeps them from reaching a dead filter
    // through the source.
    ~TfrmTestReportDlg() override
    {
        edCount->SetDataSource(nullptr);
        edNote->SetDataSource(nullptr);
    }
    TCoatedObject *GetFilter() override { return &Filter; }
    // The id under which the fixture registers the stub chart window.
    QString GetGraphFormId() override { return "StubGraphForm"; }

    TReportDlgTestFilter Filter;
    TDBEditorNumeric *edCount;
    TDBEditor *edNote;
    // Kept as a member so that a test can compare it with the very pointer the chart window
    // receives.
    std::shared_ptr<TStubGraphDescription> Description = std::make_shared<TStubGraphDescription>();
    int Reports = 0, Exports = 0;

protected:
    // Counts first, so an attempt shows even if the building fails. The filter is read at this
    // moment, so the report reflects the value written just before the run.
    void MakeReport(IReportPtr &report)
    {
        ++Reports;
        report = MakeLinesReport("Reports\\Probe.frf", Filter.GetCount());
    }
    // The sheet gets its size before the cell is written; its one cell holds the filter's count.
    void Fill(IExcelData &data)
    {
        ++Exports;
        data.SetColCount(1);
        data.SetRowCount(1);
        data.SetValue(0, 0, Filter.GetCount());
    }
};

// Adds no interface and so stands for a dialog without any output button. The using line takes
// over the base constructor with its form context.
class TfrmNoOutputDlg : public TfrmTestReportDlg
{
    Q_OBJECT
public:
    using TfrmTestReportDlg::TfrmTestReportDlg;
};

// The added interface is the whole difference from the common dialog and is what makes the report
// button appear.
class TfrmReportOnlyDlg : public TfrmTestReportDlg, public IReportDlgReport
{
    Q_OBJECT
public:
    using TfrmTestReportDlg::TfrmTestReportDlg;
    void GetReport(IReportPtr &report) override { MakeReport(report); }
};

class TfrmGraphOnlyDlg : public TfrmTestReportDlg, public IReportDlgGraph
{
    Q_OBJECT
public:
    using TfrmTestReportDlg::TfrmTestReportDlg;
    void GetGraphData(IGraphDataDescriptionPtr &d) override { d = Description; }
};

class TfrmExcelOnlyDlg : public TfrmTestReportDlg, public IReportDlgExcel
{
    Q_OBJECT
public:
    using TfrmTestReportDlg::TfrmTestReportDlg;
    void FillExcelData(IExcelData &data) override { Fill(data); }
};

// With all three interfaces the chart and the spreadsheet move from buttons of their own into the
// menu of the extra button.
class TfrmAllOutputsDlg : public TfrmTestReportDlg,
                          public IReportDlgReport,
                          public IReportDlgGraph,
                          public IReportDlgExcel
{
    Q_OBJECT
public:
    using TfrmTestReportDlg::TfrmTestReportDlg;
    void GetReport(IReportPtr &report) override { MakeReport(report); }
    void GetGraphData(IGraphDataDescriptionPtr &d) override { d = Description; }
    void FillExcelData(IExcelData &data) override { Fill(data); }
};

namespace {

const TCoatedClassRegistrar<TReportDlgTestFilter> UKReportDlgTestRegFilter;

class ReportDlgTest : public ::testing::Test, protected TReportWindowHost
{
protected:
    void SetUp() override
    {
        ShowReportHost(1000, 700);
        // The focus checks need an active host window. A fatal failure in SetUp makes the test
        // framework pass over the test body.
        ASSERT_TRUE(window.isActiveWindow());
        // A static local is initialised once in the process, so the ids are registered at the
        // first SetUp only, although each test has a fixture of its own.
        static const bool registered = [] {
            for (const auto &[id, factory] : std::initializer_list<std::pair<QString, TFormFactory>>{
                     {"NoOutputDlg", FormClassOf<TfrmNoOutputDlg>()},
                     {"ReportOnlyDlg", FormClassOf<TfrmReportOnlyDlg>()},
                     {"GraphOnlyDlg", FormClassOf<TfrmGraphOnlyDlg>()},
                     {"ExcelOnlyDlg", FormClassOf<TfrmExcelOnlyDlg>()},
                     {"AllOutputsDlg", FormClassOf<TfrmAllOutputsDlg>()},
                     {"StubGraphForm", FormClassOf<TfrmStubGraph>()}})
            {
                TRegInfo reg;
                reg.Id = id;
                reg.FormClass = factory;
                reg.Register();
            }
            return true;
        }();
        (void)registered;
        // Stands in for opening the exported file: it notes the path and reports success. The
        // opener captures this fixture, so the previous one is kept and put back in TearDown.
        m_oldOpener = TExcelData::SetOpener([this](const QString &file) {
            Opened << file;
            return true;
        });
    }
    void TearDown() override
    {
        TExcelData::SetOpener(m_oldOpener);
        for (const QString &file : std::as_const(Opened))
            QFile::remove(file);
        CloseReportHost();
    }
    // Opens a form by id and key and returns it as T, or null if no form came back or it has
    // another type; that is why the callers assert on the result. The default key makes a keyed
    // dialog, whereas an empty one asks for a new dialog.
    template <class T = TfrmTestReportDlg>
    T *Open(const QString &id, const QString &key = "Ключ пробы")
    {
        TfrmUnique *form = nullptr;
        GetFormManager().OpenForm(id, key, nullptr, &form);
        PumpEvents();
        return dynamic_cast<T *>(form);
    }
    static int Count(const QString &id) { return int(GetFormManager().FindInstances(id, QString()).size()); }

    QStringList Opened;
    QTemporaryDir dir;

private:
    TExcelData::TOpener m_oldOpener;
};

} // namespace

TEST_F(ReportDlgTest, TheButtonsFollowTheOutputsTheDialogOffers)
{
    struct TCase
    {
        const char *Id;
        bool OK, Graph, Excel, Extra;
    };
    // The flags are OK, Graph, Excel and Extra. A single output shows its own button. With all
    // three, the report stays on OK and the other two hide behind Extra, so Graph and Excel are
    // false in the last row.
    const TCase cases[] = {
        {"NoOutputDlg", false, false, false, false},   {"ReportOnlyDlg", true, false, false, false},
        {"GraphOnlyDlg", false, true, false, false},   {"ExcelOnlyDlg", false, false, true, false},
        {"AllOutputsDlg", true, false, false, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Id);
        TfrmTestReportDlg *dlg = Open(c.Id);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->btnOK->isVisible(), c.OK);
        EXPECT_EQ(dlg->btnOK->text(), "Отчет");
        EXPECT_EQ(dlg->btnGraph->isVisible(), c.Graph);
        EXPECT_EQ(dlg->btnExcel->isVisible(), c.Excel);
        EXPECT_EQ(dlg->abExtra->isVisible(), c.Extra);
        EXPECT_EQ(dlg->codFilter->Object(), &dlg->Filter);
        EXPECT_EQ(dlg->edCount->text(), "3");
        if (c.Extra) {
            // The chart is the default action, so a click on the button itself runs it without
            // opening the menu.
            EXPECT_EQ(dlg->pmExtra->defaultAction(), dlg->miGraph);
            EXPECT_TRUE(GrabToPng(dlg->SubWindow(), ShotPath("report-dialog.png", dir.path())));
        }
        // Closes the dialog before the next case opens another.
        dlg->ForceClose();
        PumpEvents();
    }
}

TEST_F(ReportDlgTest, AnInvalidEditorValueStopsEveryOutputAndKeepsTheFocus)
{
    auto *dlg = Open<TfrmAllOutputsDlg>("AllOutputsDlg");
    ASSERT_NE(dlg, nullptr);
    dlg->edCount->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return dlg->edCount->hasFocus(); }));
    TCaughtExceptions caught;
    dlg->edCount->selectAll();
    // 500 is over the limit of 100. It stays as text in the editor until an output tries to write
    // it to the filter.
    TypeText(dlg->edCount, "500");
    // Three ways to start an output; each has to write the pending text first and meet the refusal
    // there.
    const std::pair<const char *, std::function<void()>> outputs[] = {
        {"График", [&] { dlg->RunGraph(); }},
        {"В Excel", [&] { dlg->RunExcel(); }},
        {"Отчет", [&] { dlg->aOK->trigger(); }},
    };
    for (const auto &[name, run] : outputs) {
        SCOPED_TRACE(name);
        // Each round starts with the keyboard in the editor, so the check after the run tells
        // whether that run took it away.
        dlg->edCount->setFocus();
        PumpEvents();
        run();
        PumpEvents();
        EXPECT_EQ(QApplication::focusWidget(), dlg->edCount);
        EXPECT_EQ(dlg->edCount->text(), "500");
    }
    // The number of messages is left open, but there must be at least one, and each must be the
    // setter's own text.
    EXPECT_FALSE(caught.Messages.isEmpty());
    for (const QString &m : caught.Messages)
        EXPECT_EQ(m, "Не больше 100 строк");
    // No window, no export and no report: the refusal came before any output work began.
    EXPECT_EQ(Count("StubGraphForm"), 0);
    EXPECT_EQ(Count("ReportPreviewer"), 0);
    EXPECT_EQ(dlg->Exports, 0);
    EXPECT_EQ(dlg->Reports, 0);
    EXPECT_EQ(dlg->Filter.GetCount(), 3);
}

// Under a window system a click on a window that is not active is handled before the activation it
// asks for arrives: each output still runs, with the value typed into the editor that had the keyboard.
TEST_F(ReportDlgTest, AnOutputPressedInAWindowNotYetActiveRunsWithTheTypedValue)
{
    auto *dlg = Open<TfrmAllOutputsDlg>("AllOutputsDlg");
    ASSERT_NE(dlg, nullptr);
    TOtherActiveWindow other;
    struct TCase
    {
        const char *Name;
        // Press starts the output, and Runs tells how many times it has run so far.
        std::function<void()> Press;
        std::function<int()> Runs;
        int Typed;
    };
    const auto graphs = [&] { return int(GetFormManager().FindInstances("StubGraphForm", dlg->Key()).size()); };
    const TCase cases[] = {
        {"График", [&] { Click(dlg->abExtra); }, graphs, 11},
        {"График из меню", [&] { dlg->miGraph->trigger(); }, graphs, 12},
        {"В Excel", [&] { dlg->miExcel->trigger(); }, [&] { return dlg->Exports; }, 13},
        {"Отчет", [&] { Click(dlg->btnOK); }, [&] { return dlg->Reports; }, 14},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Undoes the last round, which left another window active.
        QApplication::setActiveWindow(&window);
        BringFormToFront(dlg);
        dlg->edCount->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return dlg->edCount->hasFocus(); }));
        dlg->edCount->selectAll();
        TypeText(dlg->edCount, QString::number(c.Typed));
        // Only after the typing does the other window take over, so the dialog is inactive with a
        // value not yet written.
        ASSERT_TRUE(other.Activate());
        ASSERT_FALSE(dlg->isActiveWindow());
        // The typed value must still be in the editor alone, or the test would prove nothing. The
        // filter holds 3 in the first round and then 11, 12 and 13, which is why each case types a
        // new number.
        ASSERT_NE(dlg->Filter.GetCount(), c.Typed);
        // Compared as a difference, since the windows and counters of earlier cases remain.
        const int before = c.Runs();
        c.Press();
        PumpEvents();
        EXPECT_EQ(c.Runs(), before + 1);
        EXPECT_EQ(dlg->Filter.GetCount(), c.Typed);
    }
}

TEST_F(ReportDlgTest, AfterTheSpreadsheetOKGivesThePrintedReportAgain)
{
    auto *dlg = Open<TfrmAllOutputsDlg>("AllOutputsDlg");
    ASSERT_NE(dlg, nullptr);
    dlg->miExcel->trigger();
    PumpEvents();
    EXPECT_EQ(dlg->Exports, 1);
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_TRUE(Opened[0].endsWith(".xlsx"));
    EXPECT_EQ(Count("ReportPreviewer"), 0);
    // The choice of the spreadsheet must not stick: OK now opens a preview, and the export count
    // stays at 1.
    dlg->aOK->trigger();
    PumpEvents();
    EXPECT_EQ(dlg->Reports, 1);
    EXPECT_EQ(dlg->Exports, 1);
    EXPECT_EQ(Count("ReportPreviewer"), 1);
    // The dialog stays open for the next run.
    EXPECT_EQ(GetFormManager().FindInstances("AllOutputsDlg", "Ключ пробы").size(), 1);
}

TEST_F(ReportDlgTest, TheChartOpensTheGraphFormWithTheDescriptionAndTheDialogsKey)
{
    auto *dlg = Open<TfrmAllOutputsDlg>("AllOutputsDlg");
    ASSERT_NE(dlg, nullptr);
    dlg->abExtra->click();
    PumpEvents();
    dlg->miGraph->trigger();
    PumpEvents();
    const QList<TfrmUnique *> graphs = GetFormManager().FindInstances("StubGraphForm", "Ключ пробы");
    // Two runs give two chart windows under the same key, so the second does not reuse the first.
    ASSERT_EQ(graphs.size(), 2);
    for (TfrmUnique *g : graphs) {
        // Parameter 0 carries the dialog's own description object, not an equal one; parameter 1
        // is empty here.
        EXPECT_EQ(g->GetParam(0).AsInterface(), dlg->Description);
        EXPECT_TRUE(g->GetParam(1).IsNullOrEmpty());
    }
}

TEST_F(ReportDlgTest, ReopeningRestoresTheFilterUsedLast)
{
    // A new dialog: one with a key shows a stored report and keeps no filter.
    auto *dlg = Open<TfrmAllOutputsDlg>("AllOutputsDlg", QString());
    ASSERT_NE(dlg, nullptr);
    // Set on the filter by name, without the editors, and no output is run before closing.
    dlg->Filter.SetAttrValue("Count", 42);
    dlg->Filter.SetAttrValue("Note", "за март");
    // Closing is what stores the filter. The dialog opened next is a new object, so 42 can only
    // come from the stored values, as a fresh filter starts at 3.
    ASSERT_TRUE(dlg->CloseForm());
    PumpEvents();
    dlg = Open<TfrmAllOutputsDlg>("AllOutputsDlg", QString());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->Filter.GetCount(), 42);
    EXPECT_EQ(dlg->Filter.Note, "за март");
    // The restored value has to reach the bound editor too, not the filter alone.
    EXPECT_EQ(dlg->edCount->text(), "42");
}

#include "UKReportDlgTest.moc"
