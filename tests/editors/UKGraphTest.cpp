/*
 * These tests drive the chart window through its own buttons and lists and read the outcome from
 * its chart builder, its settings or a painted image. The fixture opens a window from a data
 * description, optionally under a dialog key, and handles pending events after each step. The
 * colour chooser is replaced by one that answers with a colour the test has set beforehand, so no
 * modal dialog appears. Choices are written when a window closes, which is why tests of stored
 * settings close it and open the same description again. The rest cover printing, opening from a
 * report dialog and the size of a new window.
 */
#include "UKGraph.h"

#include "ChartOnScreen.h"
#include "GraphTestDescription.h"
#include "ReportTestSupport.h"
#include "UDBEditors.h"
#include "UKCoatedObjectRegistry.h"
#include "UKDBGrid.h"
#include "UKGraphColorsDlg.h"
#include "UKReportDlg.h"
#include "UKReportPainter.h"
#include "UKReportPreview.h"
#include "UKUserSettings.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QChartView>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace WindowTest;
using namespace ReportWindowTest;

namespace {

class TGraphTestFilter : public TCoatedObject
{
    K_COATED(TGraphTestFilter, TCoatedObject)
public:
    QString Note;
    static void Published(TPublisher<TGraphTestFilter> &p) { p.Field("Note", &TGraphTestFilter::Note); }
};
const TCoatedClassRegistrar<TGraphTestFilter> UKGraphTestRegGraphTestFilter;

// A report dialog that offers only the chart, through the real chart window.
class TfrmGraphTestReportDlg : public TfrmReportDlg, public IReportDlgGraph
{
public:
    explicit TfrmGraphTestReportDlg(const TFormContext &context)
        : TfrmReportDlg(context)
    {
        setObjectName("frmGraphTestReportDlg");
    }
    // The filter is a member of the dialog, so the pointer is valid only as long as the dialog
    // lives and must not be deleted by the caller.
    TCoatedObject *GetFilter() override { return &Filter; }
    // One series of three points, which the last check of the report dialog test counts.
    void GetGraphData(IGraphDataDescriptionPtr &d) override { d = TTestGraphDescription::Simple({1, 2, 3}); }
    TGraphTestFilter Filter;
};

// Three series A, B, C over three months.
std::shared_ptr<TTestGraphDescription> ThreeSeries()
{
    auto d = std::make_shared<TTestGraphDescription>();
    d->Columns = {"Kind", "Month", "Total"};
    d->Types = {atString, atString, atFloat};
    const char *months[] = {"Январь", "Февраль", "Март"};
    // Months are the outer loop, so each series meets its points in month order and the series
    // come up as A, B, C, the indices 0 to 2 used by the tests. The value for C in the second
    // month is 10 * 2 + 2 * 3 = 26.
    for (int m = 0; m < 3; ++m)
        for (const char *k : {"A", "B", "C"})
            d->Rows.append({k, months[m], double(10 * (m + 1) + (k[0] - 'A') * 3)});
    // Kind splits the rows into series, Total gives the values and Month the labels.
    d->KeyFields = {"Kind"};
    d->ValueFields = {"Total"};
    d->LabelFields = {"Month"};
    d->Formats = {"0.00"};
    return d;
}

class GraphWindowTest : public ::testing::Test, protected TReportWindowHost
{
protected:
    void SetUp() override
    {
        ShowReportHost(1100, 760);
        // The registration goes to the shared form manager and not to one owned by the fixture, so
        // the static makes it happen once per process, however many tests run.
        static const bool registered = [] {
            TRegInfo reg;
            reg.Id = "GraphTestReportDlg";
            reg.FormClass = FormClassOf<TfrmGraphTestReportDlg>();
            reg.Register();
            return true;
        }();
        (void)registered;
        // An invalid NextColor plays the user cancelling: the function returns false and leaves
        // the colour alone. The function captures this fixture, so TearDown has to put the
        // previous chooser back before the fixture is gone.
        m_oldChooser = SetColorChooser([this](QWidget *, QColor &color) {
            if (!NextColor.isValid())
                return false;
            color = NextColor;
            return true;
        });
    }
    void TearDown() override
    {
        SetColorChooser(m_oldChooser);
        CloseReportHost();
    }

