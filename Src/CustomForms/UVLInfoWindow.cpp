/*
 * Shows a dashboard of pages, where a grid of tiles holds module frames under draggable headers.
 * Tab changes, menu choices, drops and the settings card's result are written to m_settings first,
 * and RebuildTiles then makes the widgets match. A frame is reused while its module's text stays
 * the same, and frames not on the current page wait under a hidden store widget. Tile sizes are
 * kept together with the area size they were measured in, so LayoutTiles can scale them to the
 * present window. The code at the end registers the form and opens it at start-up if the stored
 * settings ask for it.
 */
#include "UVLInfoWindow.h"

#include "UKApplication.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKGenericMDIDlg.h"
#include "UKKernelImages.h"
#include "UKObjectAsString.h"
#include "UKStoredImage.h"
#include "UKSysUtils.h"
#include "UKMulDiv.h"
#include "UKNotifier.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLIcons.h"
#include "UVLInfoWindowGraphTextModuleFrame.h"
#include "UVLInfoWindowModuleFrame.h"
#include "UVLMain.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRubberBand>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString UVLInfoWindowFormId = QStringLiteral("InfoWindow");
const QString UVLInfoWindowCardFormId = QStringLiteral("InfoWindowSettingsCard");

// An unknown image name gives an empty icon, so the caller needs no check.
QIcon UVLInfoWindowImage(const QString &name)
{
    const TStoredImage *image = GetKernelImages().Find(name);
    return image ? image->GetIcon() : QIcon();
}

// Returns the widget it names, so that creating and naming fit in one expression.
template <class W>
W *UVLInfoWindowNamed(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

} // namespace

// ---- pure layout

QList<int> ComputeTileSizes(const QList<int> &stored, int base, int available, int s, int minSize)
{
    // There are n stored sizes for n + 1 tiles, because the last size is derived. With stored
    // {100}, base 300, available 600 and s 3, the first tile scales to 200 and the last gets 600 -
    // 3 - 200 = 397. The base must not be zero; LayoutTiles sees to that before calling.
    const int n = int(stored.size());
    QList<int> sizes;
    int sum = 0;
    for (int k = 0; k < n; ++k) {
        sizes.append(MulDiv(available, stored[k], base));
        sum += sizes.last();
    }
    // The last tile takes what is left, so rounding in the scaled sizes leaves no gap at the edge.
    sizes.append(available - n * s - sum);
    // The deficit is the total by which tiles fall short of the minimum. The loop below takes it
    // from the first tiles that have room to spare: {50, 2} with a minimum of 4 has a deficit of 2
    // and becomes {48, 4}. If no tile has enough to spare, the result is wider than the available
    // space.
    int deficit = 0;
    for (int size : sizes)
        deficit += std::max(minSize - size, 0);
    for (int &size : sizes) {
        const int cut = std::max(std::min(size - minSize, deficit), 0);
        size -= cut;
        deficit -= cut;
        size = std::max(size, minSize);
    }
    return sizes;
}

int ClampAndApply(QList<TTileAreaControl> &controls, int splitter, int orientation, int minSize, int position,
                  bool apply)
{
    // Orientation 0 is a horizontal bar that moves along y, orientation 1 a vertical bar that
    // moves along x; low and extent read a rectangle along that axis.
    const auto low = [orientation](const QRect &r) { return orientation == 0 ? r.y() : r.x(); };
    const auto extent = [orientation](const QRect &r) { return orientation == 0 ? r.height() : r.width(); };
    const QRect s = controls[splitter].Bounds;
    QList<int> before, after;
    for (int i = 0; i < controls.size(); ++i) {
        if (i == splitter)
            continue;
        const QRect &r = controls[i].Bounds;
        // A neighbour is a control whose edge touches the bar, wherever it lies on the other axis.
        // A row splitter therefore resizes the whole row across the columns, and a column splitter
        // also resizes the row splitters beside it. The match is exact, so the geometry must come
        // from a layout without gaps or overlaps.
        if (low(r) + extent(r) == low(s))
            before.append(i);
        else if (low(r) == low(s) + extent(s))
            after.append(i);
    }
    // The move is cut so that the shrinking side keeps minSize. With the bar at 200, 200 pixels
    // before it, a minimum of 4 and a wanted position of 0, delta goes from -200 to -196 and the
    // position becomes 4. The outer comparison with 0 stops a tile already below the minimum from
    // turning the move round. Measuring the first neighbour is enough, as a row shares one height
    // and a column one width.
    int delta = position - low(s);
    if (!before.isEmpty() && !after.isEmpty()) {
        if (delta < 0)
            delta = std::min(std::max(minSize - extent(controls[before.first()].Bounds), delta), 0);
        else if (delta > 0)
            delta = std::max(std::min(extent(controls[after.first()].Bounds) - minSize, delta), 0);
        position = low(s) + delta;
    }
    // While the user drags, only the permitted position is wanted and the controls stay as they
    // are.
    if (!apply)
        return position;
    for (int i : before) {
        QRect &r = controls[i].Bounds;
        if (orientation == 0)
            r.setHeight(r.height() + delta);
        else
            r.setWidth(r.width() + delta);
    }
    // These controls give up what the ones before the bar gained, so the total is unchanged. With
    // delta 10, a tile before the bar grows from 200 to 210 while the tile after it starts 10
    // further on and is 10 smaller.
    for (int i : after) {
        QRect &r = controls[i].Bounds;
        if (orientation == 0)
            r.setTop(r.top() + delta); // the bottom stays
        else
            r.setLeft(r.left() + delta);
    }
    // A column splitter is one bar over the full height and moves alone. Row splitters come one
    // per column, so all those at the same y and height must move together or the row would break
    // up. The comparison uses s, a copy taken before anything moved.
    if (orientation == 1) {
        controls[splitter].Bounds.translate(delta, 0);
    } else {
        for (TTileAreaControl &c : controls)
            if (c.IsSplitter && c.Bounds.y() == s.y() && c.Bounds.height() == s.height())
                c.Bounds.translate(0, delta);
    }
    return position;
}

