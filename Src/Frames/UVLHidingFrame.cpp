/*
 * Keeps a side panel at a fixed width that is the toggle button plus the open panel, or the toggle
 * button alone when folded. m_restoreSize holds the open width even while the panel is folded, and
 * the methods that change it or m_collapsed finish through UpdateWidth, which alone sets the
 * frame's width. An event filter on the panel widens the frame when its contents ask for more
 * room.
 */
#include "UVLHidingFrame.h"

#include "UKApplication.h"
#include "UVLMoneyTypeTotalsGridFrame.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const int ToggleWidth = 8;
}

TfrHiding::TfrHiding(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("frHiding"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    nsHide = new QToolButton(this);
    nsHide->setObjectName(QStringLiteral("nsHide"));
    nsHide->setArrowType(Qt::RightArrow);
    nsHide->setAutoRaise(true);
    nsHide->setFixedWidth(ToggleWidth);
    nsHide->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    pnlHide = new QFrame(this);
    pnlHide->setObjectName(QStringLiteral("pnlHide"));
    auto *panel = new QVBoxLayout(pnlHide);
    panel->setContentsMargins(2, 0, 0, 0);
    panel->setSpacing(2);
    // Keeps the contents at the top; AddTotalsGrid counts on this stretch being the last item.
    panel->addStretch(1);
    layout->addWidget(nsHide);
    layout->addWidget(pnlHide, 1);
    connect(nsHide, &QToolButton::clicked, this, Guarded([this] { nsHideToggle(); }));
    // A grid that widens to its figures asks its panel for room through the layout.
    pnlHide->installEventFilter(this);
    UpdateWidth();
}

bool TfrHiding::eventFilter(QObject *watched, QEvent *event)
{
    // Requests that arrive while folded are passed over; SetCollapsed catches up on unfolding.
    if (watched == pnlHide && event->type() == QEvent::LayoutRequest && !m_collapsed)
        GrowToLeastWidth();
    return QFrame::eventFilter(watched, event);
}

// Only ever widens, so the layout requests that its own resize may cause come to rest: once
// m_restoreSize reaches the least width nothing changes.
void TfrHiding::GrowToLeastWidth()
{
    // What the panel's contents cannot do without, never less than the width it has.
    const int least = pnlHide->minimumSizeHint().width();
    if (least > m_restoreSize)
    {
        m_restoreSize = least;
        UpdateWidth();
    }
}

void TfrHiding::nsHideToggle()
{
    SetCollapsed(!m_collapsed);
}

void TfrHiding::SetCollapsed(bool value)
{
    if (value == m_collapsed)
        return;
    // Read before UpdateWidth shrinks the frame, so that unfolding brings back the width the panel
    // really had.
    if (value)
        m_restoreSize = qMax(pnlHide->width(), 1);
    m_collapsed = value;
    pnlHide->setVisible(!value);
    nsHide->setArrowType(value ? Qt::LeftArrow : Qt::RightArrow);
    UpdateWidth();
    if (!value)
        GrowToLeastWidth();
}

void TfrHiding::FitContents()
{
    // A grid within the panel keeps the size it measured before its texts were set, until
    // its layout is activated anew, as only a shown window's layout is on its own.
    QLayout *layout = pnlHide->layout();
    layout->invalidate();
    layout->activate();
    m_restoreSize = std::max(m_restoreSize, pnlHide->sizeHint().width());
    UpdateWidth();
}

// Can narrow the panel as well, unlike FitContents: asked for 150 with contents that need 160, it
// sets 160 and the frame becomes 168 wide.
void TfrHiding::SetOpenWidth(int width)
{
    width = std::max(width, pnlHide->minimumSizeHint().width());
    if (width == m_restoreSize)
        return;
    m_restoreSize = width;
    UpdateWidth();
}

void TfrHiding::UpdateWidth()
{
    // With the default width this is 8 + 185 = 193 open and 8 folded.
    setFixedWidth(ToggleWidth + (m_collapsed ? 0 : m_restoreSize));
}

QGridLayout *TfrHiding::AddGridLayout()
{
    auto *grid = new QGridLayout;
    static_cast<QVBoxLayout *>(pnlHide->layout())->addLayout(grid, 1);
    return grid;
}

TfrMoneyTypeTotalsGrid *TfrHiding::AddTotalsGrid(const QString &name, const QString &caption)
{
    auto *layout = static_cast<QVBoxLayout *>(pnlHide->layout());
    auto *label = new QLabel(caption, pnlHide);
    // Swaps the two-character prefix of the grid's name: "frTotals" gives "lblTotals".
    label->setObjectName(QStringLiteral("lbl") + name.mid(2));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    auto *grid = new TfrMoneyTypeTotalsGrid(pnlHide);
    grid->setObjectName(name);
    // Holds only while the stretch is last, so add totals grids before calling AddGridLayout,
    // which appends after it.
    const int at = layout->count() - 1; // before the stretch
    layout->insertWidget(at, label);
    layout->insertWidget(at + 1, grid);
    return grid;
}

// The center widget must have a QVBoxLayout, as the cast is unchecked, and the grid must already
// be in it.
QFrame *TfrHiding::NewGridArea(QWidget *center, QWidget *grid)
{
    auto *gridArea = new QFrame(center);
    gridArea->setObjectName(QStringLiteral("pnlGridArea"));
    auto *area = new QHBoxLayout(gridArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    auto *layout = static_cast<QVBoxLayout *>(center->layout());
    // Taken before the grid is removed, so the new row lands in the same place.
    const int at = layout->indexOf(grid);
    layout->removeWidget(grid);
    grid->setParent(gridArea);
    area->addWidget(grid, 1);
    layout->insertWidget(at, gridArea, 1);
    return gridArea;
}

#include "moc_UVLHidingFrame.cpp"
