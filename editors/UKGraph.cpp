/*
 * Builds and runs a chart window with choices of type, value axis, legend, labels and series
 * beside the chart, and keeps those choices between openings. ShowGraph passes a description and
 * optional settings as form parameters; InitForm unpacks them and builds the chart.
 * TGraphFormSettings then lays stored settings over the given ones and calls ApplyStoredSettings,
 * which sets up the builder, binds the editors to m_settings and sizes the window. Later edits
 * reach the chart through ApplySettings, while series ticks go straight to the graphs. On reading
 * back, StoreSettings first gathers series states and colours from the graphs into m_settings,
 * which is then copied out.
 */
#include "UKGraph.h"

#include "UDBEditors.h"
#include "UKApplication.h"
#include "UKAttrInfo.h"
#include "UKCoatedObjectRegistry.h"
#include "UKKernelImages.h"
#include "UKShortenedText.h"
#include "UKStoredImage.h"
#include "UKTranslate.h"
#include "UKUtil.h"

#include <QChartView>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {
// The width of the choices at the left, and the most a long series title may widen them to.
constexpr int UKGraphLeftWidth = 190, UKGraphLeftWidthMost = 280;
// These constants exist for the side effects of their initialisation, which runs in the order
// written here, before any window can be opened.
const TCoatedClassRegistrar<TChartSettings> UKGraphRegChartSettings;
const TCoatedClassRegistrar<TGraphSettings> UKGraphRegGraphSettings;
const TCoatedClassRegistrar<TGraphFormSettings> UKGraphRegGraphFormSettings;
// The association call returns nothing, so the comma operator supplies the value that lets it run
// as an initialiser.
const bool GraphSettingsAssociated = (AssociateFormSettings<TfrmGraph, TGraphFormSettings>(), true);
const bool UKGraphRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("GraphForm");
    info.FormClass = FormClassOf<TfrmGraph>();
    info.Register();
    return true;
}();

QString ChartTypeCaption(TChartType type)
{
    switch (type) {
    case ctHistogram:
        return KTr("Гистограмма");
    case ctGraph:
        return KTr("График");
    case ctPie:
        return KTr("Круговая диаграмма");
    case ctHorHistogram:
        return KTr("Гор. гистограмма");
    }
    // Reached for a value outside the four cases, which gets an empty caption.
    return {};
}

// The layouts of a window not shown yet, deepest first, worked out anew as showing it
// would: until then a panel keeps the size it had before its contents were filled in.
void UKGraphActivateLayouts(QWidget *widget)
{
    for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        UKGraphActivateLayouts(child);
    if (QLayout *layout = widget->layout()) {
        // Invalidating drops the cached size hints; without it, activate would find nothing to do
        // in a layout that was already worked out.
        layout->invalidate();
        layout->activate();
    }
}

QFrame *Panel(QWidget *parent, const char *name)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    return panel;
}

} // namespace

TChartSettings::TChartSettings()
{
    // A null Color means that no colour was chosen. The plain number in the field cannot say that,
    // so readers test IsAttrNull before using it.
    SetAttrNull(QStringLiteral("Color"), true);
}

// A linear search in which the first entry with the tag wins. Null is a normal result, meaning
// that the series or point has no stored entry and keeps its defaults.
TChartSettings *TChartSettingsCollection::FindByTag(const QString &tag) const
{
    for (int i = 0; i < LoadedCount(); ++i)
        if (Item(i)->Tag == tag)
            return Item(i);
    return nullptr;
}

// ---------------------------------------------------------------------------

