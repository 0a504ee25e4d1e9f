/*
 * Lets the user pick a classifier group from a tree that opens under a lookup editor. The
 * constructor loads the groups into a TfrTreeLoader, and each showing ties m_link to the editor's
 * data source and selects the chosen value. From then on the selection follows record changes and
 * typed values through SelectValue, while Enter and a click on a label end in PickNode, which
 * stores the value and closes the list. Keyboard and wheel events are passed on to the tree by
 * hand, because the tree does not take the focus.
 */
#include "UKTreeDropDown.h"

#include "UKApplication.h"
#include "UKKernelImages.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

const int DropDownHeight = 180;

} // namespace

// While the list is open, a move in the lookup dataset selects that record's group.
class TTreeDropDown::TGroupDataLink : public TDataLink
{
public:
    explicit TGroupDataLink(TTreeDropDown *popup)
        : m_popup(popup)
    {
    }
    void RecordChanged(TField *) override
    {
        TCoatedDataSet *ds = DataSet();
        // Changes also arrive while the list is closed or the dataset has no current record; there
        // is then nothing to select.
        if (!m_popup->IsShown() || !ds || !ds->Active() || !ds->ActiveObject())
            return;
        RunGuarded(nullptr, [&] { m_popup->SelectValue(ds->ActiveObject()->GetAttrValue(QStringLiteral("Id"))); });
    }

private:
    TTreeDropDown *m_popup;
};

