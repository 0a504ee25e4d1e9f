/*
 * Edits a copy of the info window's settings: the modules in a list with their settings frames,
 * and the pages with a grid of cells that name the modules they show. InitForm makes the copy and
 * wires the controls, AfterConstruction fills them, and from then on each user action changes the
 * copy, marks the card modified and refreshes what depends on it. List and grid follow each other:
 * SelectCell picks the list entry of a cell, ModulePageChanged finds the cell of a list entry, and
 * m_selectionLock keeps one from answering the other. Drags from either side carry a module's
 * name; DropModule judges them and DropOnCell carries them out.
 */
#include "UVLInfoWindowSettingsCard.h"

#include "UDBEditors.h"
#include "UKApplication.h"
#include "UKCoatedDataSet.h"
#include "UKCollation.h"
#include "UKException.h"
#include "UKFormSettings.h"
#include "UKGUIUtils.h"
#include "UKKernelImages.h"
#include "UKMultiPageSettings.h"
#include "UKStoredImage.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLInfoModuleTypeGUI.h"
#include "UVLInfoWindowModuleEditDlg.h"
#include "UVLInfoWindowModuleSettingsFrame.h"

#include <QAction>
#include <QDrag>
#include <QDragEnterEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Returns the pointer with its own type, so making, naming and storing a widget fit in one
// expression.
template <class W>
W *UVLInfoWindowSettingsCardNamed(W *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A picture of the program's resources ("vl/images/go-next") at every size.
QIcon UVLInfoWindowSettingsCardIcon(const char *picture)
{
    // The size folder goes between the directory and the file name: "vl/images/go-next" becomes
    // ":/vl/images/<size>/go-next.png". The part after the cut keeps its slash.
    const QString path = QLatin1String(picture);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return TdmKernelImages::ResourceIcon(QStringLiteral(":/") + path.left(slash) + QStringLiteral("/<size>")
                                         + path.mid(slash) + QStringLiteral(".png"));
}

} // namespace

// ---- cell geometry

QRect InfoWindowCellRect(const QRect &client, int xDim, int yDim, int x, int y)
{
    // Both dimensions must be at least 1, since they divide. The last column and row take the
    // pixels the division leaves over, and the other cells reach one pixel into their neighbour,
    // so that both include the line between them. With a width of 100 from 0 and 3 columns, w is
    // 33: the cells span 0 to 34, 33 to 67 and 66 to 100, right ends excluded.
    const int w = client.width() / xDim, h = client.height() / yDim;
    const int left = client.left() + x * w, top = client.top() + y * h;
    const int right = x == xDim - 1 ? client.left() + client.width() : (x + 1) * w + client.left() + 1;
    const int bottom = y == yDim - 1 ? client.top() + client.height() : (y + 1) * h + client.top() + 1;
    return QRect(left, top, right - left, bottom - top);
}

int InfoWindowCellAt(const QRect &client, int xDim, int yDim, const QPoint &point)
{
    const int w = client.width() / xDim, h = client.height() / yDim;
    // With more columns or rows than pixels a cell has no size; that is answered with -1, as a
    // point outside is, before the divisions below.
    if (!client.contains(point) || w <= 0 || h <= 0)
        return -1;
    // The leftover pixels belong to the last cell: at width 100 with 3 columns, x = 99 gives 99 /
    // 33 = 3, which is brought back to 2. A pixel shared by two cells counts for the right or
    // lower one.
    const int x = std::min((point.x() - client.left()) / w, xDim - 1);
    const int y = std::min((point.y() - client.top()) / h, yDim - 1);
    // Cells are numbered row by row from 0: with 3 columns, column 2 of row 1 is cell 5.
    return x + y * xDim;
}

// ---- page link

QString TInfoWindowCellsPageLink::PageName() const
{
    // The link stands for whichever page is active and looks it up at every call, so the data set
    // keeps one object while the pages change behind it. PageChanged tells the editors to read
    // again. Without a page the name is empty.
    const TInfoWindowCellsPage *page = Settings ? Settings->GetActivePage() : nullptr;
    return page ? page->PageName : QString();
}

void TInfoWindowCellsPageLink::SetPageName(const QString &value)
{
    // With no active page the value is dropped.
    if (TInfoWindowCellsPage *page = Settings ? Settings->GetActivePage() : nullptr)
        page->SetAttrValue(QStringLiteral("PageName"), value);
}

qint32 TInfoWindowCellsPageLink::XDim() const
{
    const TInfoWindowCellsPage *page = Settings ? Settings->GetActivePage() : nullptr;
    // One cell is the answer without a page, so the width never reads as zero.
    return page ? page->XDim : 1;
}

void TInfoWindowCellsPageLink::SetXDim(qint32 value)
{
    // Raised to at least 1: the cell geometry and the painting divide by this number.
    if (TInfoWindowCellsPage *page = Settings ? Settings->GetActivePage() : nullptr)
        page->SetAttrValue(QStringLiteral("XDim"), std::max(value, 1));
}

qint32 TInfoWindowCellsPageLink::YDim() const
{
    const TInfoWindowCellsPage *page = Settings ? Settings->GetActivePage() : nullptr;
    return page ? page->YDim : 1;
}

void TInfoWindowCellsPageLink::SetYDim(qint32 value)
{
    // Kept at 1 or more for the same divisions, here by the number of rows.
    if (TInfoWindowCellsPage *page = Settings ? Settings->GetActivePage() : nullptr)
        page->SetAttrValue(QStringLiteral("YDim"), std::max(value, 1));
}

void TInfoWindowSettingsConsumer::ObjectChanged(TEventNotifier *, int code, int, const TVariantDynArray &)
{
    // The destroying notice counts as a change too. The card's destructor takes this consumer off
    // before the settings are freed, so closing the card does not come through here.
    if (code == ncModifiedChanged || code == ncDestroying)
        m_card->MarkModified();
}

// ---- cell grid

TInfoWindowCellsBox::TInfoWindowCellsBox(TfrmInfoWindowSettingsCard *card, QWidget *parent)
    : QWidget(parent)
    , m_card(card)
{
    setObjectName(QStringLiteral("pbCells"));
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    setMinimumSize(120, 90);
}