TfrmGraph::TfrmGraph(const TFormContext &context, QWidget *parent)
    : TfrmUnique(context, parent)
{
    setObjectName(QStringLiteral("GraphForm"));
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);
    auto *middle = new QHBoxLayout;
    main->addLayout(middle, 1);

    pnlLeft = Panel(this, "pnlLeft");
    auto *left = new QVBoxLayout(pnlLeft);
    left->setContentsMargins(0, 0, 0, 0);
    pnlChartType = Panel(pnlLeft, "pnlChartType");
    auto *typeLayout = new QVBoxLayout(pnlChartType);
    typeLayout->setContentsMargins(0, 0, 0, 0);
    // Its items are left out here because the allowed types come from the description, which
    // InitForm reads.
    edChartType = new TDBEditorRadioGroup(pnlChartType);
    edChartType->setObjectName(QStringLiteral("edChartType"));
    edChartType->setTitle(KTr(" Тип "));
    typeLayout->addWidget(edChartType);
    left->addWidget(pnlChartType);
    edChartYScaleBase = new TDBEditorRadioGroup(pnlLeft);
    edChartYScaleBase->setObjectName(QStringLiteral("edChartYScaleBase"));
    edChartYScaleBase->setTitle(KTr(" Ось значений "));
    // Captions and values are matched by position: the second list holds what is stored in
    // ChartYScaleBase.
    edChartYScaleBase->SetItems({KTr("От 0"), KTr("От минимума")}, {QStringLiteral("0"), QStringLiteral("1")});
    left->addWidget(edChartYScaleBase);
    edShowLegend = new TDBEditorCheckBox(pnlLeft);
    edShowLegend->setObjectName(QStringLiteral("edShowLegend"));
    edShowLegend->setText(KTr("Легенда"));
    left->addWidget(edShowLegend);
    edShowLabels = new TDBEditorCheckBox(pnlLeft);
    edShowLabels->setObjectName(QStringLiteral("edShowLabels"));
    edShowLabels->setText(KTr("Метки"));
    left->addWidget(edShowLabels);
    pnlColors = Panel(pnlLeft, "pnlColors");
    auto *colorsLayout = new QHBoxLayout(pnlColors);
    colorsLayout->setContentsMargins(0, 0, 0, 0);
    btnColors = new QPushButton(KTr("Цвета..."), pnlColors);
    btnColors->setObjectName(QStringLiteral("btnColors"));
    colorsLayout->addWidget(btnColors);
    colorsLayout->addStretch();
    left->addWidget(pnlColors);
    pnlSeries = Panel(pnlLeft, "pnlSeries");
    auto *seriesLayout = new QVBoxLayout(pnlSeries);
    seriesLayout->setContentsMargins(0, 0, 0, 0);
    clbSeries = new QListWidget(pnlSeries);
    clbSeries->setObjectName(QStringLiteral("clbSeries"));
    // A long title is shortened to the list's width and told whole as its tooltip.
    TShortenedListDelegate::Install(clbSeries);
    seriesLayout->addWidget(clbSeries, 1);
    auto *seriesButtons = new QHBoxLayout;
    btnSelectAll = new QPushButton(KTr("Все"), pnlSeries);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnClearAll = new QPushButton(KTr("Очистить"), pnlSeries);
    btnClearAll->setObjectName(QStringLiteral("btnClearAll"));
    seriesButtons->addWidget(btnSelectAll);
    seriesButtons->addWidget(btnClearAll);
    seriesLayout->addLayout(seriesButtons);
    left->addWidget(pnlSeries, 1);
    left->addStretch(0);
    // The starting width; FitToContents may fix a larger one once the series titles are known.
    pnlLeft->setFixedWidth(UKGraphLeftWidth);
    middle->addWidget(pnlLeft);

    frGraph = new TfrGraph(this);
    middle->addWidget(frGraph, 1);

    pnlBottom = Panel(this, "pnlBottom");
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 4, 0, 0);
    btnPrint = new QToolButton(pnlBottom);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setText(KTr("Печать..."));
    btnPrint->setPopupMode(QToolButton::MenuButtonPopup);
    pmPrint = new QMenu(btnPrint);
    pmPrint->setObjectName(QStringLiteral("pmPrint"));
    miPrintPortrait = pmPrint->addAction(KTr("Портретная"));
    miPrintPortrait->setObjectName(QStringLiteral("miPrintPortrait"));
    miPrintLandscape = pmPrint->addAction(KTr("Альбомная"));
    miPrintLandscape->setObjectName(QStringLiteral("miPrintLandscape"));
    // This just marks the entry in the menu. A click on the button itself is connected separately
    // below, so both places must name the same orientation.
    pmPrint->setDefaultAction(miPrintPortrait);
    btnPrint->setMenu(pmPrint);
    btnClose = new QPushButton(KTr("Закрыть"), pnlBottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // The tool button is made at least as tall as the Close button so that the two line up.
    btnPrint->setMinimumHeight(btnClose->sizeHint().height());
    bottom->addStretch();
    bottom->addWidget(btnPrint);
    bottom->addWidget(btnClose);
    main->addWidget(pnlBottom);

    codSettings = new TCoatedObjDataSet(this);
    codSettings->setObjectName(QStringLiteral("codSettings"));
    dsSettings = new TDataSource(this);
    dsSettings->setObjectName(QStringLiteral("dsSettings"));
    dsSettings->SetDataSet(codSettings);

    connect(btnClose, &QPushButton::clicked, this, [this] { CloseForm(); });
    connect(btnPrint, &QToolButton::clicked, this, Guarded([this] { Print(groPortrait); }));
    connect(miPrintPortrait, &QAction::triggered, this, Guarded([this] { Print(groPortrait); }));
    connect(miPrintLandscape, &QAction::triggered, this, Guarded([this] { Print(groLandscape); }));
    connect(btnColors, &QPushButton::clicked, this, Guarded([this] { ShowColors(); }));
    connect(btnSelectAll, &QPushButton::clicked, this, Guarded([this] { SetAllSeries(true); }));
    connect(btnClearAll, &QPushButton::clicked, this, Guarded([this] { SetAllSeries(false); }));
    // itemChanged also fires when code sets a check state, so the code that fills or ticks the
    // list raises m_filling to keep the handler out.
    connect(clbSeries, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        RunGuarded(nullptr, [this, item] { SeriesItemChanged(clbSeries->row(item)); });
    });
    resize(760, 480);
}