// ---- tile

TInfoWindowTile::TInfoWindowTile(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("InfoWindowTile"));
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // The automatic fill paints with the Window role, so the Base colour is put into that role to
    // give the tile the look of an edit field.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Base));
    setPalette(p);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
}

// A tile with any direct child widget, be it a header or a module frame, shows that child and
// paints no text. Hidden children count as well.
bool TInfoWindowTile::ShowsText() const
{
    return findChildren<QWidget *>(Qt::FindDirectChildrenOnly).isEmpty();
}

QString TInfoWindowTile::ShownText() const
{
    return ErrorText.isEmpty() ? KTr("Щелкните правой кнопкой мыши для выбора модуля") : ErrorText;
}

void TInfoWindowTile::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (!ShowsText())
        return;
    // The wrapped text is measured first and then drawn in a strip of that height, centred
    // vertically. In a client area 100 high, text 20 high starts 40 below the top.
    QPainter painter(this);
    const QRect client = contentsRect();
    const int flags = Qt::TextWordWrap | Qt::AlignHCenter;
    const QString text = ShownText();
    const QRect measured = painter.fontMetrics().boundingRect(client, flags, text);
    const int top = client.top() + (client.height() - measured.height()) / 2;
    painter.setPen(ErrorText.isEmpty() ? palette().color(QPalette::WindowText) : QColor(Qt::red));
    painter.drawText(QRect(client.left(), top, client.width(), measured.height()), flags, text);
}

// ---- header

TInfoWindowHeaderPanel::TInfoWindowHeaderPanel(QWidget *parent)
    : TShortenedLabel(parent)
{
}

// Remembers where the left button went down; mouseMoveEvent measures the distance from that point.
// A press of another button disarms the drag.
void TInfoWindowHeaderPanel::mousePressEvent(QMouseEvent *event)
{
    m_armed = event->button() == Qt::LeftButton;
    m_pressed = event->position().toPoint();
    TShortenedLabel::mousePressEvent(event);
}

void TInfoWindowHeaderPanel::mouseMoveEvent(QMouseEvent *event)
{
    // A drag starts once the pointer has travelled the platform's drag distance, so a click with a
    // slight tremble does not count as one.
    if (m_armed && (event->buttons() & Qt::LeftButton)
        && (event->position().toPoint() - m_pressed).manhattanLength() >= QApplication::startDragDistance()) {
        // Disarmed before the callback, which runs the whole drag inside itself; one press starts
        // at most one drag.
        m_armed = false;
        if (OnStartDrag)
            RunGuarded(nullptr, OnStartDrag);
        return;
    }
    TShortenedLabel::mouseMoveEvent(event);
}

TfrInfoWindowModuleHeader::TfrInfoWindowModuleHeader(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("frInfoWindowModuleHeader"));
    // The bar keeps its height; the module's frame takes the rest of the tile.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnlFrame = UVLInfoWindowNamed(new QFrame(this), "pnlFrame");
    pnlFrame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    pnlFrame->setAutoFillBackground(true);
    outer->addWidget(pnlFrame);
    auto *row = new QHBoxLayout(pnlFrame);
    row->setContentsMargins(4, 1, 1, 1);
    pnlHeader = UVLInfoWindowNamed(new TInfoWindowHeaderPanel(pnlFrame), "pnlHeader");
    QFont bold = pnlHeader->font();
    bold.setBold(true);
    pnlHeader->setFont(bold);
    pnlHeader->setCursor(Qt::OpenHandCursor);
    row->addWidget(pnlHeader, 1);
    sbSettings = UVLInfoWindowNamed(new QToolButton(pnlFrame), "sbSettings");
    sbSettings->setAutoRaise(true);
    sbSettings->setIcon(UVLInfoWindowImage(QStringLiteral("BMP_INF_WIN_SETTINGS")));
    sbSettings->setToolTip(KTr("Настройки..."));
    row->addWidget(sbSettings);
}

// ---- splitter

TTileSplitter::TTileSplitter(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("TileSplitter"));
    SetOrientation(0);
}

// The cursor follows the direction of movement, so the orientation has to be changed through this
// method.
void TTileSplitter::SetOrientation(int value)
{
    m_orientation = value;
    setCursor(value == 0 ? Qt::SplitVCursor : Qt::SplitHCursor);
}

// Collects the visible tiles and splitters of the area, lets the free function of the same name
// work on their rectangles, and writes the rectangles back if apply is set. Returns the position
// the bar may really take.
int TTileSplitter::ClampAndApply(int position, bool apply)
{
    QWidget *area = parentWidget();
    QList<QWidget *> widgets;
    QList<TTileAreaControl> controls;
    int self = -1;
    // Other children of the area are passed over, such as the rubber band that serves as track
    // bar. The two lists grow together, so one index fits both.
    for (QWidget *w : area->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisibleTo(area) || !(qobject_cast<TTileSplitter *>(w) || qobject_cast<TInfoWindowTile *>(w)))
            continue;
        if (w == this)
            self = int(widgets.size());
        widgets.append(w);
        controls.append({w->geometry(), qobject_cast<TTileSplitter *>(w) != nullptr});
    }
    // A splitter that is not visible in the area has no place among the controls and leaves the
    // position as it was asked.
    if (self < 0)
        return position;
    const int result = ::ClampAndApply(controls, self, m_orientation, MinSize, position, apply);
    // Setting only the rectangles that differ spares the other widgets a needless resize.
    if (apply)
        for (int i = 0; i < widgets.size(); ++i)
            if (widgets[i]->geometry() != controls[i].Bounds)
                widgets[i]->setGeometry(controls[i].Bounds);
    return result;
}