    // Without a key, settings are stored and looked up as those of no particular dialog. The
    // result is null if the form shown is not a TfrmGraph.
    TfrmGraph *Open(const IGraphDataDescriptionPtr &d, const QString &key = QString())
    {
        auto *form = dynamic_cast<TfrmGraph *>(TfrmGraph::ShowGraph(d, nullptr, key));
        PumpEvents();
        return form;
    }
    void Close(TfrmGraph *form)
    {
        ASSERT_TRUE(form->CloseForm());
        PumpEvents();
    }
    // Returns null if the click opened no dialog, so callers that go on to use it should assert
    // first.
    TfrmGraphColorsDlg *OpenColors(TfrmGraph *form)
    {
        form->btnColors->click();
        PumpEvents();
        return ColorsDialog();
    }
    // Takes the first colours dialog among the open forms, so a test should keep no more than one
    // open.
    static TfrmGraphColorsDlg *ColorsDialog()
    {
        for (TfrmUnique *f : GetFormManager().AllInstances())
            if (auto *d = dynamic_cast<TfrmGraphColorsDlg *>(f))
                return d;
        return nullptr;
    }
    // Changing the item's state signals the list's change just as a click on the box would, so the
    // window reacts to it as to the user.
    static void CheckSeries(TfrmGraph *form, int row, bool checked)
    {
        form->clbSeries->item(row)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        PumpEvents();
    }

    // A default QColor is invalid, so until a test sets a colour the chooser acts as cancelled.
    QColor NextColor;
    QTemporaryDir dir;

private:
    TColorChooser m_oldChooser;
};

} // namespace

TEST_F(GraphWindowTest, TheDescriptionDecidesWhichPanelsShow)
{
    struct Case
    {
        TChartTypes Types;
        bool Colors, Selection, ByPoint;
        bool TypePanel, ColorsPanel, SeriesPanel;
    };
    // Each case turns on one rule. A single chart type hides the type panel, Colors off hides the
    // colours panel, Selection off hides the series panel, and in the last case ByPoint hides the
    // series panel although Selection is on.
    const Case cases[] = {
        {{ctGraph}, true, true, false, false, true, true},
        {{ctGraph, ctPie, ctHistogram, ctHorHistogram}, false, true, false, true, false, true},
        {{ctHistogram, ctPie}, true, false, false, true, true, false},
        {{ctHistogram, ctPie}, true, true, true, true, true, false},
    };
    for (const Case &c : cases) {
        auto d = TTestGraphDescription::Simple({1, 2});
        d->Types_ = c.Types;
        d->Colors = c.Colors;
        d->Selection = c.Selection;
        d->ByPoint = c.ByPoint;
        TfrmGraph *form = Open(d);
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->pnlChartType->isVisible(), c.TypePanel) << c.Types.size();
        EXPECT_EQ(form->pnlColors->isVisible(), c.ColorsPanel);
        EXPECT_EQ(form->pnlSeries->isVisible(), c.SeriesPanel);
        EXPECT_EQ(form->windowTitle(), "Проба графика");
        Close(form);
    }
    // The type captions in the order of the types, whatever order the description gives.
    auto d = TTestGraphDescription::Simple({1, 2});
    d->Types_ = {ctHorHistogram, ctPie, ctGraph};
    TfrmGraph *form = Open(d);
    QStringList captions;
    // Button gives null past the last one, which ends the loop.
    for (int i = 0; form->edChartType->Button(i); ++i)
        captions << form->edChartType->Button(i)->text();
    EXPECT_EQ(captions, (QStringList{"График", "Круговая диаграмма", "Гор. гистограмма"}));
    // The window starts with the type of its first button, not with the first type in the
    // description, which was ctHorHistogram.
    EXPECT_EQ(form->Builder()->ChartType(), ctGraph);
}