// The data set was given the raw m_settings pointer. m_settings is destroyed with the members,
// before QObject deletes the child data set, so the link is cut and the data set closed while the
// settings still exist.
TfrmGraph::~TfrmGraph()
{
    dsSettings->SetDataSet(nullptr);
    codSettings->Close();
}

// The settings are assigned to a parameter object of their own, so the window does not work on the
// caller's object. The order in the parameter list is a contract with InitForm: 0 is the
// description, 1 the settings, left empty when none are given. The result stays null if OpenForm
// sets no form.
TfrmUnique *TfrmGraph::ShowGraph(const IGraphDataDescriptionPtr &description, TGraphSettings *settings,
                                 const QString &key, const QString &formId)
{
    TVariant settingsParam;
    if (settings) {
        auto param = std::make_shared<TGraphSettingsParam>();
        param->Settings.Assign(*settings);
        settingsParam = TVariant(IInterfacePtr(param));
    }
    TfrmUnique *form = nullptr;
    GetFormManager().OpenForm(formId, key, nullptr, &form, {TVariant(IInterfacePtr(description)), settingsParam},
                              true);
    return form;
}

// Turns a series key into hex digits of its Latin-1 bytes, so that any punctuation or space in it
// becomes plain letters and digits: "A1" gives "4131". Stored entries are found by this text, so
// changing the scheme would orphan them.
QString TfrmGraph::SeriesTag(const QString &key)
{
    return QString::fromLatin1(key.toLatin1().toHex().toUpper());
}

// True for a single graph whose points carry the colours. Entries are then tagged by point label
// instead of SeriesTag, and both ApplyStoredSettings and StoreSettings must take the same branch.
// The graph count makes the answer meaningful only after the chart is built.
bool TfrmGraph::ByPointMode() const
{
    return Builder()->GetGraphCount() == 1 && m_description && m_description->ColorsByPoint();
}