// The event's position is relative to the splitter, so the splitter's own place is added to get
// area coordinates. Taking off the grab offset keeps the grabbed point under the pointer: a bar at
// 200 held at 2, with the pointer now at 12, gives 210.
int TTileSplitter::PositionAt(QMouseEvent *event) const
{
    const QPoint p = event->position().toPoint();
    return m_orientation == 0 ? p.y() + y() - m_grabOffset : p.x() + x() - m_grabOffset;
}

// The track bar spans the whole area even for a row splitter, since the splitters of that row move
// together in all columns.
void TTileSplitter::ShowTrackBar(int position)
{
    const QWidget *area = parentWidget();
    const QRect bar = m_orientation == 0 ? QRect(0, position, area->width(), height())
                                         : QRect(position, 0, width(), area->height());
    if (m_trackBar->geometry() != bar)
        m_trackBar->setGeometry(bar);
    m_trackBar->show();
}

void TTileSplitter::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The track bar is made on the first press and reused; the area is its parent and deletes it.
    if (!m_trackBar)
        m_trackBar = new QRubberBand(QRubberBand::Line, parentWidget());
    m_grabOffset = m_orientation == 0 ? event->position().toPoint().y() : event->position().toPoint().x();
    m_tracking = true;
    ShowTrackBar(m_orientation == 0 ? y() : x());
}

void TTileSplitter::mouseMoveEvent(QMouseEvent *event)
{
    // Only the track bar moves during the drag. The splitter stays put, which keeps the
    // coordinates in PositionAt valid.
    if (m_tracking)
        ShowTrackBar(ClampAndApply(PositionAt(event), false));
}

void TTileSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_tracking || event->button() != Qt::LeftButton)
        return;
    m_tracking = false;
    m_trackBar->hide();
    // The tiles move only now: the inner call finds the permitted position and the outer one
    // applies it. OnMoved comes after that, because the window reads the new sizes from the tiles.
    ClampAndApply(ClampAndApply(PositionAt(event), false), true);
    if (OnMoved)
        RunGuarded(nullptr, [this] { OnMoved(this); });
}

// ---- cell menu

TInfoWindowCellPopupMenu::TInfoWindowCellPopupMenu(TfrmInfoWindow *window, QWidget *parent)
    : TInfoModuleCellPopupMenu(parent)
    , m_window(window)
    , m_kinds(new QMenu(KTr("Новый модуль"), this))
{
    m_kinds->setObjectName(QStringLiteral("miNewModule"));
}

// Adds the submenu of module kinds and the settings entry to the items of the base menu.
void TInfoWindowCellPopupMenu::BuildItems()
{
    TInfoModuleCellPopupMenu::BuildItems();
    // A new dashboard has no module yet: the tile's hint promises one here, of any kind.
    QMenu *kinds = m_kinds;
    // The submenu lives as long as this menu, so entries from an earlier build are cleared before
    // the kinds are added again.
    kinds->clear();
    addMenu(kinds);
    // Without a cell, index -1, there is no place to put a new module.
    kinds->setEnabled(CellIndex != -1);
    for (const auto &[caption, typeName] : GetInfoModuleTypeGUIRegistry().KindsByCaption()) {
        QAction *kind = kinds->addAction(caption);
        connect(kind, &QAction::triggered, this,
                Guarded([this, caption, typeName] { NewModuleClick(typeName, caption); }));
    }
    addSeparator();
    QAction *item = addAction(UVLInfoWindowImage(QStringLiteral("BMP_INF_WIN_SETTINGS")), KTr("Настройки..."));
    item->setObjectName(QStringLiteral("miSettings"));
    // The index is copied into the handler, so the entry keeps the cell it was built for even if
    // CellIndex changes later.
    const int cell = CellIndex;
    connect(item, &QAction::triggered, this, Guarded([this, cell] { m_window->OpenSettingsCardForCell(cell); }));
}

// Creates a module in the settings and names it after its kind. The type is set before GetModule
// is called, and the name comes from FreeModuleName once the module exists. The inherited
// ModuleItemClick then takes the finished module.
void TInfoWindowCellPopupMenu::NewModuleClick(const QString &typeName, const QString &caption)
{
    TInfoWindowModuleSettings *item = Settings->Modules->Add();
    item->SetAttrValue(QStringLiteral("ModuleType"), typeName);
    TInfoWindowModule *module = item->GetModule();
    module->SetAttrValue(QStringLiteral("Name"), Settings->Modules->FreeModuleName(caption, true, module));
    ModuleItemClick(module);
}

// ---- form settings

void TInfoWindowFormSettings::ApplyToForm()
{
    TUniqueFormSizePosSettings::ApplyToForm();
    if (auto *window = dynamic_cast<TfrmInfoWindow *>(Form())) {
        // Assign copies into the window's existing settings object. The cell menu holds a pointer
        // to that object, so it must not be replaced by another.
        window->Settings()->Assign(*Settings);
        window->EnsurePageAndRebuild();
    }
}

void TInfoWindowFormSettings::ReadFromForm()
{
    TUniqueFormSizePosSettings::ReadFromForm();
    if (auto *window = dynamic_cast<TfrmInfoWindow *>(Form()))
        Settings->Assign(*window->Settings());
}

// ---- window