TEST_F(GraphWindowTest, ReopeningRestoresTheChoicesAndStoresOnlyDepartures)
{
    auto d = ThreeSeries();
    TfrmGraph *form = Open(d, "Dlg1");
    ASSERT_NE(form, nullptr);
    // The starting type is the first button, so the click on the second below is a real departure
    // from the default.
    EXPECT_EQ(form->Builder()->ChartType(), ctHistogram);
    form->edChartType->Button(1)->click(); // lines
    form->edChartYScaleBase->Button(1)->click();
    form->edShowLegend->click();
    form->edShowLabels->click();
    PumpEvents();
    CheckSeries(form, 1, false);
    TfrmGraphColorsDlg *colors = OpenColors(form);
    ASSERT_NE(colors, nullptr);
    // Has to be set before the click, as the chooser reads it during the click. No record is
    // chosen, so the change falls on the first one, series A.
    NextColor = QColor(10, 20, 30);
    colors->btnChange->click();
    colors->btnOK->click();
    PumpEvents();
    EXPECT_EQ(form->Builder()->GetGraph(0)->Color(), RGBToGraphColor(10, 20, 30));
    EXPECT_EQ(form->Builder()->ChartType(), ctGraph);
    EXPECT_EQ(form->Builder()->YScaleBase(), sbOrigin);
    Close(form);

    form = Open(d, "Dlg1");
    ASSERT_NE(form, nullptr);
    TGraphBuilder *b = form->Builder();
    EXPECT_EQ(b->ChartType(), ctGraph);
    EXPECT_EQ(b->YScaleBase(), sbOrigin);
    EXPECT_FALSE(form->Settings()->ShowLegend);
    EXPECT_TRUE(form->Settings()->ShowLabels);
    EXPECT_FALSE(b->LegendVisible());
    EXPECT_TRUE(b->GetGraph(0)->MarksVisible());
    EXPECT_TRUE(b->GetGraph(0)->IsActive());
    EXPECT_FALSE(b->GetGraph(1)->IsActive());
    EXPECT_TRUE(b->GetGraph(2)->IsActive());
    EXPECT_EQ(b->GetGraph(0)->Color(), RGBToGraphColor(10, 20, 30));
    EXPECT_FALSE(b->GetGraph(0)->IsAutoColor());
    EXPECT_TRUE(b->GetGraph(2)->IsAutoColor());
    EXPECT_EQ(form->clbSeries->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(form->edChartType->ItemIndex(), 1);
    // Only the two departures are kept: the coloured series and the hidden one.
    const TChartSettingsCollection &graphs = *form->Settings()->Graphs;
    // Series C was left alone and has no entry. Entries are matched to series by tag, so Item(1)
    // here is B only because A has an entry as well.
    ASSERT_EQ(graphs.LoadedCount(), 2);
    EXPECT_EQ(graphs.Item(0)->Tag, TfrmGraph::SeriesTag(b->GetGraph(0)->Key()));
    EXPECT_TRUE(graphs.Item(0)->Enabled);
    EXPECT_EQ(quint32(graphs.Item(0)->Color), RGBToGraphColor(10, 20, 30));
    EXPECT_EQ(graphs.Item(1)->Tag, TfrmGraph::SeriesTag(b->GetGraph(1)->Key()));
    EXPECT_FALSE(graphs.Item(1)->Enabled);
    // B was hidden but not coloured. A null colour keeps it automatic, where a stored one would
    // pin it.
    EXPECT_TRUE(graphs.Item(1)->IsAttrNull("Color"));
    // Back to the defaults: the entries go at the next close.
    CheckSeries(form, 1, true);
    colors = OpenColors(form);
    // Clears the first record again, that of series A, the only one with a colour of its own.
    colors->btnClear->click();
    colors->btnOK->click();
    PumpEvents();
    Close(form);
    form = Open(d, "Dlg1");
    // Only the series entries are gone. The other choices under this key stay, as the last check
    // of this test shows.
    EXPECT_EQ(form->Settings()->Graphs->LoadedCount(), 0);
    Close(form);

    // Settings stored without a dialog key serve a dialog that has none of its own.
    form = Open(d);
    form->edChartType->Button(2)->click(); // pie
    PumpEvents();
    Close(form);
    form = Open(d, "Dlg2");
    EXPECT_EQ(form->Builder()->ChartType(), ctPie);
    // A pie shows one series at a time, so the stored type also cuts the active series from three
    // to one.
    EXPECT_EQ(form->Builder()->ActiveGraphs().size(), 1);
    Close(form);
    form = Open(d, "Dlg1");
    // Settings of the dialog's own win over the ones without a key: Dlg1 still has lines, although
    // a pie was stored later without a key.
    EXPECT_EQ(form->Builder()->ChartType(), ctGraph);
}

TEST_F(GraphWindowTest, AClearedColourTakesAPaletteColourSkippingTheUsersOnes)
{
    TfrmGraph *form = Open(ThreeSeries());
    ASSERT_NE(form, nullptr);
    TGraphBuilder *b = form->Builder();
    // The argument lists colours to leave out. With none, series i has palette colour i.
    const TGraphColors palette({});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(b->GetGraph(i)->Color(), palette.GetColor(i));
    // The user gives A the second palette colour and B a colour of its own.
    TfrmGraphColorsDlg *colors = OpenColors(form);
    ASSERT_NE(colors, nullptr);
    EXPECT_EQ(colors->ccdColors->RecordCount(), 3);
    EXPECT_TRUE(colors->Colors()->Item(0)->IsAttrNull("Color")); // palette colours are not the user's
    NextColor = QColor(250, 0, 38);
    colors->btnChange->click();
    // Record numbers start at 1 and collection items at 0, so record 2 is Item(1), series B.
    colors->ccdColors->SetRecNo(2); // the second item
    NextColor = QColor(1, 2, 3);
    colors->btnChange->click();
    const QString shot = ShotPath("graph-colors.png", dir.path());
    // The dialog may be a sub-window or stand alone. The cast gives both branches of the
    // conditional one common type.
    ASSERT_TRUE(GrabToPng(colors->SubWindow() ? static_cast<QWidget *>(colors->SubWindow()) : colors, shot));
    colors->btnOK->click();
    PumpEvents();
    EXPECT_EQ(b->GetGraph(1)->Color(), RGBToGraphColor(1, 2, 3));
    EXPECT_FALSE(b->GetGraph(1)->IsAutoColor());
    // Now B is cleared: palette without (250, 0, 38), first for B, next for C.
    colors = OpenColors(form);
    // The items hold their colour in blue-green-red order, so it is converted before the
    // comparison.
    EXPECT_EQ(ColorFromBGR(colors->Colors()->Item(1)->Color), QColor(1, 2, 3));
    colors->ccdColors->SetRecNo(2); // the second item
    colors->btnClear->click();
    colors->btnOK->click();
    PumpEvents();
    EXPECT_EQ(b->GetGraph(0)->Color(), RGBToGraphColor(250, 0, 38));
    // Palette turns are counted over the automatic series only. A has its own colour and uses up
    // no turn, so B gets turn 0 and C turn 1 of the palette that lacks A's colour.
    EXPECT_EQ(b->GetGraph(1)->Color(), RGBToGraphColor(41, 71, 157));
    EXPECT_TRUE(b->GetGraph(1)->IsAutoColor());
    EXPECT_EQ(b->GetGraph(2)->Color(), RGBToGraphColor(113, 176, 0));
    // The dialog closes with its chart window.
    colors = OpenColors(form);
    ASSERT_NE(colors, nullptr);
    Close(form);
    EXPECT_EQ(ColorsDialog(), nullptr);
}

TEST_F(GraphWindowTest, PieAllowsOneCheckedSeries)
{
    TfrmGraph *form = Open(ThreeSeries());
    ASSERT_NE(form, nullptr);
    form->btnClearAll->click();
    PumpEvents();
    EXPECT_TRUE(form->Builder()->ActiveGraphs().isEmpty());
    form->btnSelectAll->click();
    PumpEvents();
    EXPECT_EQ(form->Builder()->ActiveGraphs().size(), 3);
    form->edChartType->Button(2)->click();
    PumpEvents();
    EXPECT_FALSE(form->btnSelectAll->isEnabled());
    EXPECT_EQ(form->Builder()->ActiveGraphs().size(), 1);
    // C is checked while another series is active. The new one must win and the old one lose its
    // check, as with radio buttons.
    CheckSeries(form, 2, true);
    int checked = 0;
    // The boxes are counted apart from the builder's active series, so that a list that no longer
    // agrees with its chart is noticed.
    for (int i = 0; i < form->clbSeries->count(); ++i)
        checked += form->clbSeries->item(i)->checkState() == Qt::Checked;
    EXPECT_EQ(checked, 1);
    ASSERT_EQ(form->Builder()->ActiveGraphs().size(), 1);
    EXPECT_EQ(form->Builder()->ActiveGraphs().first(), form->Builder()->GetGraph(2));
    form->edShowLabels->click();
    PumpEvents(50);
    ASSERT_TRUE(GrabToPng(form->SubWindow(), ShotPath("graph-pie.png", dir.path())));
}

TEST_F(GraphWindowTest, ByPointColoursBelongToThePoints)
{
    auto d = TTestGraphDescription::Simple({5, 6, 7});
    // There is one series here, so the colours dialog lists its three points instead and stores
    // entries tagged by point.
    d->ByPoint = true;
    d->Types_ = {ctPie, ctHistogram};
    TfrmGraph *form = Open(d, "K");
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->ByPointMode());
    TfrmGraphColorsDlg *colors = OpenColors(form);
    ASSERT_EQ(colors->ccdColors->RecordCount(), 3);
    EXPECT_EQ(colors->Colors()->Item(2)->Name, "p2");
    // Record 3 is the point with index 2, named p2.
    colors->ccdColors->SetRecNo(3);
    NextColor = QColor(1, 2, 3);
    colors->btnChange->click();
    colors->btnOK->click();
    PumpEvents();
    TGraph *g = form->Builder()->GetGraph(0);
    EXPECT_EQ(g->GetPointColor(2), RGBToGraphColor(1, 2, 3));
    EXPECT_FALSE(g->IsPointColorAuto(2));
    Close(form);
    form = Open(d, "K");
    ASSERT_EQ(form->Settings()->Graphs->LoadedCount(), 1);
    EXPECT_EQ(form->Settings()->Graphs->Item(0)->Tag, "p2");
    EXPECT_EQ(form->Builder()->GetGraph(0)->GetPointColor(2), RGBToGraphColor(1, 2, 3));
    // Point 0 stays automatic and takes the first palette colour, with the user's colour for p2
    // left out of the palette.
    EXPECT_EQ(form->Builder()->GetGraph(0)->GetPointColor(0), TGraphColors({RGBToGraphColor(1, 2, 3)}).GetColor(0));
}