void TfrmGraph::InitForm()
{
    TfrmUnique::InitForm();
    if (TStoredImage *image = GetKernelImages().siReport)
        setWindowIcon(image->GetIcon());
    m_settings = std::make_unique<TGraphSettings>();
    m_description = std::dynamic_pointer_cast<IGraphDataDescription>(GetParam(0).AsInterface());
    // Checked before the first use of the description, since the cast gives null for a missing
    // parameter or one of another kind.
    KernelAssert(m_description != nullptr, QStringLiteral("The chart window needs a description"));
    m_settingsId = m_description->GetSettingsId();
    const TVariant given = GetParam(1);
    if (given.Type() == TVarType::Interface)
        if (auto param = std::dynamic_pointer_cast<TGraphSettingsParam>(given.AsInterface()))
            m_settings->Assign(param->Settings);
    const TChartTypes types = m_description->GetChartTypes();
    // ApplyStoredSettings falls back on the first allowed type, so there has to be one.
    KernelAssert(!types.isEmpty(), QStringLiteral("A chart allows no type"));
    QStringList captions, values;
    // This list fixes the order of the radio buttons whatever the order in the description. The
    // values are the enum numbers as text, paired with the captions by position.
    for (TChartType t : {ctHistogram, ctGraph, ctPie, ctHorHistogram})
        if (types.contains(t)) {
            captions.append(ChartTypeCaption(t));
            values.append(QString::number(int(t)));
        }
    edChartType->SetItems(captions, values);
    pnlChartType->setVisible(types.size() > 1);
    pnlColors->setVisible(m_description->AllowColors());
    // With colours by point the entries belong to points, so there is no choice of series to
    // offer.
    pnlSeries->setVisible(m_description->AllowGraphSelection() && !m_description->ColorsByPoint());
    setWindowTitle(m_description->GetCaption());
    frGraph->Build(m_description);
}

// Brings the chart, the editors and the series list in line with m_settings. InitForm must have
// run, as the description and the built graphs are needed. It may run more than once.
void TfrmGraph::ApplyStoredSettings()
{
    TGraphBuilder *builder = Builder();
    builder->BeginUpdate();
    for (int i = 0; i < builder->GetGraphCount(); ++i) {
        builder->GetGraph(i)->SetMarksVisible(m_settings->ShowLabels);
        builder->GetGraph(i)->SetLegendVisible(m_settings->ShowLegend);
    }
    // The chosen colours are collected first and handed to the palette, so it knows them all
    // before giving out automatic ones.
    const TChartSettingsCollection &stored = *m_settings->Graphs;
    QList<TColor> used;
    for (int i = 0; i < stored.LoadedCount(); ++i)
        if (!stored.Item(i)->IsAttrNull(QStringLiteral("Color")))
            used.append(TColor(stored.Item(i)->Color));
    const TGraphColors palette(used);
    // Counts automatic colours handed out, not positions: of three points with the second one's
    // colour stored, the first takes palette colour 0 and the third takes 1.
    int next = 0;
    if (ByPointMode()) {
        TGraph *g = builder->GetGraph(0);
        for (int p = 0; p < g->PointCount(); ++p) {
            const TChartSettings *entry = stored.FindByTag(g->Point(p).Label);
            if (entry && !entry->IsAttrNull(QStringLiteral("Color")))
                g->SetPointColor(p, TColor(entry->Color));
            else
                g->SetAutoPointColor(p, palette.GetColor(next++));
        }
        g->SetColoredByPoint(true);
        g->SetActive(g->EnabledByDefault());
    } else {
        for (int i = 0; i < builder->GetGraphCount(); ++i) {
            TGraph *g = builder->GetGraph(i);
            const TChartSettings *entry = stored.FindByTag(SeriesTag(g->Key()));
            g->SetActive(entry ? entry->Enabled : g->EnabledByDefault());
            // A stored colour comes first, then one the graph already has, and last the palette. A
            // graph with its own colour uses up no palette number.
            if (entry && !entry->IsAttrNull(QStringLiteral("Color")))
                g->SetColor(TColor(entry->Color));
            else if (g->Color() == clGraphNone)
                g->SetAutoColor(palette.GetColor(next++));
        }
    }
    // Stored settings may name a type this description does not allow; it is replaced before the
    // builder and the editors see it.
    const TChartTypes types = m_description->GetChartTypes();
    if (!types.contains(m_settings->ChartType))
        m_settings->ChartType = FirstChartType(types);
    builder->SetChartType(m_settings->ChartType);
    builder->SetYScaleBase(m_settings->ChartYScaleBase);
    builder->EndUpdate();
    // Closed before the object is set and opened again after, so that the editors bound below find
    // the current values.
    codSettings->Close();
    codSettings->SetObject(m_settings.get());
    codSettings->Open();
    edChartType->SetDataSource(dsSettings);
    edChartYScaleBase->SetDataSource(dsSettings);
    edShowLegend->SetDataSource(dsSettings);
    edShowLabels->SetDataSource(dsSettings);
    edChartType->SetDataField(QStringLiteral("ChartType"));
    edChartYScaleBase->SetDataField(QStringLiteral("ChartYScaleBase"));
    edShowLegend->SetDataField(QStringLiteral("ShowLegend"));
    edShowLabels->SetDataField(QStringLiteral("ShowLabels"));
    // Comes after the type and the active flags are set, because the list is filtered by the one
    // and ticked from the other.
    FillSeriesList();
    // A pie has one ticked series at a time, as SeriesItemChanged enforces, so ticking them all
    // makes no sense there.
    btnSelectAll->setEnabled(m_settings->ChartType != ctPie);
    FitToContents();
    // Later edits through the editors.
    if (!m_listening) {
        // The flag keeps a repeated call from connecting again, which would run ApplySettings
        // several times for each edit.
        m_listening = true;
        connect(codSettings, &QAbstractItemModel::dataChanged, this, Guarded([this] { ApplySettings(); }));
    }
}