TfrmInfoWindow::TfrmInfoWindow(const TFormContext &context, QWidget *parent)
    : TfrmUnique(context, parent)
{
    setObjectName(QStringLiteral("frmInfoWindow"));
    setWindowTitle(KTr("Информационное окно"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    tcInformation = UVLInfoWindowNamed(new QTabBar(this), "tcInformation");
    tcInformation->setExpanding(false);
    layout->addWidget(tcInformation);
    pnlInformation = UVLInfoWindowNamed(new QWidget(this), "pnlInformation");
    // The filter reports resizes of this panel, which is how the tiles come to be laid out again.
    pnlInformation->installEventFilter(this);
    layout->addWidget(pnlInformation, 1);
    pnlButtons = UVLInfoWindowNamed(new QFrame(this), "pnlButtons");
    layout->addWidget(pnlButtons);
    auto *buttons = new QVBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    bvButtons = UVLInfoWindowNamed(new QFrame(pnlButtons), "bvButtons");
    bvButtons->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    buttons->addWidget(bvButtons);
    auto *row = new QHBoxLayout;
    buttons->addLayout(row);
    // A button on a panel of its own.
    const auto buttonPanel = [this, row](QFrame *&panel, const char *panelName, QPushButton *&button,
                                         const char *buttonName, const char *caption) {
        panel = UVLInfoWindowNamed(new QFrame(pnlButtons), panelName);
        auto *panelLayout = new QHBoxLayout(panel);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        button = UVLInfoWindowNamed(new QPushButton(KTr(caption), panel), buttonName);
        panelLayout->addWidget(button);
        row->addWidget(panel);
    };
    buttonPanel(pnlSettings, "pnlSettings", btnSettings, "btnSettings", "Настройки...");
    row->addStretch(1);
    buttonPanel(pnlClose, "pnlClose", btnClose, "btnClose", "Закрыть");
    // Frames off the current page are children of this hidden widget, which keeps them alive and
    // out of sight.
    m_frameStore = new QWidget(this);
    m_frameStore->setObjectName(QStringLiteral("InfoWindowFrameStore"));
    m_frameStore->hide();
    resize(700, 500);
    // The destructor unsubscribes with an equal handler, so the two calls must be changed
    // together.
    GetNotifier().Subscribe(InfoModuleMainMoneyTypeNotificationId(),
                            TNotificationHandler::Of(this, &TfrmInfoWindow::DefaultSettingsSaved));
}

TfrmInfoWindow::~TfrmInfoWindow()
{
    GetNotifier().Unsubscribe(InfoModuleMainMoneyTypeNotificationId(),
                              TNotificationHandler::Of(this, &TfrmInfoWindow::DefaultSettingsSaved));
    // Frames go before the settings their modules belong to.
    for (const TFrameEntry &entry : std::as_const(m_frames))
        delete entry.Frame.data();
    m_frames.clear();
}

// Creates the settings and the cell menu, and connects the tab bar and the buttons. The rest of
// the window relies on m_settings, so the first rebuild has to wait until this has run.
void TfrmInfoWindow::InitForm()
{
    TfrmUnique::InitForm();
    m_settings = std::make_unique<TInfoWindowSettings>();
    m_cellMenu = new TInfoWindowCellPopupMenu(this, this);
    m_cellMenu->Settings = m_settings.get();
    // The tile's context menu handler sets m_menuCell just before the popup, and the menu picks it
    // up here.
    m_cellMenu->OnPopup = [this] { m_cellMenu->CellIndex = m_menuCell; };
    m_cellMenu->OnChange = [this] { RebuildTiles(); };
    setWindowIcon(UVLInfoWindowImage(TdmIcons::siInfoWindow));
    // An index of -1 means that the tab bar has no current tab. For a real tab the page is stored
    // first, as RebuildTiles takes the page to show from the settings.
    connect(tcInformation, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0)
            return;
        RunGuarded(nullptr, [this, index] {
            m_settings->ActivePageIndex = index;
            RebuildTiles();
        });
    });
    connect(btnClose, &QPushButton::clicked, this, Guarded([this] { CloseForm(); }));
    connect(btnSettings, &QPushButton::clicked, this, Guarded([this] { OpenSettingsCard(); }));
}

void TfrmInfoWindow::AfterConstruction()
{
    TfrmUnique::AfterConstruction();
    EnsurePageAndRebuild();
}

// Adds a main page if the settings have none, because BuildGrid asserts that there is an active
// page with cells.
void TfrmInfoWindow::EnsurePageAndRebuild()
{
    if (m_settings->Pages->LoadedCount() == 0)
        m_settings->Pages->Add()->SetAttrValue(QStringLiteral("PageName"), KTr("Главная"));
    RebuildTiles();
}

// x is the column and y the row; at() throws std::out_of_range for a cell outside the grid.
TInfoWindowTile *TfrmInfoWindow::Tile(int x, int y) const
{
    return m_grid.at(size_t(x)).Cells.at(size_t(y)).Tile;
}

// Null for the last column, which has no splitter after it.
TTileSplitter *TfrmInfoWindow::ColumnSplitter(int x) const
{
    return m_grid.at(size_t(x)).Splitter;
}

// Null for the last row, which has no splitter below it.
TTileSplitter *TfrmInfoWindow::RowSplitter(int x, int y) const
{
    return m_grid.at(size_t(x)).Cells.at(size_t(y)).Splitter;
}

// Null while the cell is empty or shows an error.
TfrInfoWindowModuleHeader *TfrmInfoWindow::Header(int x, int y) const
{
    return m_grid.at(size_t(x)).Cells.at(size_t(y)).Header;
}