void TInfoWindowCellsBox::paintEvent(QPaintEvent *)
{
    const TInfoWindowCellsPage *page = m_card->m_settings->GetActivePage();
    if (!page)
        return;
    QPainter p(this);
    const QRect client = rect();
    p.setPen(palette().color(QPalette::WindowText));
    p.setBrush(palette().color(QPalette::Base));
    // A one pixel pen draws the right and bottom edges one pixel beyond the rectangle's size,
    // hence the shrinking by one to keep them inside the widget.
    p.drawRect(client.adjusted(0, 0, -1, -1));
    // The same division as in InfoWindowCellRect, so the lines fall on the left and top edges of
    // the cells that mouse clicks are matched against.
    const int w = client.width() / page->XDim, h = client.height() / page->YDim;
    for (int k = 1; k < page->XDim; ++k)
        p.drawLine(client.left() + k * w, client.top(), client.left() + k * w, client.bottom());
    for (int k = 1; k < page->YDim; ++k)
        p.drawLine(client.left(), client.top() + k * h, client.right(), client.top() + k * h);
    const QFontMetrics fm = p.fontMetrics();
    const int th = fm.height();
    const TInfoModuleTypeGUIRegistry &registry = GetInfoModuleTypeGUIRegistry();
    for (int y = 0; y < page->YDim; ++y)
        for (int x = 0; x < page->XDim; ++x) {
            const int index = page->CellIndex(x, y);
            const QRect cell = InfoWindowCellRect(client, page->XDim, page->YDim, x, y);
            if (index == m_card->SelectedCell()) {
                // The frame is two pixels thick and drawn one pixel inside the cell, so it does
                // not spill over the neighbours. The pen is set back afterwards because the texts
                // and the next cells use the same painter.
                p.setPen(QPen(QColor(247, 72, 84), 2));
                p.setBrush(Qt::NoBrush);
                p.drawRect(QRectF(cell).adjusted(1, 1, -1, -1));
                p.setPen(palette().color(QPalette::WindowText));
            }
            const QRect text = cell.adjusted(2, 2, -2, -2);
            // Users count cells from 1: index 0 is shown as "1".
            p.drawText(text, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, QString::number(index + 1));
            const QString name = page->Cells->ModuleNameAt(index);
            const TInfoWindowModule *module = name.isEmpty() ? nullptr : m_card->m_settings->Modules->FindModule(name);
            // The number takes the first line, the name the second and the kind the third, each
            // only if it fits. With a line height of 16 and a cell 45 high from 0, the text area
            // runs from 2 to 42: the name ends at 34 and is drawn, the kind would end at 50 and is
            // left out. A cell whose name matches no module shows its number alone.
            if (!module || text.top() + 2 * th > text.bottom())
                continue;
            p.drawText(QRect(text.left(), text.top() + th, text.width(), th), Qt::AlignHCenter,
                       fm.elidedText(module->Name, Qt::ElideRight, text.width()));
            if (text.top() + 3 * th <= text.bottom())
                p.drawText(QRect(text.left(), text.top() + 2 * th, text.width(), th), Qt::AlignHCenter,
                           fm.elidedText(QStringLiteral("[%1]").arg(
                                             registry.GetModuleGUI(module->TypeName())->GetCaption()),
                                         Qt::ElideRight, text.width()));
        }
}

void TInfoWindowCellsBox::mousePressEvent(QMouseEvent *event)
{
    const TInfoWindowCellsPage *page = m_card->m_settings->GetActivePage();
    m_card->pnlCells->setFocus();
    const int cell = page ? InfoWindowCellAt(rect(), page->XDim, page->YDim, event->position().toPoint()) : -1;
    // The cell is selected for any button before anything else happens, since the popup menu takes
    // its cell, and a drag its module, from the card's selection. A press outside the cells
    // selects -1.
    RunGuarded(nullptr, [this, cell] { m_card->SelectCell(cell); });
    m_pressed = event->position().toPoint();
    // Only a left press arms a drag; it begins in mouseMoveEvent once the pointer has gone far
    // enough from this point.
    m_armed = event->button() == Qt::LeftButton;
    if (event->button() == Qt::RightButton && m_card->m_cellMenu)
        m_card->m_cellMenu->popup(event->globalPosition().toPoint());
}

void TInfoWindowCellsBox::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_armed || !(event->buttons() & Qt::LeftButton)
        || (event->position().toPoint() - m_pressed).manhattanLength() < QApplication::startDragDistance())
        return;
    // Disarmed before the drag runs, so one press starts at most one drag, and a press on an empty
    // cell is not looked up again at every move.
    m_armed = false;
    const TInfoWindowCellsPage *page = m_card->m_settings->GetActivePage();
    // The module comes from the cell that was pressed, not from the one under the pointer, which
    // may already be a neighbour by now.
    const QString name = page ? page->Cells->ModuleNameAt(m_card->SelectedCell()) : QString();
    const TInfoWindowModule *module = name.isEmpty() ? nullptr : m_card->m_settings->Modules->FindModule(name);
    if (!module)
        return;
    auto *drag = new QDrag(this);
    // The drag takes over the mime data made here.
    drag->setMimeData(m_card->ModuleDragData(module));
    drag->exec(Qt::MoveAction);
}

void TInfoWindowCellsBox::dragEnterEvent(QDragEnterEvent *event)
{
    // Qt sends the later moves and the drop only where the entry was accepted, so entering is
    // judged by the same rule as moving.
    dragMoveEvent(event);
}