// Enlarges the window so that the chart and the whole series list fit, within the MDI area if
// there is one. A maximized or minimized window is left as it is.
void TfrmGraph::FitToContents()
{
    QWidget *window = SubWindow() ? static_cast<QWidget *>(SubWindow()) : this;
    if (window->isMaximized() || window->isMinimized())
        return;
    QMdiArea *area = SubWindow() ? SubWindow()->mdiArea() : nullptr;
    // isVisibleTo asks whether the panel would show along with the form; isVisible would be false
    // while the window has not been shown.
    const bool series = pnlSeries->isVisibleTo(this) && clbSeries->count() > 0;
    const int listFrame = 2 * clbSeries->frameWidth();
    const int listWidth = series ? TShortenedListDelegate::WholeWidth(clbSeries) + listFrame + 4 : 0;
    // The layout's size with the chart as large as it needs, the list of series that wide
    // and showing every series.
    const QSize chart = frGraph->ContentSizeHint();
    // Measures by trial: sets the needed sizes as minimums, has the layouts worked out, takes the
    // size hint and puts the old minimums back. The left panel's width is not put back, so the
    // last call decides the width that stays.
    const auto wantedAt = [&](int left) {
        pnlLeft->setFixedWidth(left);
        const QSize leastChart = frGraph->minimumSize(), leastList = clbSeries->minimumSize();
        frGraph->setMinimumSize(chart);
        if (series)
            clbSeries->setMinimumHeight(clbSeries->sizeHintForRow(0) * clbSeries->count() + listFrame);
        UKGraphActivateLayouts(this);
        const QSize size = sizeHint();
        frGraph->setMinimumSize(leastChart);
        clbSeries->setMinimumSize(leastList);
        return size;
    };
    QSize wanted = wantedAt(UKGraphLeftWidth);
    // What the surrounding window adds around the form; zero when the form is itself the window.
    const QSize frame = window->sizeHint() - sizeHint();
    // The list wider for its longest title, within reason, where the area leaves room.
    const int room = area ? area->viewport()->width() - frame.width() - wanted.width() : INT_MAX;
    // With a list width of 240 and 30 pixels of room, the wish is 240 - 190 = 50 and the result
    // 30, so the panel becomes 220 wide. A list width of 400 is capped at 280, adding at most 90.
    // Without a series list, or with negative room, nothing is added.
    const int wider =
        std::min(std::clamp(listWidth, UKGraphLeftWidth, UKGraphLeftWidthMost) - UKGraphLeftWidth, std::max(0, room));
    if (wider > 0)
        wanted = wantedAt(UKGraphLeftWidth + wider);
    // expandedTo means the content alone never shrinks a restored size; the area's limit is
    // applied afterwards and wins over both.
    QSize size = window->size().expandedTo(wanted + frame);
    if (area)
        size = size.boundedTo(area->viewport()->size());
    window->resize(size);
}