TTreeDropDown::TTreeDropDown(QWidget *ownerCard, const TClass *groupClass)
    : TDropDownPopup(ownerCard)
    , m_link(std::make_unique<TGroupDataLink>(this))
{
    setObjectName(QStringLiteral("TreeDropDown"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    frGroup = new TfrTreeLoader(this);
    frGroup->setObjectName(QStringLiteral("frGroup"));
    layout->addWidget(frGroup);
    QTreeView *tree = frGroup->tvTree;
    tree->setFrameShape(QFrame::NoFrame);
    tree->setFocusPolicy(Qt::NoFocus);
    // Without tracking, mouse moves arrive only while a button is down, and the cursor in
    // eventFilter would not follow the labels.
    tree->setMouseTracking(true);
    // TfrTreeLoader turns dragging, dropping and a context menu on for its tree; a list to choose
    // from has to switch them off again.
    tree->setDragEnabled(false);
    tree->setAcceptDrops(false);
    tree->setDragDropMode(QAbstractItemView::NoDragDrop);
    tree->setContextMenuPolicy(Qt::NoContextMenu);
    // Mouse events of an item view go to its viewport, so the filter sits there and not on the
    // tree.
    tree->viewport()->installEventFilter(this);
    frGroup->NodeIcon = ImageListIcon(GetKernelImages().siFolder);
    resize(width(), DropDownHeight);

    m_classifier = TClassifier::Create(groupClass, nullptr);
    m_classifier->Children()->Reload();
    // The classifier serves as the root without a node of its own, so its groups form the top
    // level. Their collection has to be loaded before, as LoadTree reads it.
    frGroup->LoadTree(m_classifier.get(), false);
}

// The link goes first, so no record change reaches a tree that is being taken down. The tree is
// then emptied because frGroup, a child widget, outlives m_classifier, and its nodes hold plain
// pointers to the classifier's objects.
TTreeDropDown::~TTreeDropDown()
{
    m_link.reset();
    frGroup->LoadTree(nullptr, false);
}

void TTreeDropDown::SelectValue(const TVariant &value)
{
    // SelectNode opens the branches above the node but closes none, so everything is collapsed
    // first.
    frGroup->tvTree->collapseAll();
    // Typed text that names no group: no node is current, so Enter takes none.
    if (value.IsEmpty()) {
        frGroup->tvTree->setCurrentIndex(QModelIndex());
        frGroup->tvTree->clearSelection();
        return;
    }
    // Null stands for the folder of all groups. PickNode turns that folder back into Null, so a
    // value chosen there selects the same node at the next showing.
    const TId id = value.IsNull() ? TClassifierFolder::AllFolderId : value.AsInt64();
    frGroup->SelectNode(frGroup->FindNodeById(id));
    frGroup->tvTree->scrollTo(frGroup->tvTree->currentIndex());
}

void TTreeDropDown::DoShowDropDown(TDBEditorCustomLookup *editor, int triggerKey)
{
    TDropDownPopup::DoShowDropDown(editor, triggerKey);
    // The source is taken from the editor at each showing, so the link follows the editor that
    // opened the list.
    m_link->SetDataSource(editor->LookupParamsRef().DataSource());
    SelectValue(ChosenValue());
    resize(editor->width(), DropDownHeight);
    ShowEntriesWhole(frGroup->tvTree, 0, editor);
}

void TTreeDropDown::PickNode(const QModelIndex &node)
{
    const TObjTreeObject *obj = frGroup->Model()->ObjectOf(node);
    if (!obj)
        return;
    const TId id = obj->Id();
    // The two folders are no groups that a card could refer to, so their ids are not stored and
    // Null is chosen instead.
    const bool folder = id == TClassifierFolder::AllFolderId || id == TClassifierFolder::UnclassifiedFolderId;
    SetChosenValue(folder ? TVariant::Null() : TVariant(id));
    CloseDropDown(true);
}

// indexAt answers for the whole row. The result is narrowed to the icon and text, so that a press
// beside them, or on the branch arrow, is left to the tree.
QModelIndex TTreeDropDown::LabelAt(const QPoint &viewportPos) const
{
    QTreeView *tree = frGroup->tvTree;
    const QModelIndex node = tree->indexAt(viewportPos);
    if (!node.isValid())
        return QModelIndex();
    const QRect item = tree->visualRect(node);
    // No icon takes no room; otherwise the tree's icon width counts, or 16 where none is set.
    const int icon = frGroup->NodeIcon.isNull() ? 0 : tree->iconSize().width() > 0 ? tree->iconSize().width() : 16;
    const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
    const int text = tree->fontMetrics().horizontalAdvance(node.data(Qt::DisplayRole).toString());
    // The style's margin counts twice around the icon and twice around the text. An icon of 16, a
    // margin of 3 and a text of 50 give a label 78 wide, starting at the item's left edge.
    const QRect label(item.left(), item.top(), icon + 4 * margin + text, item.height());
    return label.contains(viewportPos) ? node : QModelIndex();
}

void TTreeDropDown::DoProcessLookupMsg(QKeyEvent *event, bool &handled)
{
    // The base class has the first say; a key it has handled must not move in the tree as well.
    TDropDownPopup::DoProcessLookupMsg(event, handled);
    if (handled)
        return;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        handled = true;
        // Without a current node, as after typed text that names no group, Enter picks nothing and
        // CloseAndPostShown ends the showing.
        if (frGroup->tvTree->currentIndex().isValid())
            PickNode(frGroup->tvTree->currentIndex());
        else
            CloseAndPostShown();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // The tree gets a copy, so whether it accepts the key leaves the editor's own event
        // untouched.
        QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
        QApplication::sendEvent(frGroup->tvTree, &copy);
        handled = true;
        break;
    }
    default:
        break;
    }
}

void TTreeDropDown::DoWheel(QWheelEvent *event)
{
    QApplication::sendEvent(frGroup->tvTree->viewport(), event);
}

bool TTreeDropDown::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == frGroup->tvTree->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            frGroup->tvTree->viewport()->setCursor(LabelAt(mouse->position().toPoint()).isValid() ? Qt::PointingHandCursor
                                                                                                 : Qt::ArrowCursor);
        } else if (event->type() == QEvent::MouseButtonPress) {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QModelIndex node = LabelAt(mouse->position().toPoint());
            if (mouse->button() == Qt::LeftButton && node.isValid()) {
                RunGuarded(nullptr, [&] { PickNode(node); });
                // The press ends here because PickNode has closed the list. Other presses go on to
                // the tree, which opens and closes its branches with them.
                return true;
            }
        }
    }
    return TDropDownPopup::eventFilter(watched, event);
}

#include "moc_UKTreeDropDown.cpp"