void TInfoWindowCellsBox::dragMoveEvent(QDragMoveEvent *event)
{
    const TInfoWindowCellsPage *page = m_card->m_settings->GetActivePage();
    const int cell = page ? InfoWindowCellAt(rect(), page->XDim, page->YDim, event->position().toPoint()) : -1;
    // DropModule is const and merely answers whether the drop would do anything, so it can be
    // asked at every move.
    if (m_card->DropModule(event->mimeData(), cell))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TInfoWindowCellsBox::dropEvent(QDropEvent *event)
{
    const TInfoWindowCellsPage *page = m_card->m_settings->GetActivePage();
    const int cell = page ? InfoWindowCellAt(rect(), page->XDim, page->YDim, event->position().toPoint()) : -1;
    // Asked again at the release point, which decides the cell.
    if (!m_card->DropModule(event->mimeData(), cell)) {
        event->ignore();
        return;
    }
    RunGuarded(nullptr, [this, event, cell] { m_card->DropOnCell(event->mimeData(), cell); });
    event->acceptProposedAction();
}

// ---- card

TfrmInfoWindowSettingsCard::TfrmInfoWindowSettingsCard(const TFormContext &context, QWidget *parent)
    : TfrmGenericMDIDlg(context, parent)
{
    setObjectName(QStringLiteral("frmInfoWindowSettingsCard"));
    setWindowTitle(KTr("Настройки информационного окна"));
    // One data set covers the settings as a whole, the other the active page through the page
    // link. Both get their objects only in AfterConstruction, when the settings exist.
    codSettings = UVLInfoWindowSettingsCardNamed(new TCoatedObjDataSet(this), "codSettings");
    dsSettings = UVLInfoWindowSettingsCardNamed(new TDataSource(this), "dsSettings");
    dsSettings->SetDataSet(codSettings);
    codCellsPage = UVLInfoWindowSettingsCardNamed(new TCoatedObjDataSet(this), "codCellsPage");
    dsCellsPage = UVLInfoWindowSettingsCardNamed(new TDataSource(this), "dsCellsPage");
    dsCellsPage->SetDataSet(codCellsPage);

    edShowOnAppStart = UVLInfoWindowSettingsCardNamed(new TDBEditorCheckBox(pnlButtons), "edShowOnAppStart");
    edShowOnAppStart->setText(KTr("Открывать информационное окно при каждом запуске приложения"));
    edShowOnAppStart->SetDataSource(dsSettings);
    edShowOnAppStart->SetDataField(QStringLiteral("ShowOnAppStart"));
    // The check box goes to the left end of the button row; without a box layout it is placed by
    // hand.
    if (auto *row = qobject_cast<QBoxLayout *>(pnlButtons->layout()))
        row->insertWidget(0, edShowOnAppStart);
    else
        edShowOnAppStart->move(8, 8);

    pnlWork = UVLInfoWindowSettingsCardNamed(new QSplitter(Qt::Horizontal, pnlClient), "pnlWork");
    ClientLayout()->addWidget(pnlWork, 1);
    // modules
    pnlModules = UVLInfoWindowSettingsCardNamed(new QWidget(pnlWork), "pnlModules");
    auto *modulesLayout = new QVBoxLayout(pnlModules);
    modulesLayout->setContentsMargins(0, 0, 0, 0);
    tbModules = UVLInfoWindowSettingsCardNamed(new QToolBar(pnlModules), "tbModules");
    modulesLayout->addWidget(tbModules);
    frModules = UVLInfoWindowSettingsCardNamed(new TfrMultiPageSettings(pnlModules), "frModules");
    modulesLayout->addWidget(frModules, 1);
    // The page list and the module's settings share the room as the user drags them.
    splModules = UVLInfoWindowSettingsCardNamed(new QSplitter(Qt::Horizontal, frModules), "splModules");
    splModules->setHandleWidth(ScaleToScreenDPI(4));
    splModules->setChildrenCollapsible(false);
    // The list panel and the frame panel leave the layout of frModules and move into the splitter,
    // the second inside a scroll area; the splitter then takes their place in that layout.
    frModules->layout()->removeWidget(frModules->pnlPages);
    frModules->layout()->removeWidget(frModules->pnlFrame);
    splModules->addWidget(frModules->pnlPages);
    // A frame that grows once it has its module scrolls rather than pushing the cells aside.
    scModuleFrame = UVLInfoWindowSettingsCardNamed(new QScrollArea(splModules), "scModuleFrame");
    scModuleFrame->setFrameShape(QFrame::NoFrame);
    scModuleFrame->setWidgetResizable(true);
    scModuleFrame->setWidget(frModules->pnlFrame);
    splModules->addWidget(scModuleFrame);
    splModules->setStretchFactor(1, 1);
    splModules->setSizes({ScaleToScreenDPI(150), ScaleToScreenDPI(220)});
    frModules->layout()->addWidget(splModules);
    // Makes an action, stores it in the given field and binds it to a method of the card. The
    // inner lambda copies the method pointer, as it outlives this constructor. The keys named in
    // the hints are only text here; eventFilter handles them.
    const auto action = [this](QAction *&field, const char *name, const char *hint, const char *icon,
                               void (TfrmInfoWindowSettingsCard::*run)()) {
        field = new QAction(UVLInfoWindowSettingsCardIcon(icon), KTr(hint), this);
        field->setObjectName(QLatin1String(name));
        field->setToolTip(KTr(hint));
        connect(field, &QAction::triggered, this, Guarded([this, run] { (this->*run)(); }));
    };
    action(aAddModule, "aAddModule", "Добавить модуль (Ins)", "vl/images/list-add", &TfrmInfoWindowSettingsCard::AddModule);
    action(aCopyModule, "aCopyModule", "Копировать модуль (Ctrl+D)", "vl/images/edit-copy",
           &TfrmInfoWindowSettingsCard::CopyModule);
    action(aRenModule, "aRenModule", "Переименовать модуль (F4)", "kernel/images/accessories-text-editor",
           &TfrmInfoWindowSettingsCard::RenameModule);
    action(aDelModule, "aDelModule", "Удалить модуль (Del)", "vl/images/list-remove", &TfrmInfoWindowSettingsCard::DeleteModule);
    tbModules->addAction(aAddModule);
    tbModules->addAction(aCopyModule);
    tbModules->addAction(aRenModule);
    tbModules->addSeparator();
    tbModules->addAction(aDelModule);
    // pages
    pnlWindow = UVLInfoWindowSettingsCardNamed(new QWidget(pnlWork), "pnlWindow");
    auto *windowLayout = new QVBoxLayout(pnlWindow);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    pnlCellsPages = UVLInfoWindowSettingsCardNamed(new QWidget(pnlWindow), "pnlCellsPages");
    auto *pagesRow = new QHBoxLayout(pnlCellsPages);
    pagesRow->setContentsMargins(0, 0, 0, 0);
    tcCellsPages = UVLInfoWindowSettingsCardNamed(new QTabBar(pnlCellsPages), "tcCellsPages");
    tcCellsPages->setExpanding(false);
    // A long page name is shortened on its tab and told whole as the tab's tooltip.
    tcCellsPages->setElideMode(Qt::ElideRight);
    pagesRow->addWidget(tcCellsPages, 1);
    action(aAddCellsPage, "aAddCellsPage", "Добавить вкладку", "vl/images/tab-new", &TfrmInfoWindowSettingsCard::AddCellsPage);
    action(aDelCellsPage, "aDelCellsPage", "Удалить вкладку", "kernel/images/edit-delete",
           &TfrmInfoWindowSettingsCard::DeleteCellsPage);
    aMoveLeftCellsPage = new QAction(UVLInfoWindowSettingsCardIcon("vl/images/go-previous"), KTr("Переместить вкладку влево"), this);
    aMoveLeftCellsPage->setObjectName(QStringLiteral("aMoveLeftCellsPage"));
    connect(aMoveLeftCellsPage, &QAction::triggered, this, Guarded([this] { MoveCellsPage(-1); }));
    aMoveRightCellsPage = new QAction(UVLInfoWindowSettingsCardIcon("vl/images/go-next"), KTr("Переместить вкладку вправо"), this);
    aMoveRightCellsPage->setObjectName(QStringLiteral("aMoveRightCellsPage"));
    connect(aMoveRightCellsPage, &QAction::triggered, this, Guarded([this] { MoveCellsPage(1); }));
    for (QAction *a : {aMoveLeftCellsPage, aMoveRightCellsPage, aAddCellsPage, aDelCellsPage}) {
        auto *button = new QToolButton(pnlCellsPages);
        // The button is named after its action with the leading "a" replaced: "aAddCellsPage"
        // gives "sbAddCellsPage".
        button->setObjectName(QStringLiteral("sb") + a->objectName().mid(1));
        button->setDefaultAction(a);
        button->setAutoRaise(true);
        pagesRow->addWidget(button);
    }
    windowLayout->addWidget(pnlCellsPages);
    pnlDims = UVLInfoWindowSettingsCardNamed(new QWidget(pnlWindow), "pnlDims");
    auto *dims = new QGridLayout(pnlDims);
    dims->setContentsMargins(0, 4, 0, 4);
    edPageName = UVLInfoWindowSettingsCardNamed(new TDBEditorText(pnlDims), "edPageName");
    edXDim = UVLInfoWindowSettingsCardNamed(new TDBEditorNumeric(pnlDims), "edXDim");
    edYDim = UVLInfoWindowSettingsCardNamed(new TDBEditorNumeric(pnlDims), "edYDim");
    // The name on a line of its own, the width and height below it: a name has room
    // to show whole, and the cells beside the module's settings need less width.
    const struct {
        // Row, Column and Span place the label; the editor follows in the next column and takes
        // Span columns. The page name thus fills columns 1 to 4, while width and height sit in
        // columns 1 and 3.
        const char *Caption;
        TDBEditor *Editor;
        const char *Field;
        int Row, Column, Span;
    } editors[] = {{"Название:", edPageName, "PageName", 0, 0, 4},
                   {"Ширина:", edXDim, "XDim", 1, 0, 1},
                   {"Высота:", edYDim, "YDim", 1, 2, 1}};
    for (const auto &e : editors) {
        auto *label = new QLabel(KTr(e.Caption), pnlDims);
        label->setBuddy(e.Editor);
        e.Editor->SetDataSource(dsCellsPage);
        e.Editor->SetDataField(QLatin1String(e.Field));
        dims->addWidget(label, e.Row, e.Column);
        dims->addWidget(e.Editor, e.Row, e.Column + 1, 1, e.Span);
    }
    // Column 4 takes the spare width, so the two number editors stay beside their labels.
    dims->setColumnStretch(4, 1);
    for (TDBEditorNumeric *e : {edXDim, edYDim}) {
        e->setMaximumWidth(70);
        // textEdited comes at each keystroke but not when a program sets the text, so the grid
        // follows the typing and loading a page's values into the editors does not end up here.
        connect(e, &QLineEdit::textEdited, this, [this, e] { RunGuarded(nullptr, [this, e] { DimTextChanged(e); }); });
    }
    connect(edPageName, &QLineEdit::textEdited, this, [this](const QString &text) {
        RunGuarded(nullptr, [this, text] {
            // The name is written at every keystroke, and the card is marked only if it differs.
            // The current tab is the one of the active page, so its text and tooltip are renewed
            // along with it.
            TInfoWindowCellsPage *page = m_settings->GetActivePage();
            if (page && page->PageName != text) {
                page->SetAttrValue(QStringLiteral("PageName"), text);
                MarkModified();
            }
            tcCellsPages->setTabText(tcCellsPages->currentIndex(), text);
            tcCellsPages->setTabToolTip(tcCellsPages->currentIndex(), text);
        });
    });
    windowLayout->addWidget(pnlDims);
    pnlCells = UVLInfoWindowSettingsCardNamed(new QWidget(pnlWindow), "pnlCells");
    pnlCells->setFocusPolicy(Qt::StrongFocus);
    auto *cellsLayout = new QVBoxLayout(pnlCells);
    cellsLayout->setContentsMargins(0, 0, 0, 0);
    pbCells = new TInfoWindowCellsBox(this, pnlCells);
    cellsLayout->addWidget(pbCells);
    windowLayout->addWidget(pnlCells, 1);
    pnlWork->setStretchFactor(1, 1);
    pnlWork->setSizes({ScaleToScreenDPI(360), ScaleToScreenDPI(500)});
    resize(860, 520);
}

TfrmInfoWindowSettingsCard::~TfrmInfoWindowSettingsCard()
{
    // The settings frames edit module objects of the settings freed below.
    qDeleteAll(m_frameModules.keys());
    m_frameModules.clear();
    // The data sets are children of the card and outlive m_settings and m_pageLink, so they let go
    // of them here.
    codSettings->Close();
    codCellsPage->Close();
    // InitForm makes the settings; a card destroyed before that has none. The consumer is a member
    // too and must be off their list before either goes.
    if (m_settings)
        m_settings->RemoveConsumer(&m_consumer);
}

void TfrmInfoWindowSettingsCard::InitForm()
{
    TfrmGenericMDIDlg::InitForm();
    m_settings = std::make_unique<TInfoWindowSettings>();
    // The opener hands over its settings by reference and they are copied, so the edits here do
    // not touch the opener's object. Without that parameter the card starts from empty settings.
    if (const auto ref = std::dynamic_pointer_cast<TInfoWindowSettingsRef>(GetParam(0).AsInterface()))
        m_settings->Assign(*ref->Settings);
    // The copying is no change by the user: the modified state is cleared, and only then does the
    // card begin to listen.
    m_settings->ClearModified(true);
    m_settings->AddConsumer(&m_consumer);
    m_pageLink = std::make_unique<TInfoWindowCellsPageLink>();
    m_pageLink->Settings = m_settings.get();
    frModules->OnPageChanged = [this](TfrMultiPageSettings *) { ModulePageChanged(); };
    // Keys arrive at the list itself, mouse events at its viewport, so the filter is set on both.
    frModules->lbPages->installEventFilter(this);
    frModules->lbPages->viewport()->installEventFilter(this);
    connect(frModules->lbPages, &QListWidget::itemDoubleClicked, this, Guarded([this] { RenameModule(); }));
    // Copying, renaming and deleting need a selected module. The loss of the selection is passed
    // to ModulePageChanged from here, so that the cell selection is brought in line as well.
    connect(frModules->lbPages, &QListWidget::currentRowChanged, this, [this](int row) {
        for (QAction *a : {aCopyModule, aRenModule, aDelModule})
            a->setEnabled(row >= 0);
        if (row < 0)
            RunGuarded(nullptr, [this] { ModulePageChanged(); });
    });
    for (QAction *a : {aCopyModule, aRenModule, aDelModule})
        a->setEnabled(false);
    m_cellMenu = new TInfoModuleCellPopupMenu(this);
    m_cellMenu->Settings = m_settings.get();
    // The menu learns its cell at each popup; the press that opens it has already selected that
    // cell.
    m_cellMenu->OnPopup = [this] { m_cellMenu->CellIndex = m_selectedCell; };
    // After the menu changed the cell, selecting it again brings the list to the module it now
    // holds.
    m_cellMenu->OnChange = [this] {
        MarkModified();
        SelectCell(m_selectedCell);
    };
    connect(tcCellsPages, &QTabBar::currentChanged, this, [this](int index) {
        // A tab bar without tabs reports -1, which is no page.
        if (index < 0 || tcCellsPages->signalsBlocked())
            return;
        RunGuarded(nullptr, [this, index] {
            // The active page is set first because everything PageChanged refreshes reads it.
            m_settings->ActivePageIndex = index;
            PageChanged();
        });
    });
}

void TfrmInfoWindowSettingsCard::AfterConstruction()
{
    TfrmGenericMDIDlg::AfterConstruction();
    // At least one page must exist before the tabs, the page link and the grid are filled from it.
    if (m_settings->Pages->LoadedCount() == 0)
        m_settings->Pages->Add()->SetAttrValue(QStringLiteral("PageName"), KTr("Главная"));
    RefreshPages();
    codSettings->SetObject(m_settings.get());
    codSettings->Open();
    codCellsPage->SetObject(m_pageLink.get());
    codCellsPage->Open();
    // Gives each module its list entry and frame. The frames receive their modules later, when
    // first shown.
    for (int i = 0; i < m_settings->Modules->LoadedCount(); ++i)
        AddModulePage(m_settings->Modules->Item(i)->GetModule());
    // The card opens with the first stored cell of the active page selected, which also brings up
    // that cell's module in the list.
    const TInfoWindowCellsPage *page = m_settings->GetActivePage();
    if (page && page->Cells->LoadedCount() > 0)
        SelectCell(page->Cells->Item(0)->CellIndex);
    // Filling the card may have marked it; nothing done so far is the user's change, so closing an
    // untouched card asks nothing.
    m_modified = false;
}

void TfrmInfoWindowSettingsCard::MarkModified()
{
    // Called from many places, often twice for one action: the first call changes the button
    // texts, the others return here.
    if (m_modified)
        return;
    m_modified = true;
    aOK->setText(KTr("Сохранить"));
    btnOK->setText(KTr("Сохранить"));
}

void TfrmInfoWindowSettingsCard::QueryCloseHook(bool &canClose)
{
    if (!m_modified || IsForceClosing())
        return;
    // The flag is up only while the question is asked, and it is lowered on every way out. EAbort
    // means that the card is to stay open; any other exception goes on to the caller.
    m_askOnClose = true;
    try {
        CheckSaveOnClose();
    } catch (const EAbort &) {
        canClose = false;
    } catch (...) {
        m_askOnClose = false;
        throw;
    }
    m_askOnClose = false;
}

TInfoWindowModule *TfrmInfoWindowSettingsCard::EntryModule(int index) const
{
    // A page that is not in the map, or no page at all, gives a null module; callers test for
    // that.
    return m_frameModules.value(frModules->Page(index));
}

TInfoWindowModule *TfrmInfoWindowSettingsCard::SelectedModule() const
{
    return EntryModule(frModules->SelectedIndex());
}

void TfrmInfoWindowSettingsCard::SelectModule(const QString &name)
{
    // An unknown name leaves the selection as it is.
    for (int i = 0; i < frModules->PageCount(); ++i)
        if (EntryModule(i) && EntryModule(i)->Name == name) {
            ShowModuleEntry(i);
            return;
        }
}

void TfrmInfoWindowSettingsCard::SelectCell(int cellIndex)
{
    m_selectedCell = cellIndex;
    // While the lock is up, ModulePageChanged leaves m_selectedCell alone. Without it, a click on
    // the empty cell 3 would clear the list's selection, and the answer to that would set the cell
    // back to -1.
    ++m_selectionLock;
    try {
        const TInfoWindowCellsPage *page = m_settings->GetActivePage();
        const QString name = page && cellIndex >= 0 ? page->Cells->ModuleNameAt(cellIndex) : QString();
        int entry = -1;
        for (int i = 0; i < frModules->PageCount() && !name.isEmpty(); ++i)
            if (EntryModule(i) && EntryModule(i)->Name == name)
                entry = i;
        // The list is touched only if another entry is due; an empty cell, or a name without an
        // entry, clears its selection.
        if (entry != frModules->SelectedIndex()) {
            if (entry < 0)
                frModules->lbPages->setCurrentRow(-1);
            else
                frModules->SetSelectedIndex(entry);
        }
    } catch (...) {
        // The lock is a counter that must come down on an exception too, or the list would no
        // longer lead the grid.
        --m_selectionLock;
        throw;
    }
    --m_selectionLock;
    pbCells->update();
}

void TfrmInfoWindowSettingsCard::AddModulePage(TInfoWindowModule *module)
{
    // The kind of the module decides the class of its settings frame. InsertModulePage notes the
    // frame as waiting for its module, and the panes are then measured again, since the new frame
    // may be the widest.
    IInfoModuleTypeGUI *gui = GetInfoModuleTypeGUIRegistry().GetModuleGUI(module->TypeName());
    TfrInfoWindowModuleSettings *frame = gui->GetSettingsFrameClass()(this);
    frame->setObjectName(QString());
    InsertModulePage(frame, module);
    FitModulePanes();
}

void TfrmInfoWindowSettingsCard::FitModulePanes()
{
    QSize list, frame, leastFrame;
    frModules->GetSizes(list, frame);
    // The largest hints of all the frames count, not those of the frame shown.
    for (int i = 0; i < frModules->PageCount(); ++i)
    {
        frame = frame.expandedTo(frModules->Page(i)->sizeHint());
        leastFrame = leastFrame.expandedTo(frModules->Page(i)->minimumSizeHint());
    }
    // Whichever module is shown, the settings area keeps its size: the cells beside it stay put.
    // A frame taller than the card scrolls up and down beside its scroll bar, not sideways.
    const int bar = scModuleFrame->verticalScrollBar()->sizeHint().width();
    // The bar's width is always included, so its appearance does not cut off the right edge of a
    // frame.
    const int settings = frame.width() + bar, leastSettings = leastFrame.width() + bar;
    // The list shows its captions whole where the card has room for that, before the settings
    // take more than the least their widest module needs; else it gives way down to a readable
    // width, shortening them (their tooltips tell them whole). An empty list keeps that width
    // for the modules to come, and the tool bar above both shows all its buttons.
    const int readable = ScaleToScreenDPI(160);
    const int wantedList = std::max(list.width(), readable);
    const int handle = splModules->handleWidth();
    const int tools = tbModules->sizeHint().width();
    // The two totals bound the modules' pane. With a readable width of 160, a list hint of 210, a
    // handle of 4, settings of 317 with a least of 237, and a tool bar of 120, the least is 160 +
    // 4 + 237 = 401 and the wanted 210 + 4 + 317 = 531.
    const int leastModules = std::max(readable + handle + leastSettings, tools);
    const int wantedModules = std::max(wantedList + handle + settings, tools);
    frModules->pnlPages->setMinimumWidth(readable);
    scModuleFrame->setMinimumWidth(leastSettings);
    // Before the first show the widths are not the final ones; showEvent calls this method again
    // then.
    if (!isVisible())
        return;
    // The window grows to hold the list whole, the settings and the cells, within the main
    // window's area and not past its edges; taller too, so that the settings need no scrolling.
    const int cells = pnlWindow->minimumSizeHint().width();
    const QSize grow(wantedModules + pnlWork->handleWidth() + cells - pnlWork->width(),
                     frame.height() - scModuleFrame->viewport()->height());
    if (grow.width() > 0 || grow.height() > 0) {
        // A negative difference means there is room to spare and counts as zero: -40 by 30 grows
        // the card by 0 by 30. The card is never made smaller here.
        const QSize more = grow.expandedTo(QSize(0, 0));
        // Inside the main window it is the frame around the card that must grow. A maximized one
        // already has all the room and is left alone.
        if (QMdiSubWindow *sub = SubWindow(); sub && !sub->isMaximized()) {
            QSize target = sub->size() + more;
            if (QMdiArea *area = sub->mdiArea()) {
                const QSize room = area->viewport()->size();
                sub->resize(target.boundedTo(room));
                // Growing may push the frame past the right or lower edge, so it is moved back in.
                // The inner max keeps the clamp's upper bound from falling below 0 when the frame
                // stays larger than the area.
                sub->move(std::clamp(sub->x(), 0, std::max(0, room.width() - sub->width())),
                          std::clamp(sub->y(), 0, std::max(0, room.height() - sub->height())));
            } else
                sub->resize(target);
        } else if (!sub)
            resize(size() + more);
        // Lays the card out at once, so that the widths read below are those after growing.
        if (layout())
            layout()->activate();
    }
    // The modules' pane what the list and settings want, the cells the rest; within the pane the
    // list its captions' width first, the settings the rest (never below what their widest
    // module needs), and where the card is too narrow for all three, the settings scroll.
    const int room = pnlWork->width() - pnlWork->handleWidth() - cells;
    // The lower bound is cut to the room, since a clamp needs its bounds in order. With the totals
    // of 401 and 531 above, a room of 480 gives 480, a room of 420 gives 420, and a room of 300
    // gives 300.
    const int modules = std::clamp(wantedModules, std::min(leastModules, room), room);
    // Continuing those numbers: a pane of 480 shows the list at 210 and leaves 266 for the
    // settings; a pane of 420 keeps the settings at their least, 237, and the list gets 179; a
    // pane of 300 holds the list at 160 and leaves 136.
    const int shownList = std::min(wantedList, std::max(readable, modules - handle - leastSettings));
    const int shown = std::max(ScaleToScreenDPI(120), modules - handle - shownList);
    // Replaces the minimum set earlier: in a narrow card the settings may have to go below their
    // least width, and the old minimum would not let the splitter do so.
    scModuleFrame->setMinimumWidth(shown);
    pnlWork->setSizes({modules, pnlWork->width() - pnlWork->handleWidth() - modules});
    splModules->setSizes({modules - handle - shown, shown});
}

void TfrmInfoWindowSettingsCard::showEvent(QShowEvent *event)
{
    TfrmGenericMDIDlg::showEvent(event);
    // Placed in its frame now, the card can take the room its panes need.
    if (!m_fitted) {
        // Done at the first show only, so a card hidden and shown again keeps the widths the user
        // dragged.
        m_fitted = true;
        FitModulePanes();
    }
}

int TfrmInfoWindowSettingsCard::InsertModulePage(TfrInfoWindowModuleSettings *frame, TInfoWindowModule *module)
{
    // A frame without its module is put aside until it is first shown. RenameModule brings back a
    // frame that may already have its module, and that one is not set up again.
    if (frame->Module() != module)
        m_pendingModules.insert(frame, module);
    // Entered before the page is inserted, so a page change raised by the insertion already finds
    // the module.
    m_frameModules.insert(frame, module);
    const QString text = GetInfoModuleTypeGUIRegistry().ModuleDisplayText(module);
    const QCollator &collator = RussianCollator(Qt::CaseInsensitive);
    int index = 0;
    // Keeps the list sorted by display text, case ignored; equal texts go after those present.
    // Inserting "Beta" into "Alpha", "beta", "Gamma" gives index 2. The search relies on the list
    // being in order already.
    while (index < frModules->PageCount() && collator.compare(frModules->lbPages->item(index)->text(), text) <= 0)
        ++index;
    frModules->InsertPage(index, text, frame);
    return index;
}

void TfrmInfoWindowSettingsCard::ShowModuleEntry(int index)
{
    frModules->SetSelectedIndex(index);
    frModules->lbPages->scrollToItem(frModules->lbPages->item(index));
}

void TfrmInfoWindowSettingsCard::ModulePageChanged()
{
    QWidget *frame = frModules->Page(frModules->SelectedIndex());
    // The frame gets its module on its first showing. It is taken off the waiting map before
    // SetModule runs, so this happens once. The cast holds because InsertModulePage is what fills
    // the map.
    if (frame && m_pendingModules.contains(frame)) {
        static_cast<TfrInfoWindowModuleSettings *>(frame)->SetModule(m_pendingModules.take(frame));
    }
    // With the lock down the change came from the list, and the grid follows: first to the
    // module's cell on the active page, else to the first page that has it. A module on no page
    // leaves the page as it is, with no cell selected.
    if (m_selectionLock == 0) {
        const TInfoWindowModule *module = SelectedModule();
        m_selectedCell = -1;
        if (module) {
            const TInfoWindowCellsPage *page = m_settings->GetActivePage();
            m_selectedCell = page ? page->Cells->CellOfModule(module->Name) : -1;
            if (m_selectedCell < 0) {
                const int pageNo = m_settings->FirstPageOfModule(module->Name);
                if (pageNo >= 0) {
                    m_settings->ActivePageIndex = pageNo;
                    const int cell = m_settings->GetActivePage()->Cells->CellOfModule(module->Name);
                    // RefreshPages ends in PageChanged, which would select a cell by itself; the
                    // lock holds that back, and the cell found is set afterwards.
                    ++m_selectionLock;
                    RefreshPages();
                    --m_selectionLock;
                    m_selectedCell = cell;
                }
            }
        }
    }
    pbCells->update();
}

void TfrmInfoWindowSettingsCard::RefreshPages()
{
    {
        // Removing and adding tabs moves the bar's current index. Unblocked, those signals would
        // overwrite the active page in the middle of the rebuild.
        const QSignalBlocker blocker(tcCellsPages);
        while (tcCellsPages->count() > 0)
            tcCellsPages->removeTab(0);
        for (int i = 0; i < m_settings->Pages->LoadedCount(); ++i)
            tcCellsPages->setTabToolTip(tcCellsPages->addTab(m_settings->Pages->Item(i)->PageName),
                                        m_settings->Pages->Item(i)->PageName);
        tcCellsPages->setCurrentIndex(m_settings->ActivePageNo());
    }
    // A tab bar not shown yet keeps the height it had without tabs.
    tcCellsPages->updateGeometry();
    // The last page cannot be deleted, as the card counts on an active page.
    aDelCellsPage->setEnabled(m_settings->Pages->LoadedCount() > 1);
    PageChanged();
}

void TfrmInfoWindowSettingsCard::PageChanged()
{
    // The link is still the same object although another page is behind it, so the editors must be
    // told to read its values again.
    m_pageLink->NotifyAttrsChanged(QString());
    const TInfoWindowModule *module = SelectedModule();
    const TInfoWindowCellsPage *page = m_settings->GetActivePage();
    // The selected module stays selected if it has a cell on this page; otherwise cell and list
    // selection are both cleared.
    if (m_selectionLock == 0)
        SelectCell(module && page ? page->Cells->CellOfModule(module->Name) : -1);
    const int no = m_settings->ActivePageNo();
    aMoveLeftCellsPage->setEnabled(no > 0);
    aMoveRightCellsPage->setEnabled(no < m_settings->Pages->LoadedCount() - 1);
    pbCells->update();
}

void TfrmInfoWindowSettingsCard::AddCellsPage()
{
    // Page names are compared without regard to case.
    const auto taken = [this](const QString &name) {
        for (int i = 0; i < m_settings->Pages->LoadedCount(); ++i)
            if (m_settings->Pages->Item(i)->PageName.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QString name;
    // Takes the first free number: with the pages 1 and 3 present, the new one becomes 2.
    for (int d = 1;; ++d) {
        name = Format(KTr("Новая вкладка-%d"), {d});
        if (!taken(name))
            break;
    }
    TInfoWindowCellsPage *page = m_settings->Pages->Add();
    page->SetAttrValue(QStringLiteral("PageName"), name);
    // The new page is the last one. It is made active before the refresh, so that the name editor
    // focused below already shows its name.
    m_settings->ActivePageIndex = m_settings->Pages->LoadedCount() - 1;
    MarkModified();
    RefreshPages();
    edPageName->setFocus();
    edPageName->selectAll();
}

void TfrmInfoWindowSettingsCard::DeleteCellsPage()
{
    TInfoWindowCellsPage *page = m_settings->GetActivePage();
    // Checked here as well as by the disabled action, so one page always remains.
    if (!page || m_settings->Pages->LoadedCount() < 2)
        return;
    if (!AskYesNo(Format(KTr("Вы действительно хотите удалить вкладку \"%s\"?"), {page->PageName})))
        return;
    m_settings->Pages->Delete(m_settings->ActivePageNo());
    // Asked again after the deletion, because the stored index may now point past the last page.
    m_settings->ActivePageIndex = m_settings->ActivePageNo();
    MarkModified();
    RefreshPages();
}

void TfrmInfoWindowSettingsCard::MoveCellsPage(int step)
{
    const int from = m_settings->ActivePageNo(), to = from + step;
    // The first page cannot go left nor the last one right.
    if (from < 0 || to < 0 || to >= m_settings->Pages->LoadedCount())
        return;
    m_settings->Pages->Move(from, to);
    // The moved page stays the active one at its new place.
    m_settings->ActivePageIndex = to;
    MarkModified();
    RefreshPages();
}

void TfrmInfoWindowSettingsCard::DimTextChanged(TDBEditorNumeric *editor)
{
    bool ok = false;
    const int value = editor->text().trimmed().toInt(&ok);
    TInfoWindowCellsPage *page = m_settings->GetActivePage();
    // Text that is empty, zero or no number while being typed leaves the page as it was. Typing
    // "12" sets 1 first and then 12, and the grid is redrawn for both.
    if (ok && value > 0 && page) {
        page->SetAttrValue(editor == edXDim ? QStringLiteral("XDim") : QStringLiteral("YDim"), value);
        MarkModified();
    }
    pbCells->update();
}

void TfrmInfoWindowSettingsCard::AddModule()
{
    // A cancelled dialog leaves by exception, so the card is not marked and no entry is added.
    TInfoWindowModule *module = NewModule(m_settings.get(), this);
    MarkModified();
    AddModulePage(module);
    SelectModule(module->Name);
    pbCells->update();
}

void TfrmInfoWindowSettingsCard::CopyModule()
{
    const TInfoWindowModule *source = SelectedModule();
    if (!source)
        return;
    // The copy joins the settings before the dialog opens, because EditModule works on a module
    // that is already there; the handler below takes it out again on a cancel or an error.
    TInfoWindowModuleSettings *item = m_settings->Modules->Add();
    TInfoWindowModule *copy = nullptr;
    try {
        item->SetAttrValue(QStringLiteral("ModuleType"), source->TypeName());
        copy = item->GetModule();
        copy->Assign(*source);
        // Assign brought the source's name along. It must be replaced before the dialog, whose OK
        // renames the module's old name on every page: under the source's name, the cells of the
        // source would go over to the copy.
        copy->SetAttrValue(QStringLiteral("Name"), m_settings->Modules->FreeModuleName(source->Name, false, copy));
        EditModule(copy, m_settings.get(), this);
    } catch (...) {
        m_settings->Modules->Delete(m_settings->Modules->IndexOf(item));
        throw;
    }
    MarkModified();
    AddModulePage(copy);
    SelectModule(copy->Name);
    pbCells->update();
}

void TfrmInfoWindowSettingsCard::RenameModule()
{
    TInfoWindowModule *module = SelectedModule();
    if (!module)
        return;
    // Cancelling leaves by exception before anything here is changed.
    EditModule(module, m_settings.get(), this);
    MarkModified();
    const int index = frModules->SelectedIndex();
    // The frame is kept and put back under the new name, for the list is sorted by display text
    // and the entry may belong elsewhere now.
    auto *frame = static_cast<TfrInfoWindowModuleSettings *>(frModules->Page(index));
    {
        // Taking the entry out moves the list's current row; unblocked, that would select another
        // module, and with it another cell or page, for a moment.
        const QSignalBlocker blocker(frModules->lbPages);
        frModules->DeletePage(index);
    }
    ShowModuleEntry(InsertModulePage(frame, module));
    pbCells->update();
}

void TfrmInfoWindowSettingsCard::DeleteModule()
{
    TInfoWindowModule *module = SelectedModule();
    if (!module)
        return;
    if (!AskYesNo(Format(KTr("Вы действительно хотите удалить модуль \"%s\"?"),
                         {GetInfoModuleTypeGUIRegistry().ModuleDisplayText(module)})))
        return;
    // The place is kept to select a neighbour afterwards, and the frame because DeletePage only
    // takes it out of the pages.
    const int index = frModules->SelectedIndex();
    QWidget *frame = frModules->Page(index);
    {
        const QSignalBlocker blocker(frModules->lbPages);
        frModules->DeletePage(index);
    }
    // The frame leaves both maps before it is deleted, so that neither keeps a dead pointer, and
    // it goes before the module it edits.
    m_frameModules.remove(frame);
    m_pendingModules.remove(frame);
    delete frame;
    // Every page lets go of the module, not the active page alone, so that no
    // later module of the same name takes its cells.
    const QString name = module->Name;
    m_settings->RemoveModuleFromPages(name);
    // The item is found by the name copied beforehand, since the module object goes with it and
    // must not be used after this line.
    m_settings->Modules->Delete(m_settings->Modules->IndexOf(m_settings->Modules->FindSettings(name)));
    MarkModified();
    m_selectedCell = -1;
    // The entry that moved up into the place is selected: after deleting index 1 that is index 1
    // again, after deleting the last of four it is index 2.
    if (frModules->PageCount() > 0)
        ShowModuleEntry(std::clamp(index, 0, frModules->PageCount() - 1));
    else
        frModules->lbPages->setCurrentRow(-1);
    pbCells->update();
}

bool TfrmInfoWindowSettingsCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == frModules->lbPages && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is dropped, so Ins and Del on the numeric pad work too; with any other
        // modifier held they are left to the list.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        QAction *action = nullptr;
        if (key->key() == Qt::Key_Insert && mods == Qt::NoModifier)
            action = aAddModule;
        else if (key->key() == Qt::Key_Delete && mods == Qt::NoModifier)
            action = aDelModule;
        else if (key->key() == Qt::Key_F4 && mods == Qt::NoModifier)
            action = aRenModule;
        else if (key->key() == Qt::Key_D && mods == Qt::ControlModifier)
            action = aCopyModule;
        if (action) {
            // A disabled action ignores the trigger, so the keys that need a module do nothing
            // without one. The key is taken from the list either way.
            action->trigger();
            return true;
        }
    }
    if (watched == frModules->lbPages->viewport()) {
        static QPoint pressed;
        // The press is only noted and goes on to the list, which selects the row; the drag that
        // may follow takes the module selected by it.
        if (event->type() == QEvent::MouseButtonPress)
            pressed = static_cast<QMouseEvent *>(event)->position().toPoint();
        else if (event->type() == QEvent::MouseMove && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton)
                 && (static_cast<QMouseEvent *>(event)->position().toPoint() - pressed).manhattanLength()
                        >= QApplication::startDragDistance()) {
            RunGuarded(nullptr, [this] { StartListDrag(); });
            // The move that starts a drag is kept from the list, which would otherwise handle it
            // as a selection by mouse.
            return true;
        }
    }
    return TfrmGenericMDIDlg::eventFilter(watched, event);
}