// Runs after an edit in one of the bound editors, when m_settings already holds the new value.
// Series colours and active flags are left alone.
void TfrmGraph::ApplySettings()
{
    TGraphBuilder *builder = Builder();
    builder->BeginUpdate();
    if (builder->ChartType() != m_settings->ChartType)
        builder->SetChartType(m_settings->ChartType);
    builder->SetYScaleBase(m_settings->ChartYScaleBase);
    for (int i = 0; i < builder->GetGraphCount(); ++i) {
        builder->GetGraph(i)->SetMarksVisible(m_settings->ShowLabels);
        builder->GetGraph(i)->SetLegendVisible(m_settings->ShowLegend);
    }
    builder->EndUpdate();
    // Refilled because a change of type changes which graphs can be listed.
    FillSeriesList();
    btnSelectAll->setEnabled(m_settings->ChartType != ctPie);
}

// Rebuilds the rows and m_listedGraphs together: row i stands for m_listedGraphs[i], not for graph
// i of the builder. If the second of three graphs does not support the current type, row 1 is the
// third graph. Both tick handlers rely on this pairing.
void TfrmGraph::FillSeriesList()
{
    m_filling = true;
    clbSeries->clear();
    m_listedGraphs.clear();
    TGraphBuilder *builder = Builder();
    for (int i = 0; i < builder->GetGraphCount(); ++i) {
        TGraph *g = builder->GetGraph(i);
        if (!g->ChartTypes().contains(builder->ChartType()))
            continue;
        auto *item = new QListWidgetItem(g->Title(), clbSeries);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(g->IsActive() ? Qt::Checked : Qt::Unchecked);
        m_listedGraphs.append(g);
    }
    m_filling = false;
}

void TfrmGraph::SeriesItemChanged(int row)
{
    if (m_filling || row < 0)
        return;
    // Raised again because unticking the other rows sends itemChanged for each, which would
    // re-enter this method.
    m_filling = true;
    if (Builder()->ChartType() == ctPie && clbSeries->item(row)->checkState() == Qt::Checked)
        for (int i = 0; i < clbSeries->count(); ++i)
            if (i != row)
                clbSeries->item(i)->setCheckState(Qt::Unchecked);
    m_filling = false;
    // The active flags of all listed graphs are set from the ticks, since a pie may have changed
    // several rows. The bracket makes it one update.
    Builder()->BeginUpdate();
    for (int i = 0; i < clbSeries->count(); ++i)
        m_listedGraphs[i]->SetActive(clbSeries->item(i)->checkState() == Qt::Checked);
    Builder()->EndUpdate();
}

void TfrmGraph::SetAllSeries(bool checked)
{
    // Keeps SeriesItemChanged from running for each row; the graphs are then switched together
    // below.
    m_filling = true;
    for (int i = 0; i < clbSeries->count(); ++i)
        clbSeries->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    m_filling = false;
    Builder()->BeginUpdate();
    for (int i = 0; i < clbSeries->count(); ++i)
        m_listedGraphs[i]->SetActive(checked);
    Builder()->EndUpdate();
}