// Lists the living frames, including those waiting in the store; entries whose frame has been
// deleted are skipped.
QList<TfrInfoWindowModule *> TfrmInfoWindow::ModuleFrames() const
{
    QList<TfrInfoWindowModule *> frames;
    for (const TFrameEntry &entry : m_frames)
        if (entry.Frame)
            frames.append(entry.Frame);
    return frames;
}

// Moves a frame into the hidden store, so that it outlives the tile it was shown in. Reparenting
// hides a widget in Qt, and for that reason RebuildTiles calls show() when it puts the frame back.
void TfrmInfoWindow::DetachFrame(TfrInfoWindowModule *frame)
{
    if (frame && frame->parentWidget() != m_frameStore)
        frame->setParent(m_frameStore);
}

// Brings tabs, grid and frames into line with m_settings. The steps depend on their order: the
// grid must exist before cells are filled, and outdated frames must be gone before the remaining
// ones are matched to modules. The names in changedNames mark modules whose frames are made anew
// even if their text is the same.
void TfrmInfoWindow::RebuildTiles(const QSet<QString> *changedNames)
{
    // 1. tabs, one per page when there is more than one
    const int pageCount = m_settings->Pages->LoadedCount();
    {
        // With a single page, names stays empty, so any old tabs are removed and the bar is hidden
        // below.
        QStringList names, shown;
        for (int i = 0; pageCount > 1 && i < pageCount; ++i)
            names << m_settings->Pages->Item(i)->PageName;
        for (int i = 0; i < tcInformation->count(); ++i)
            shown << tcInformation->tabText(i);
        // Without the blocker, removing tabs or setting the current one would emit currentChanged
        // and start another rebuild within this one.
        const QSignalBlocker blocker(tcInformation);
        // Tabs that stand already stay: this runs from the tab bar's own signal.
        if (names != shown) {
            while (tcInformation->count() > 0)
                tcInformation->removeTab(0);
            for (const QString &name : std::as_const(names))
                tcInformation->addTab(name);
        }
        if (pageCount > 1)
            tcInformation->setCurrentIndex(m_settings->ActivePageNo());
        tcInformation->setVisible(pageCount > 1);
    }
    // 2.
    BuildGrid();
    // 3. the modules' texts now; frames are matched by name and text, since
    // the card's OK replaces the module objects
    QHash<const TInfoWindowModule *, QString> texts;
    for (int i = 0; i < m_settings->Modules->LoadedCount(); ++i) {
        const TInfoWindowModule *module = m_settings->Modules->Item(i)->GetModule();
        texts.insert(module, ObjectToXmlText(module));
    }
    // 4. frames of changed or removed modules go; kept ones follow their module's new object
    for (qsizetype i = m_frames.size() - 1; i >= 0; --i) {
        TFrameEntry &entry = m_frames[i];
        TInfoWindowModule *current = m_settings->Modules->FindModule(entry.ModuleName);
        // A frame survives if it still exists, has not failed to display, its module is still
        // there under the same name with the same text, and the caller has not marked it as
        // changed. The loop runs backwards so that removeAt does not shift entries still to be
        // visited.
        const bool keep = entry.Frame && !entry.Frame->DisplayFailed() && current
                          && texts.value(current) == entry.Xml
                          && !(changedNames && changedNames->contains(entry.ModuleName));
        if (!keep) {
            delete entry.Frame.data();
            m_frames.removeAt(i);
            continue;
        }
        // Assigning settings can replace the module objects, so a kept frame must be pointed at
        // the new one before anything uses its old pointer.
        if (entry.Module != current) {
            entry.Module = current;
            entry.Frame->RebindModule(current);
        }
    }
    // 5. each cell shows its module's frame
    const QList<TFrameEntry> before = m_frames;
    // Marks which old frames found a cell. The copy in before keeps its indexes in step with this
    // list while new frames are appended to m_frames.
    QList<bool> used(before.size(), false);
    for (int i = 0; i < int(m_grid.size()); ++i)
        for (int j = 0; j < int(m_grid[size_t(i)].Cells.size()); ++j) {
            TCell &cell = m_grid[size_t(i)].Cells[size_t(j)];
            TInfoWindowModule *module = m_settings->ModuleAt(i, j);
            // An empty cell loses its header and error text, so the tile goes back to showing its
            // hint.
            if (!module) {
                delete cell.Header;
                cell.Header = nullptr;
                cell.Tile->ErrorText.clear();
                cell.Tile->update();
                continue;
            }
            TfrInfoWindowModule *frame = nullptr;
            // Looks for a kept frame by module pointer, which step 4 has just brought up to date.
            for (int k = 0; k < before.size() && !frame; ++k)
                if (before[k].Module == module && before[k].Frame) {
                    used[k] = true;
                    frame = before[k].Frame;
                }
            if (!frame) {
                // A std::exception while the frame is made or given its module turns into an error
                // text in this one tile, and the other cells are still filled. If no frame was
                // made yet, frame is null and the delete does nothing.
                try {
                    IInfoModuleTypeGUI *gui = GetInfoModuleTypeGUIRegistry().GetModuleGUI(module->TypeName());
                    frame = gui->GetFrameClass()(this);
                    frame->setObjectName(QString());
                    frame->OnDisplayError = [this, frame](const QString &message) { DisplayFailed(frame, message); };
                    frame->SetModule(module);
                } catch (const std::exception &e) {
                    delete frame;
                    ShowTileError(cell, module->Name, QString::fromUtf8(e.what()));
                    continue;
                }
                // The entry is added only after SetModule has returned, so an exception leaves no
                // trace in m_frames.
                m_frames.append({frame, module, module->Name, texts.value(module)});
            }
            // A frame already in its tile keeps its header. One that is new, was stored or comes
            // from another cell gets a fresh header, added to the layout first so that it sits
            // above the frame.
            if (frame->parentWidget() != cell.Tile) {
                cell.Tile->ErrorText.clear();
                delete cell.Header;
                cell.Header = new TfrInfoWindowModuleHeader(cell.Tile);
                cell.Header->setObjectName(QString());
                cell.Tile->layout()->addWidget(cell.Header);
                // The handlers hold the cell's number rather than a reference to the cell, whose
                // storage is replaced when the grid is rebuilt.
                const int cellIndex = cell.Tile->Tag;
                connect(cell.Header->sbSettings, &QToolButton::clicked, this,
                        Guarded([this, cellIndex] { OpenSettingsCardForCell(cellIndex); }));
                TInfoWindowHeaderPanel *panel = cell.Header->pnlHeader;
                panel->OnStartDrag = [this, panel] { StartModuleDrag(panel); };
                frame->setParent(cell.Tile);
                cell.Tile->layout()->addWidget(frame);
                frame->show();
            }
            cell.Header->pnlHeader->SetWholeText(module->Name);
        }
    // 6. frames whose modules are not on this page wait detached
    for (int k = 0; k < before.size(); ++k)
        if (!used[k])
            DetachFrame(before[k].Frame);
    // 7.
    for (TFrameEntry &entry : m_frames)
        entry.Xml = texts.value(entry.Module);
}