void TfrmInfoWindowSettingsCard::StartListDrag()
{
    const TInfoWindowModule *module = SelectedModule();
    if (!module)
        return;
    auto *drag = new QDrag(frModules->lbPages);
    drag->setMimeData(ModuleDragData(module));
    drag->exec(Qt::MoveAction);
}

QString TfrmInfoWindowSettingsCard::DragMimeType()
{
    return QStringLiteral("application/x-velmora-info-window-card-module");
}

QMimeData *TfrmInfoWindowSettingsCard::ModuleDragData(const TInfoWindowModule *module) const
{
    // The payload is the card's address, a line break and the module's name, in UTF-8; DropModule
    // takes it apart again. The caller hands the object to a QDrag, which then owns it.
    auto *data = new QMimeData;
    // The card's own address: only its own drags are accepted.
    data->setData(DragMimeType(), (PointerToHex(this) + QLatin1Char('\n') + module->Name).toUtf8());
    return data;
}

TInfoWindowModule *TfrmInfoWindowSettingsCard::DropModule(const QMimeData *data, int cellIndex) const
{
    // Gives the module a drop would put into the cell, or null if the drop is to be refused:
    // foreign data, no cell, no page, or a module that is there already. It changes nothing, so
    // the drag events can ask freely.
    const TInfoWindowCellsPage *page = m_settings->GetActivePage();
    if (!data || !data->hasFormat(DragMimeType()) || cellIndex < 0 || !page)
        return nullptr;
    const QString text = QString::fromUtf8(data->data(DragMimeType()));
    // The first line break ends the address; all that follows is the name.
    const qsizetype cut = text.indexOf(QLatin1Char('\n'));
    if (cut <= 0 || text.left(cut) != PointerToHex(this))
        return nullptr;
    // Looked up by name at each call, so a name that no longer has a module refuses the drop.
    TInfoWindowModule *module = m_settings->Modules->FindModule(text.mid(cut + 1));
    if (!module || page->Cells->ModuleNameAt(cellIndex) == module->Name)
        return nullptr;
    return module;
}

void TfrmInfoWindowSettingsCard::DropOnCell(const QMimeData *data, int cellIndex)
{
    TInfoWindowModule *module = DropModule(data, cellIndex);
    if (!module)
        return;
    TInfoWindowCellsPage *page = m_settings->GetActivePage();
    // Taken out of its old cell on this page first, so that the module moves instead of showing
    // twice. Its cells on other pages stay.
    page->Cells->RemoveModule(module);
    page->Cells->PlaceModule(module, cellIndex);
    MarkModified();
    // The selection follows the module to its new cell, and the list with it.
    SelectCell(cellIndex);
}

namespace {
// The constant exists for its initializer, which registers the card under its id as the program
// starts, together with the settings class that keeps its size and position.
const bool UVLInfoWindowSettingsCardRegistered = [] {
    TRegInfo info;
    info.Id = QStringLiteral("InfoWindowSettingsCard");
    info.FormClass = FormClassOf<TfrmInfoWindowSettingsCard>();
    info.Register();
    AssociateFormSettings<TfrmInfoWindowSettingsCard, TUniqueFormSizePosSettings>();
    return true;
}();
} // namespace

#include "moc_UVLInfoWindowSettingsCard.cpp"