// Writes what differs from the defaults into m_settings and removes entries that no longer differ.
// Chart type, axis, legend and labels need no work here, because the editors write them through
// the data set. Entries for series or points absent from the present chart stay untouched.
void TfrmGraph::StoreSettings()
{
    TChartSettingsCollection &stored = *m_settings->Graphs;
    // Finds the entry or adds one with its tag set, so a tag does not get a second entry.
    auto entryFor = [&stored](const QString &tag) {
        TChartSettings *entry = stored.FindByTag(tag);
        if (!entry) {
            entry = static_cast<TChartSettings *>(stored.Add());
            entry->SetAttrValue(QStringLiteral("Tag"), tag);
        }
        return entry;
    };
    auto drop = [&stored](const QString &tag) {
        if (TChartSettings *entry = stored.FindByTag(tag))
            stored.Delete(stored.IndexOf(entry));
    };
    TGraphBuilder *builder = Builder();
    if (ByPointMode()) {
        const TGraph *g = builder->GetGraph(0);
        for (int p = 0; p < g->PointCount(); ++p) {
            // Only a colour that was chosen is kept; an automatic one is dropped so that the
            // palette can assign it afresh next time.
            if (!g->IsPointColorAuto(p)) {
                entryFor(g->Point(p).Label)->SetAttrValue(QStringLiteral("Color"), qint32(g->GetPointColor(p)));
            } else {
                drop(g->Point(p).Label);
            }
        }
        return;
    }
    for (int i = 0; i < builder->GetGraphCount(); ++i) {
        const TGraph *g = builder->GetGraph(i);
        // A series on by default, now unticked and with an automatic colour, gets an entry with
        // Enabled false and a null Color. Ticked again, it matches its defaults and the entry
        // goes.
        if (g->IsActive() != g->EnabledByDefault() || !g->IsAutoColor()) {
            TChartSettings *entry = entryFor(SeriesTag(g->Key()));
            entry->SetAttrValue(QStringLiteral("Enabled"), g->IsActive());
            // Null rather than the current automatic colour, which would otherwise come back as a
            // chosen one.
            entry->SetAttrValue(QStringLiteral("Color"),
                                g->IsAutoColor() ? TVariant::Null() : TVariant(qint32(g->Color())));
        } else {
            drop(SeriesTag(g->Key()));
        }
    }
}

void TfrmGraph::Print(TGraphReportOrientation orientation)
{
    const auto report =
        TFreeRepBasedReport::Make<TGraphReport>(frGraph->chChart, orientation, m_settingsId, windowTitle());
    report->Preview();
}

void TfrmGraph::ShowColors()
{
    // The window's address serves as the key, so chart windows open at the same time have
    // different keys for their colour dialogs.
    GetFormManager().OpenForm(QStringLiteral("GraphColorsDlg"), PointerToHex(this), this);
}

// ---------------------------------------------------------------------------

void TGraphFormSettings::GetSettingsKey(QString &key) const
{
    // Extends the inherited key with the description's settings id and, if there is one, the form
    // key in brackets: with an inherited key K, id Sales and form key 7 the result is "K
    // Sales(7)".
    TUniqueFormSizePosSettings::GetSettingsKey(key);
    if (auto *form = dynamic_cast<TfrmGraph *>(Form())) {
        key += QLatin1Char(' ') + form->SettingsId();
        if (!form->Key().isEmpty())
            key += QLatin1Char('(') + form->Key() + QLatin1Char(')');
    }
}

void TGraphFormSettings::GetSettingsKeys(QStringList &keys) const
{
    QString key;
    GetSettingsKey(key);
    // The full key comes first, then the one without the form key: "K Sales(7)", "K Sales". A form
    // without a key has just the one, as both would be the same.
    keys = {key};
    if (auto *form = dynamic_cast<TfrmGraph *>(Form()); form && !form->Key().isEmpty()) {
        QString plain;
        TUniqueFormSizePosSettings::GetSettingsKey(plain);
        keys.append(plain + QLatin1Char(' ') + form->SettingsId());
    }
}

void TGraphFormSettings::ApplyToForm()
{
    // The inherited part goes first, because ApplyStoredSettings ends by enlarging the window from
    // the size it has by then.
    TUniqueFormSizePosSettings::ApplyToForm();
    if (auto *form = dynamic_cast<TfrmGraph *>(Form())) {
        // Settings that were found replace those given to ShowGraph; otherwise the given ones, or
        // the defaults, stand. The form is set up from the result either way.
        if (Found())
            form->Settings()->Assign(*GraphSettings);
        form->ApplyStoredSettings();
    }
}

void TGraphFormSettings::ReadFromForm()
{
    TUniqueFormSizePosSettings::ReadFromForm();
    if (auto *form = dynamic_cast<TfrmGraph *>(Form())) {
        // Must come before the copy: until then m_settings lacks the latest ticks and colours,
        // which live in the graphs.
        form->StoreSettings();
        GraphSettings->Assign(*form->Settings());
    }
}

#include "moc_UKGraph.cpp"