// Removes the header and sets the message, which the tile paints once it has no child widgets
// left.
void TfrmInfoWindow::ShowTileError(TCell &cell, const QString &moduleName, const QString &message)
{
    delete cell.Header;
    cell.Header = nullptr;
    cell.Tile->ErrorText =
        Format(KTr("Ошибка при отображении модуля \"%0:s\". Модуль не будет показан.\r\n%1:s."), {moduleName, message});
    cell.Tile->update();
}

// Drops a frame that reported an error while displaying and puts the message into its tile. With
// the entry gone, the next RebuildTiles makes a new frame and so tries the module again.
void TfrmInfoWindow::DisplayFailed(TfrInfoWindowModule *frame, const QString &message)
{
    for (qsizetype k = 0; k < m_frames.size(); ++k)
        if (m_frames[k].Frame == frame) {
            // The name is copied because removing the entry destroys the original.
            const QString name = m_frames[k].ModuleName;
            m_frames.removeAt(k);
            for (TColumn &column : m_grid)
                for (TCell &cell : column.Cells)
                    if (frame->parentWidget() == cell.Tile)
                        ShowTileError(cell, name, message);
            // The call comes from the frame's own OnDisplayError, so deleting the frame at once
            // would pull it away from under its running code. It is hidden now and deleted from
            // the event loop.
            frame->hide();
            frame->deleteLater();
            return;
        }
}

void TfrmInfoWindow::DefaultSettingsSaved(const TNotification &)
{
    // After every handler of the notice, the settings manager's reload among them.
    QTimer::singleShot(0, this, [this] {
        RunGuarded(nullptr, [this] {
            // One tile with an error is reason enough to rebuild. Failed modules have no frame, so
            // that single rebuild retries those on the active page, and the search can stop there.
            for (const TColumn &column : m_grid)
                for (const TCell &cell : column.Cells)
                    if (!cell.Tile->ErrorText.isEmpty()) {
                        RebuildTiles();
                        return;
                    }
        });
    });
}

// Makes one tile per cell of the active page, with splitters between columns and rows. Existing
// tiles are used again when the dimensions are the same; otherwise the whole grid is replaced.
void TfrmInfoWindow::BuildGrid()
{
    TInfoWindowCellsPage *page = m_settings->GetActivePage();
    KernelAssert(page && page->XDim > 0 && page->YDim > 0, QStringLiteral("The page has no cells"));
    // An empty grid fails the first comparison, since XDim is above zero, so front() is never
    // called on it.
    if (int(m_grid.size()) == page->XDim && int(m_grid.front().Cells.size()) == page->YDim) {
        LayoutTiles();
        return;
    }
    // While the lock is held LayoutTiles returns at once, so a resize cannot reach a half-built
    // grid.
    ++m_layoutLock;
    // Module frames are children of the tiles and would be deleted with them, so they move to the
    // store first. Headers are left to go with their tiles.
    for (const TFrameEntry &entry : std::as_const(m_frames))
        DetachFrame(entry.Frame);
    for (TColumn &column : m_grid) {
        delete column.Splitter;
        for (TCell &cell : column.Cells) {
            delete cell.Splitter;
            delete cell.Tile;
        }
    }
    m_grid.assign(size_t(page->XDim), TColumn());
    const auto newSplitter = [this](int orientation) {
        auto *splitter = new TTileSplitter(pnlInformation);
        splitter->SetOrientation(orientation);
        // The same minimum as m in LayoutTiles, so a drag cannot leave a tile smaller than the
        // next layout allows.
        splitter->MinSize = ScaleToScreenDPI(4);
        splitter->OnMoved = [this](TTileSplitter *) { StoreTileSizes(); };
        splitter->show();
        return splitter;
    };
    for (int i = 0; i < page->XDim; ++i) {
        TColumn &column = m_grid[size_t(i)];
        // There is one splitter fewer than there are columns, and likewise for rows. A page of 3
        // columns and 2 rows gets 2 column splitters and 3 row splitters, one in each column.
        if (i < page->XDim - 1)
            column.Splitter = newSplitter(1);
        column.Cells.assign(size_t(page->YDim), TCell());
        for (int j = 0; j < page->YDim; ++j) {
            TCell &cell = column.Cells[size_t(j)];
            cell.Tile = new TInfoWindowTile(pnlInformation);
            // The tag is the cell's number in the page; the menu, the settings card and the drag
            // and drop code identify the cell by it.
            cell.Tile->Tag = page->CellIndex(i, j);
            cell.Tile->setContextMenuPolicy(Qt::CustomContextMenu);
            cell.Tile->setAcceptDrops(true);
            cell.Tile->installEventFilter(this);
            TInfoWindowTile *tile = cell.Tile;
            connect(tile, &QWidget::customContextMenuRequested, this, [this, tile](const QPoint &at) {
                // Stored before the popup, whose OnPopup handler reads it.
                m_menuCell = tile->Tag;
                m_cellMenu->popup(tile->mapToGlobal(at));
            });
            cell.Tile->show();
            if (j < page->YDim - 1)
                cell.Splitter = newSplitter(0);
        }
    }
    --m_layoutLock;
    LayoutTiles();
}

