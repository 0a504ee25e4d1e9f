/*
 * Shows one settings page at a time, chosen from a caption list. The rows of lbPages and the
 * entries of m_frames run in parallel, so one index serves both, and inserting or deleting a page
 * changes both while the list's signals are blocked. A row change by the user, a call to
 * SetSelectedIndex and a deletion all end in ShowSelectedPage, which alone switches frames and
 * reports the switch.
 */
#include "UKMultiPageSettings.h"

#include "UKApplication.h"
#include "UKGUIUtils.h"
#include "UKShortenedText.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

TfrMultiPageSettings::TfrMultiPageSettings(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("frMultiPageSettings"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    pnlPages = new QFrame(this);
    pnlPages->setObjectName(QStringLiteral("pnlPages"));
    auto *pagesLayout = new QVBoxLayout(pnlPages);
    pagesLayout->setContentsMargins(0, 0, 0, 0);
    lbPages = new QListWidget(pnlPages);
    lbPages->setObjectName(QStringLiteral("lbPages"));
    // A list narrower than a caption shortens it and tells it whole as its tooltip.
    TShortenedListDelegate::Install(lbPages);
    pagesLayout->addWidget(lbPages);
    pnlFrame = new QFrame(this);
    pnlFrame->setObjectName(QStringLiteral("pnlFrame"));
    auto *frameLayout = new QVBoxLayout(pnlFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pnlPages);
    layout->addWidget(pnlFrame, 1);
    connect(lbPages, &QListWidget::currentRowChanged, this, [this](int) { RunGuarded(nullptr, [this] { ShowSelectedPage(); }); });
}

int TfrMultiPageSettings::PageCount() const
{
    return int(m_frames.size());
}

QWidget *TfrMultiPageSettings::Page(int index) const
{
    return index >= 0 && index < m_frames.size() ? m_frames.at(index) : nullptr;
}

int TfrMultiPageSettings::SelectedIndex() const
{
    return lbPages->currentRow();
}

void TfrMultiPageSettings::SetSelectedIndex(int index)
{
    lbPages->setCurrentRow(index);
    // Does nothing if the row change has already shown the page; needed when the row was current
    // before, as the list then sends no signal.
    ShowSelectedPage();
}

void TfrMultiPageSettings::InsertPage(int index, const QString &caption, QWidget *frame)
{
    // Taken before the layout can resize the frame. Each dimension grows separately: 300x200 and
    // 250x400 give 300x400. Deleting a page doesn't shrink it.
    m_largest = m_largest.expandedTo(frame->sizeHint().expandedTo(frame->size()));
    frame->hide();
    frame->setParent(pnlFrame);
    pnlFrame->layout()->addWidget(frame);
    const QSignalBlocker block(lbPages);
    lbPages->insertItem(index, caption);
    m_frames.insert(index, frame);
    if (index == lbPages->currentRow())
        ShowSelectedPage();
}

void TfrMultiPageSettings::DeletePage(int index)
{
    // The index must be valid. The frame is hidden and forgotten, not destroyed: pnlFrame stays
    // its parent.
    QWidget *frame = m_frames.takeAt(index);
    frame->hide();
    {
        const QSignalBlocker block(lbPages);
        delete lbPages->takeItem(index);
    }
    ShowSelectedPage();
}

void TfrMultiPageSettings::ShowSelectedPage()
{
    const int selected = lbPages->currentRow();
    for (int i = 0; i < m_frames.size(); ++i)
        if (i != selected)
            m_frames[i]->hide();
    // isVisibleTo looks at the frame's own hidden state, so it works before the dialog is on
    // screen, and OnPageChanged runs only on a real switch.
    if (selected >= 0 && selected < m_frames.size() && !m_frames[selected]->isVisibleTo(pnlFrame)) {
        m_frames[selected]->show();
        if (OnPageChanged)
            OnPageChanged(this);
    }
}

void TfrMultiPageSettings::GetSizes(QSize &listSize, QSize &frameSize) const
{
    const int gap = ScaleToScreenDPI(8);
    int widest = 0;
    const QFontMetrics fm(lbPages->font());
    for (int i = 0; i < lbPages->count(); ++i)
        widest = std::max(widest, fm.horizontalAdvance(lbPages->item(i)->text()));
    const int rowHeight = lbPages->count() > 0 ? lbPages->sizeHintForRow(0) : fm.height();
    // With a gap of 8, three rows of 20 and a frame of 1, the height is 8 + 60 + 2 = 70.
    listSize = QSize(gap + widest + 2 * lbPages->frameWidth(),
                     gap + int(lbPages->count()) * rowHeight + 2 * lbPages->frameWidth());
    frameSize = m_largest;
}

#include "moc_UKMultiPageSettings.cpp"