TEST_F(GraphWindowTest, LandscapePrintPreviewsAnA4LandscapePage)
{
    TfrmGraph *form = Open(ThreeSeries());
    ASSERT_NE(form, nullptr);
    if (form->SubWindow())
        form->SubWindow()->resize(900, 560);
    form->edShowLabels->click();
    PumpEvents(50);
    ASSERT_TRUE(GrabToPng(form->SubWindow(), ShotPath("graph-window.png", dir.path())));
    form->miPrintLandscape->trigger();
    PumpEvents();
    const QList<TfrmUnique *> previews = GetFormManager().FindInstances("ReportPreviewer", QString());
    ASSERT_EQ(previews.size(), 1);
    auto *preview = dynamic_cast<TfrmReportPreview *>(previews.first());
    ASSERT_NE(preview, nullptr);
    // The previewer's first parameter carries the report as an interface. The cast gives null if
    // it is a report of another kind.
    const auto report = std::dynamic_pointer_cast<TFreeRepBasedReport>(preview->GetParam(0).AsInterface());
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(report->GetPageCount(), 1);
    const TPreparedPage &page = report->Pages().first();
    EXPECT_TRUE(page.Landscape);
    EXPECT_TRUE(page.Texts().contains("Проба графика"));
    EXPECT_TRUE(page.Texts().contains("Страница 1 из 1"));
    const TPreparedItem *picture = nullptr;
    for (const TPreparedItem &item : page.Items)
        if (item.Name == "picChart")
            picture = &item;
    ASSERT_NE(picture, nullptr);
    // The chart travels as a vector picture, so it can be painted at the resolution of the device.
    EXPECT_FALSE(picture->Vector.isNull());
    // Fitted into the page and centred on it.
    EXPECT_LE(picture->Rect.right(), page.Width - 9.9);
    // Page measures are in millimetres. A4 landscape is 297 wide, so the middle is 148.5, with 0.6
    // allowed for rounding.
    EXPECT_NEAR(picture->Rect.center().x(), 297.0 / 2, 0.6);
    // 297 / 25.4 * 96 gives 1122.5 and 210 / 25.4 * 96 gives 793.7, rounded up to whole pixels.
    QImage image(QSize(1123, 794), QImage::Format_RGB32); // A4 landscape at 96 dpi
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read and saved.
        QPainter painter(&image);
        PaintPreparedPage(painter, page);
    }
    // A blank page would have a single colour, so this shows that something was drawn.
    EXPECT_GT(DistinctColours(image), 8);
    ASSERT_TRUE(image.save(ShotPath("graph-page.png", dir.path())));
    // At a printer's resolution the chart keeps its place on the page.
    QImage fine(QSize(1123 * 3, 794 * 3), QImage::Format_RGB32);
    // Three times 96 is 288 dots per inch, and 288 / 0.0254 makes 11339 per metre. The size in
    // pixels grows by the same factor, so both images stand for the same sheet.
    fine.setDotsPerMeterX(qRound(96 * 3 / 0.0254));
    fine.setDotsPerMeterY(qRound(96 * 3 / 0.0254));
    fine.fill(Qt::white);
    {
        QPainter painter(&fine);
        PaintPreparedPage(painter, page);
    }
    // Scaled back to the first image's size, so that the two can be compared pixel by pixel.
    const QImage coarse = fine.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int differing = 0;
    // Every fourth pixel both ways is sampled, 281 * 199 = 55919 of them. A sample counts as
    // differing when its grey value is off by more than 96, which lets softened edges pass.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            differing += qAbs(qGray(coarse.pixel(x, y)) - qGray(image.pixel(x, y))) > 96;
    // 1123 * 794 / 16 / 50 comes to 1114 in whole numbers, about two in a hundred of the samples.
    // A chart that had moved or changed its size would put far more of its lines elsewhere.
    EXPECT_LT(differing, image.width() * image.height() / 16 / 50);
    ASSERT_TRUE(GrabToPng(preview->SubWindow(), ShotPath("graph-preview.png", dir.path())));
}