// Places tiles and splitters over the whole panel from the page's stored sizes. It does nothing
// while the grid is being built or the panel has no area yet.
void TfrmInfoWindow::LayoutTiles()
{
    TInfoWindowCellsPage *page = m_settings->GetActivePage();
    if (m_layoutLock > 0 || m_grid.empty() || !page)
        return;
    const int width = pnlInformation->width(), height = pnlInformation->height();
    if (width <= 0 || height <= 0)
        return;
    const int s = ScaleToScreenDPI(3), m = ScaleToScreenDPI(4);
    const int columns = int(m_grid.size()), rows = int(m_grid.front().Cells.size());
    // Stored sizes that do not fit the grid, or have no base, are replaced by an even split, with
    // the present area as the new base. For a width of 603, 3 columns and s 3, two widths of (603
    // - 6) / 3 = 199 are stored and the last column also comes to 199.
    if (page->Widths->LoadedCount() != columns - 1 || page->Heights->LoadedCount() != rows - 1
        || page->BaseHeight == 0 || page->BaseWidth == 0) {
        page->BaseWidth = width;
        page->BaseHeight = height;
        page->Widths->SetSizes(QList<int>(columns - 1, (width - s * (columns - 1)) / columns));
        page->Heights->SetSizes(QList<int>(rows - 1, (height - s * (rows - 1)) / rows));
    }
    // The stored sizes are scaled here but not written back, so repeated resizing adds up no
    // rounding errors.
    const QList<int> widths = ComputeTileSizes(page->Widths->Sizes(), page->BaseWidth, width, s, m);
    const QList<int> heights = ComputeTileSizes(page->Heights->Sizes(), page->BaseHeight, height, s, m);
    int x = 0;
    for (int i = 0; i < columns; ++i) {
        int y = 0;
        for (int j = 0; j < rows; ++j) {
            const TCell &cell = m_grid[size_t(i)].Cells[size_t(j)];
            cell.Tile->setGeometry(x, y, widths[i], heights[j]);
            y += heights[j];
            if (j < rows - 1) {
                // A row splitter is as wide as its column, while a column splitter runs over the
                // full height. The free ClampAndApply relies on this difference when it decides
                // which bars move together.
                cell.Splitter->setGeometry(x, y, widths[i], s);
                y += s;
            }
        }
        x += widths[i];
        if (i < columns - 1) {
            m_grid[size_t(i)].Splitter->setGeometry(x, 0, s, height);
            x += s;
        }
    }
}

// Saves the tile sizes after a splitter was moved, with the present area as their base. The last
// column and row are left out because ComputeTileSizes derives them, and LayoutTiles expects
// exactly one size fewer than there are tiles.
void TfrmInfoWindow::StoreTileSizes()
{
    TInfoWindowCellsPage *page = m_settings->GetActivePage();
    if (!page || m_grid.empty())
        return;
    page->BaseWidth = pnlInformation->width();
    page->BaseHeight = pnlInformation->height();
    QList<int> widths, heights;
    for (int i = 0; i + 1 < int(m_grid.size()); ++i)
        widths.append(Tile(i, 0)->width());
    for (int j = 0; j + 1 < int(m_grid.front().Cells.size()); ++j)
        heights.append(Tile(0, j)->height());
    page->Widths->SetSizes(widths);
    page->Heights->SetSizes(heights);
}

// Handles resizes of the panel and drag events of the tiles. A resize returns false so that the
// panel still processes it, while drag events return true and end here.
bool TfrmInfoWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlInformation && event->type() == QEvent::Resize) {
        RunGuarded(nullptr, [this] { LayoutTiles(); });
        return false;
    }
    auto *tile = qobject_cast<TInfoWindowTile *>(watched);
    if (!tile)
        return TfrmUnique::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so this cast suits both cases.
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (AcceptsDrop(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        RunGuarded(nullptr, [this, tile, drop] { TileDragDrop(tile, drop->mimeData()); });
        drop->acceptProposedAction();
        return true;
    }
    default:
        return false;
    }
}

QString TfrmInfoWindow::DragMimeType()
{
    return QStringLiteral("application/x-velmora-info-window-module");
}

// Describes the module in a cell as the window's address, a line break and the module's name. Null
// if the cell is empty or its module is not in the settings; otherwise the caller owns the result.
QMimeData *TfrmInfoWindow::ModuleDragData(int cellIndex) const
{
    const TInfoWindowCellsPage *page = m_settings->GetActivePage();
    const QString name = page ? page->Cells->ModuleNameAt(cellIndex) : QString();
    if (name.isEmpty() || !m_settings->Modules->FindModule(name))
        return nullptr;
    auto *data = new QMimeData;
    // The window's own address: another window's drag is not ours.
    data->setData(DragMimeType(), (PointerToHex(this) + QLatin1Char('\n') + name).toUtf8());
    return data;
}

// A drop is accepted only with this window's format and address and the name of a module that
// still exists.
bool TfrmInfoWindow::AcceptsDrop(const QMimeData *data) const
{
    if (!data || !data->hasFormat(DragMimeType()))
        return false;
    const QString text = QString::fromUtf8(data->data(DragMimeType()));
    // The text is split at the first line break, so the address part must hold none; the name is
    // everything after it.
    const qsizetype cut = text.indexOf(QLatin1Char('\n'));
    return cut > 0 && text.left(cut) == PointerToHex(this) && m_settings->Modules->FindModule(text.mid(cut + 1));
}

void TfrmInfoWindow::TileDragDrop(TInfoWindowTile *tile, const QMimeData *data)
{
    if (!AcceptsDrop(data))
        return;
    const QString text = QString::fromUtf8(data->data(DragMimeType()));
    TInfoWindowModule *module = m_settings->Modules->FindModule(text.mid(text.indexOf(QLatin1Char('\n')) + 1));
    TInfoWindowCellsPage *page = m_settings->GetActivePage();
    // Taking the module out of the page first and then placing it makes the drop a move. In the
    // reverse order the removal could undo the new placing.
    page->Cells->RemoveModule(module);
    page->Cells->PlaceModule(module, tile->Tag);
    // After the drag operation has ended.
    QTimer::singleShot(0, this, [this] { RunGuarded(nullptr, [this] { RebuildTiles(); }); });
}

// Starts dragging the module whose header was pulled. Nothing happens while a settings card is
// open, since applying the card assigns its settings over the window's and could undo the move.
void TfrmInfoWindow::StartModuleDrag(TInfoWindowHeaderPanel *panel)
{
    for (TfrmUnique *form : Manager()->AllInstances())
        if (form->Registration() && form->Registration()->Id == UVLInfoWindowCardFormId)
            return;
    // The header lies some levels below its tile, so the parents are climbed until the tile is
    // found.
    QWidget *w = panel;
    while (w && !qobject_cast<TInfoWindowTile *>(w))
        w = w->parentWidget();
    if (!w)
        return;
    QMimeData *data = ModuleDragData(static_cast<TInfoWindowTile *>(w)->Tag);
    if (!data)
        return;
    // The drag takes over the data, and exec returns only when the drag has ended. The panel is
    // its source and must live until then, so TileDragDrop puts off the rebuild that may delete
    // the header.
    auto *drag = new QDrag(panel);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
}

// Opens the settings card, or finds the one already open, and passes it a reference to the
// window's settings. The result may be null.
TfrmGenericMDIDlg *TfrmInfoWindow::OpenSettingsCard()
{
    TfrmGenericMDIDlg *card = nullptr;
    const bool made =
        Manager()->OpenForm(UVLInfoWindowCardFormId, QString(), this, card,
                            {TVariant(IInterfacePtr(std::make_shared<TInfoWindowSettingsRef>(m_settings.get())))});
    // An open card already has its handler.
    if (card && made)
        card->AddActionHandler(std::make_shared<TEventDialogActionHandler>(
            nullptr, [this](TfrmGenericMDIDlg *dialog) { ApplyCardSettings(dialog); }, nullptr, nullptr));
    return card;
}

void TfrmInfoWindow::OpenSettingsCardForCell(int cellIndex)
{
    // The cast gives null if no card was opened or the card is no settings editor, and then no
    // cell is selected.
    if (auto *editor = dynamic_cast<IInfoWindowSettingsEditor *>(OpenSettingsCard()))
        editor->SelectCell(cellIndex);
}

// Takes over the settings edited in the card and rebuilds the tiles.
void TfrmInfoWindow::ApplyCardSettings(TfrmGenericMDIDlg *card)
{
    auto *editor = dynamic_cast<IInfoWindowSettingsEditor *>(card);
    KernelAssert(editor != nullptr, QStringLiteral("The settings card edits no settings"));
    const TInfoWindowSettings *edited = editor->EditedSettings();
    m_settings->Assign(*edited);
    // The modified flags are read from the card's own modules, not from the window's copies. Their
    // names make RebuildTiles renew those frames even where the text compares equal.
    QSet<QString> changed;
    for (int i = 0; i < edited->Modules->LoadedCount(); ++i) {
        const TInfoWindowModule *module = edited->Modules->Item(i)->GetModule();
        if (module->IsModified())
            changed.insert(module->Name);
    }
    RebuildTiles(&changed);
}

// ---- start-up

void ShowInfoWindowOnAppStart()
{
    // The stored settings are read into a temporary object, so the window need not be created just
    // to learn whether it should be shown.
    TInfoWindowFormSettings settings;
    GetUserSettingsManager()->TryLoad(&settings, UVLInfoWindowFormId);
    if (settings.Settings->ShowOnAppStart)
        GetFormManager().OpenForm(UVLInfoWindowFormId);
}

namespace {
const TCoatedClassRegistrar<TInfoWindowFormSettings> UVLInfoWindowFormSettingsRegistered;
// The lambda runs once during static initialisation. It registers the form under its id, ties the
// settings class to it and hands over the function to call at application start.
const bool UVLInfoWindowRegistered = [] {
    TRegInfo info;
    info.Id = UVLInfoWindowFormId;
    info.FormClass = FormClassOf<TfrmInfoWindow>();
    info.Register();
    AssociateFormSettings<TfrmInfoWindow, TInfoWindowFormSettings>();
    RegisterShowInfoWindowOnAppStart(ShowInfoWindowOnAppStart);
    return true;
}();
} // namespace

#include "moc_UVLInfoWindow.cpp"