TEST_F(GraphWindowTest, TheReportDialogsChartOpensTheGraphForm)
{
    TfrmUnique *dlg = nullptr;
    GetFormManager().OpenForm("GraphTestReportDlg", "Ключ", nullptr, &dlg);
    PumpEvents();
    auto *report = dynamic_cast<TfrmGraphTestReportDlg *>(dlg);
    ASSERT_NE(report, nullptr);
    report->btnGraph->click();
    PumpEvents();
    // The chart window is filed under the same parameter key as the dialog that opened it, so it
    // is looked up by that key.
    const QList<TfrmUnique *> graphs = GetFormManager().FindInstances("GraphForm", "Ключ");
    ASSERT_EQ(graphs.size(), 1);
    auto *graph = dynamic_cast<TfrmGraph *>(graphs.first());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->Builder()->GetGraphCount(), 1);
    // The three points are those GetGraphData supplied, so the data went from the dialog to the
    // window.
    EXPECT_EQ(graph->Builder()->GetGraph(0)->PointCount(), 3);
}

// A chart window opens as large as its chart needs for a whole legend beside a readable plot,
// within the main window: on a laptop's 1280 by 800 and on 1024 by 700.
TEST_F(GraphWindowTest, AChartWindowOpensLargeEnoughForItsWholeLegend)
{
    // Six series of real names over four months, six- and seven-digit sums.
    auto d = std::make_shared<TTestGraphDescription>();
    d->Columns = {"Kind", "Month", "Total"};
    d->Types = {atString, atString, atFloat};
    const QStringList kinds{"Заработная плата основная",        "Премия по итогам квартала",
                            "Проценты по накопительному вкладу", "Аренда квартиры на Садовой улице",
                            "Продукты в супермаркете у дома",   "Коммунальные платежи"};
    const char *months[] = {"Январь 2026", "Февраль 2026", "Март 2026", "Апрель 2026"};
    for (int m = 0; m < 4; ++m)
        for (int k = 0; k < kinds.size(); ++k)
            d->Rows.append({kinds.at(k), months[m], 98765.43 * (k + 1) + 125000.5 * m});
    d->KeyFields = {"Kind"};
    d->ValueFields = {"Total"};
    d->LabelFields = {"Month"};
    d->Formats = {"#,##0.00"};
    // The series title is made the bare kind name, so the legend entry can be searched for by that
    // name below.
    d->OnInfo = [](const TVariantDynArray &keys, const QString &, QString &title, quint32 &, TChartTypes &) {
        title = keys.first().AsString();
    };
    for (const QSize screen : {QSize(1280, 800), QSize(1024, 700)}) {
        SCOPED_TRACE(screen.width());
        // The main window takes its size first, because the chart window works out its own when it
        // opens.
        window.resize(screen);
        PumpEvents();
        TfrmGraph *form = Open(d);
        ASSERT_NE(form, nullptr);
        PumpEvents();
        ASSERT_TRUE(GrabToPng(form->SubWindow(), ShotPath(QStringLiteral("graph-legend-%1.png").arg(screen.width()),
                                                          dir.path())));
        // A sub-window's geometry is in the coordinates of the area's viewport, so the two
        // rectangles compare without mapping.
        EXPECT_TRUE(area->viewport()->rect().contains(form->SubWindow()->geometry()));
        QChart *chart = form->frGraph->chChart->chart();
        ASSERT_TRUE(chart->legend()->isVisible());
        // One pixel of slack on each side for rounding in the text rectangles.
        const QRectF legend = chart->legend()->geometry().adjusted(-1, -1, 1, 1);
        const QList<TChartText> texts = SettledChartTexts(chart);
        for (const QString &kind : kinds) {
            const TChartText entry = FindChartText(texts, kind);
            // A shortened name does not match the full one, so the search comes back with an empty
            // text.
            EXPECT_FALSE(entry.Text.isEmpty()) << kind.toStdString() << " is cut";
            EXPECT_TRUE(legend.contains(entry.Rect)) << kind.toStdString();
        }
        // The legend must not win its room at the plot's expense: at least 300 by 200 has to
        // remain for the plot on the smaller screen too.
        EXPECT_GE(chart->plotArea().width(), 300);
        EXPECT_GE(chart->plotArea().height(), 200);
        // Closed before the next screen size, so that the next window is a new one and sizes
        // itself afresh.
        Close(form);
    }
}
