/*
 * Shows the text of a key by looking it up in a second dataset, and turns typing, arrow keys or a
 * pick from a drop-down list back into a key. Typed text goes through FilterText, which completes
 * it, refuses it or marks it as naming no entry; DoBeforePost stops a marked text from being
 * written. DropDown hands the editor to a popup, which moves its panel into a frameless window and
 * leaves the keyboard with the editor, whose keyPressEvent passes keys on. The popup returns a
 * choice through CloseDropDown, which clears its own state before AcceptValue posts.
 */
#include "UDBEditorLookup.h"

#include "UKApplication.h"
#include "UKBalloonHint.h"
#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The drop-down window's frame on each side.
const int FormFrame = 1;

// Compares keys as text, so a number 5 matches a string "5". Null matches nothing, not even
// another Null; the callers treat the Null entry apart from the rows.
bool SameKey(const TVariant &a, const TVariant &b)
{
    return !a.IsNull() && !b.IsNull() && a.AsString() == b.AsString();
}

// What one typing step put into Before to make After.
QString InsertedText(const QString &before, const QString &after)
{
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    // The common tail may not reach into the common head, or a repeated letter would count twice:
    // "aa" made into "aaa" has head 2 and tail 0, which leaves the one inserted "a". A plain
    // deletion gives an empty result.
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head &&
           before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    return after.mid(head, after.size() - head - tail);
}

// The whole text of an entry its list cuts, in the entry's tooltip.
class UDBEditorLookupCutEntryTips : public QObject
{
public:
    // The viewport owns the filter, so it goes with the view. ShowEntriesWhole looks for it by its
    // object name to avoid installing a second one.
    explicit UDBEditorLookupCutEntryTips(QAbstractItemView *view)
        : QObject(view->viewport())
        , m_view(view)
    {
        setObjectName(QStringLiteral("CutEntryTips"));
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = m_view->indexAt(help->pos());
        const QRect cell = m_view->visualRect(index);
        if (index.isValid() && cell.width() < m_view->sizeHintForIndex(index).width())
            QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), m_view->viewport(), cell);
        else
            QToolTip::hideText();
        // Taking the event keeps the view from showing a tooltip of its own after this one.
        return true;
    }

private:
    QAbstractItemView *m_view;
};

} // namespace

// ---------------------------------------------------------------------------
// LookupRows

int LookupRows::Count(TCoatedDataSet *dataSet)
{
    // A model may load its rows in portions. Fetching until nothing is left makes rowCount cover
    // the whole dataset, which the row searches in this unit rely on. A missing or closed dataset
    // counts as empty.
    if (!dataSet || !dataSet->Active())
        return 0;
    while (dataSet->canFetchMore(QModelIndex()))
        dataSet->fetchMore(QModelIndex());
    return dataSet->rowCount();
}

TVariant LookupRows::Value(TCoatedDataSet *dataSet, int row, const TField *field)
{
    return QVariantToVariant(dataSet->data(dataSet->index(row, field->Index()), Qt::EditRole), field->DataType());
}

// ---------------------------------------------------------------------------
// TDBLookupParams

TDBLookupParams::TDBLookupParams(TDBEditorCustomLookup *editor)
    : m_editor(editor)
{
    // A scroll of the lookup dataset is not hooked: which record is current there has no bearing
    // on the text of the editor's key.
    const auto refresh = [this] { m_editor->ParamsChanged(); };
    m_link.OnActiveChanged = refresh;
    m_link.OnDataSetChanged = refresh;
    m_link.OnLayoutChanged = refresh;
    m_link.OnRecordChanged = [refresh](TField *) { refresh(); };
}

TDBLookupParams::~TDBLookupParams() = default;

void TDBLookupParams::Assign(const TDBLookupParams &source)
{
    // The names go straight into the members, past the setters that would refresh the editor while
    // the parameters are half copied. SetDataSource comes last and refreshes with the full set.
    m_editSource = source.m_editSource;
    m_keyField = source.m_keyField;
    m_lookupField = source.m_lookupField;
    SetDataSource(source.DataSource());
}

void TDBLookupParams::SetDataSource(TDataSource *source)
{
    m_link.SetDataSource(source);
    m_editor->ParamsChanged();
}

void TDBLookupParams::SetKeyField(const QString &name)
{
    m_keyField = name;
    m_editor->ParamsChanged();
}

void TDBLookupParams::SetLookupField(const QString &name)
{
    m_lookupField = name;
    m_editor->ParamsChanged();
}

// Typing, arrow keys and the list use this dataset, so an edit source can offer other rows than
// the data source. TextOfKey does not come here: it reads the data source.
TCoatedDataSet *TDBLookupParams::CompletionDataSet() const
{
    if (m_editSource && m_editSource->DataSet())
        return m_editSource->DataSet();
    return m_link.DataSet();
}

void TDropDownOptions::Assign(const TDropDownOptions &source)
{
    AutoDefineRows = source.AutoDefineRows;
    DropDownMinWidth = source.DropDownMinWidth;
    DropDownRows = source.DropDownRows;
    DropDownWidth = source.DropDownWidth;
    ShowOnTyping = source.ShowOnTyping;
}

// ---------------------------------------------------------------------------
// TDropDownForm

TDropDownForm::TDropDownForm(TDropDownPopup *popup)
    : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_popup(popup)
{
    setObjectName(QStringLiteral("DropDownForm"));
    // The window must not take the keyboard: the editor keeps the focus and feeds keys to the
    // list, and it closes the list when it loses the focus.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(FormFrame);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // The frame's line is outside the contents already: the panel keeps its full size.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

TDropDownForm::~TDropDownForm() = default;

// ---------------------------------------------------------------------------
// TDropDownPopup

TDropDownPopup::TDropDownPopup(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("DropDownPopup"));
    setFocusPolicy(Qt::NoFocus);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    hide();
}

TDropDownPopup::~TDropDownPopup()
{
    if (m_form) {
        // The editor has to drop its pointer to this popup before the popup is gone.
        if (m_editor)
            m_editor->PopupClosed();
        // The window holds this panel as its child: let go of it before the window goes.
        setParent(nullptr);
        delete m_form.data();
    }
}

// Takes the place below unless only the place above has room. With a screen of 0 to 1079 and an
// editor from 900 to 919, a window 200 high would end at 1120, past 1080, so it goes to 900 - 200
// = 700. Sideways, an editor at 1800 with a window 300 wide on a screen ending at 1919 gives 1920
// - 300 = 1620. The added ones are there because QRect's bottom and right are the last pixel
// inside.
QPoint TDropDownPopup::PlaceBelowOrAbove(const QRect &editorOnScreen, const QSize &formSize, const QRect &available)
{
    const bool fitsBelow = editorOnScreen.bottom() + 1 + formSize.height() <= available.bottom() + 1;
    const bool fitsAbove = editorOnScreen.top() - formSize.height() >= available.top();
    const int top = fitsBelow || !fitsAbove ? editorOnScreen.bottom() + 1 : editorOnScreen.top() - formSize.height();
    // A list wider than the room right of its editor moves left until its right edge is on the
    // screen, as Qt's own combo boxes do: an entry past the edge is cut where nothing tells it.
    const int left = std::max(available.left(), std::min(editorOnScreen.left(), available.right() + 1 - formSize.width()));
    return {left, top};
}

// Does nothing when a window is already open or the editor does not allow a popup. The panel is
// moved into the new window before DoShowDropDown, which fills and sizes it; m_form is set after
// that has succeeded, so a failure leaves no half-open list behind.
void TDropDownPopup::ShowDropDown(TDBEditorCustomLookup *editor, int triggerKey)
{
    if (m_form || !editor || !editor->AllowDropDownPopup())
        return;
    m_editor = editor;
    m_value = editor->ShownValue();
    m_ownParent = parentWidget();
    auto *form = new TDropDownForm(this);
    setParent(form);
    form->layout()->addWidget(this);
    try {
        DoShowDropDown(editor, triggerKey);
    } catch (const EAbort &) {
        // The panel leaves the window before the window is deleted, otherwise it would be deleted
        // along with it as its child. An abort ends here quietly, while other exceptions are
        // passed on after the same steps.
        setParent(m_ownParent);
        hide();
        delete form;
        m_editor = nullptr;
        return;
    } catch (...) {
        setParent(m_ownParent);
        hide();
        delete form;
        m_editor = nullptr;
        throw;
    }
    m_form = form;
    // The frame line is added around the panel on both sides: a panel of 200 by 100 gets a window
    // of 202 by 102.
    const QSize formSize(width() + 2 * FormFrame, height() + 2 * FormFrame);
    form->setFixedSize(formSize);
    const QRect onScreen(editor->mapToGlobal(QPoint(0, 0)), editor->size());
    QScreen *screen = editor->screen() ? editor->screen() : QGuiApplication::primaryScreen();
    form->move(PlaceBelowOrAbove(onScreen, formSize, screen->availableGeometry()));
    show();
    form->show();
    editor->PopupOpened(this);
}

void TDropDownPopup::CloseDropDown(bool accept)
{
    if (!m_form || m_closing)
        return;
    // Hiding and reparenting can set off events that ask to close again; the flag turns such
    // nested calls away.
    m_closing = true;
    // Both are copied because the members are cleared before the editor is called. AcceptValue
    // comes last: it may throw or open something, and the popup is fully closed by then.
    TDBEditorCustomLookup *editor = m_editor;
    const TVariant value = m_value;
    hide();
    // The size is carried over the change of parent because TStdLookupPopup works out its size on
    // the first opening and reuses it later.
    const QSize size = this->size();
    setParent(m_ownParent);
    resize(size);
    hide();
    // Gone from the screen now: what the choice opens (a modal dialog) must not find it over itself.
    m_form->hide();
    // Deletion waits for the event loop, since this call often comes from a mouse handler of a
    // widget that was inside the window.
    m_form->deleteLater();
    m_form = nullptr;
    m_editor = nullptr;
    m_closing = false;
    if (editor) {
        editor->PopupClosed();
        if (accept)
            editor->AcceptValue(value);
    }
}

void TDropDownPopup::CloseAndPostShown()
{
    // Kept in a local because CloseDropDown clears m_editor. What gets posted is the value the
    // editor already holds, not the popup's own.
    TDBEditorCustomLookup *editor = m_editor;
    CloseDropDown(false);
    if (editor)
        editor->PostValue();
}

// Widens the panel for the longest entry the view measures, up to the screen's width, and does not
// narrow it. An entry of 300 with a view frame of 1 and a scroll bar of 16 needs 300 + 2 + 16 =
// 318, so a panel of 200 grows to 318. Entries still cut at the screen's limit get a tooltip.
void TDropDownPopup::ShowEntriesWhole(QAbstractItemView *view, int column, TDBEditorCustomLookup *editor)
{
    if (!view->viewport()->findChild<QObject *>(QStringLiteral("CutEntryTips"), Qt::FindDirectChildrenOnly))
        new UDBEditorLookupCutEntryTips(view);
    int beside = 2 * view->frameWidth();
    // Room for the scroll bar is counted unless the view has switched it off, as the standard grid
    // does.
    if (view->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
        beside += view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
    const QScreen *screen = editor && editor->screen() ? editor->screen() : QGuiApplication::primaryScreen();
    const int most = screen ? screen->availableGeometry().width() - 2 * FormFrame : width();
    const int need = std::min(view->sizeHintForColumn(column) + beside, most);
    if (need > width())
        resize(need, height());
}

// Runs before the window is shown. A handler may throw EAbort to call the opening off without a
// message.
void TDropDownPopup::DoShowDropDown(TDBEditorCustomLookup *editor, int triggerKey)
{
    if (OnShowDropDown)
        OnShowDropDown(this, editor, triggerKey);
}

void TDropDownPopup::DoProcessLookupMsg(QKeyEvent *event, bool &handled)
{
    if (OnProcessLookupMsg)
        OnProcessLookupMsg(this, m_editor, event, handled);
}

void TDropDownPopup::ProcessWheel(QWheelEvent *event)
{
    DoWheel(event);
}

// ---------------------------------------------------------------------------
// TStdLookupPopup

namespace {

// The title row: the Null entry, highlighted when it is the current one.
class TLookupTitle : public QLabel
{
public:
    std::function<void()> OnClick;
    using QLabel::QLabel;

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The choice is made on release and inside the label, so a press can be taken back by
        // dragging the mouse off it.
        QLabel::mouseReleaseEvent(e);
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && OnClick)
            OnClick();
    }
};

} // namespace

TStdLookupPopup::TStdLookupPopup(QWidget *parent)
    : TDropDownPopup(parent)
{
    setObjectName(QStringLiteral("StdLookupPopup"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto *title = new TLookupTitle(this);
    title->setObjectName(QStringLiteral("LookupTitle"));
    title->setAutoFillBackground(true);
    title->setContentsMargins(3, 1, 3, 1);
    title->OnClick = [this] {
        // Choosing posts the value and can throw, and Qt does not support exceptions passing
        // through its event delivery; hence the wrapper, here and for clicks in the grid.
        RunGuarded(nullptr, [this] {
            SetChosenValue(TVariant::Null());
            CloseDropDown(true);
        });
    };
    m_layout->addWidget(title);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("LookupGrid"));
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setFrameShape(QFrame::NoFrame);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setShowGrid(false);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // This one row height serves the first popup height and the size of a page step as well: a
    // font 16 high gives rows of 20.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 4);
    m_layout->addWidget(m_grid, 1);
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex &index) {
        RunGuarded(nullptr, [&] {
            if (!index.isValid())
                return;
            SetChosenValue(KeyOfRow(index.row()));
            CloseDropDown(true);
        });
    });
}

// A row out of range gives Null, which SameKey matches with nothing.
TVariant TStdLookupPopup::KeyOfRow(int row) const
{
    if (!m_dataSet || row < 0 || row >= m_dataSet->rowCount())
        return TVariant::Null();
    return LookupRows::Value(m_dataSet, row, m_dataSet->Field(m_keyColumn));
}

bool TStdLookupPopup::TitleSelected() const
{
    return m_hasTitle && m_titleSelected;
}

int TStdLookupPopup::CurrentRow() const
{
    return m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : -1;
}

// The title gives Null and a row gives its key. With neither current there is nothing to choose,
// so the editor posts what it holds.
void TStdLookupPopup::ChooseCurrent()
{
    if (!TitleSelected() && CurrentRow() < 0)
        return CloseAndPostShown();
    SetChosenValue(TitleSelected() ? TVariant::Null() : KeyOfRow(CurrentRow()));
    CloseDropDown(true);
}

// Binds the grid to the completion dataset and marks the entry the field shows. Without a bound
// field, an open dataset or both lookup fields it aborts, which ShowDropDown turns into a list
// that just does not open.
void TStdLookupPopup::DoShowDropDown(TDBEditorCustomLookup *editor, int triggerKey)
{
    TDropDownPopup::DoShowDropDown(editor, triggerKey);
    if (!editor->GetField())
        Abort();
    // A list opened by a deleting key starts as if that key had been pressed in it, so Enter right
    // after keeps the shortened text.
    m_deleting = triggerKey == Qt::Key_Backspace || triggerKey == Qt::Key_Delete;
    m_hasTitle = !editor->NullValue().isEmpty();
    TDBLookupParams &params = editor->LookupParamsRef();
    TCoatedDataSet *ds = params.CompletionDataSet();
    TField *key = ds && ds->Active() ? ds->FindField(params.KeyField()) : nullptr;
    TField *lookup = ds && ds->Active() ? ds->FindField(params.LookupField()) : nullptr;
    if (!key || !lookup)
        Abort();
    m_dataSet = ds;
    m_keyColumn = key->Index();
    m_lookupColumn = lookup->Index();
    // Setting a model gives the view a new selection, so the same dataset is not set twice.
    if (m_grid->model() != ds)
        m_grid->setModel(ds);
    // Redone on every opening, as the lookup field may have changed while the dataset stayed the
    // same.
    for (int c = 0; c < ds->columnCount(); ++c)
        m_grid->setColumnHidden(c, c != lookup->Index());

    const int rows = LookupRows::Count(ds);
    // No entry is current unless the field shows one: Enter never takes a row the user did not see chosen.
    int row = -1;
    for (int r = 0; r < rows; ++r)
        if (SameKey(KeyOfRow(r), ChosenValue())) {
            row = r;
            break;
        }
    auto *title = findChild<QLabel *>(QStringLiteral("LookupTitle"));
    title->setText(editor->NullValue());
    title->setVisible(m_hasTitle);

    if (m_firstShow) {
        // Width and height are worked out once. With DropDownRows 8, AutoDefineRows and 3 records,
        // 3 rows are shown; with no records the lower limit keeps one. Rows of 20 then make 3 * 20
        // = 60, plus the title and the extra height. A DropDownWidth above zero overrides the
        // editor's width and the minimums.
        m_firstShow = false;
        const TDropDownOptions &o = editor->DropDownOptions;
        const int width = o.DropDownWidth > 0
                              ? o.DropDownWidth
                              : std::max({editor->width(), o.DropDownMinWidth, MinimumPopupWidth()});
        int shown = std::max(o.DropDownRows, 1);
        if (o.AutoDefineRows)
            shown = std::max(1, std::min(shown, rows));
        const int height = shown * m_grid->verticalHeader()->defaultSectionSize() +
                           (m_hasTitle ? title->sizeHint().height() : 0) + ExtraHeight();
        resize(width, height);
    }
    // Outside the first-show block on purpose: the entries can be longer on a later opening.
    ShowEntriesWhole(m_grid, m_lookupColumn, editor);
    // The Null entry is current when the field shows Null.
    m_titleSelected = m_hasTitle && ChosenValue().IsNull();
    if (row < 0)
        m_grid->scrollToTop();
    ShowCurrent(row);
}

void TStdLookupPopup::ShowCurrent(int row)
{
    // A row out of range leaves the grid with no current entry, and the title may still be
    // highlighted.
    if (m_dataSet && row >= 0 && row < m_dataSet->rowCount()) {
        m_grid->setCurrentIndex(m_dataSet->index(row, m_lookupColumn));
        // While the title is highlighted the row stays current but is not selected, so two entries
        // do not look chosen at once.
        if (m_titleSelected)
            m_grid->clearSelection();
        else
            m_grid->selectRow(row);
        m_grid->scrollTo(m_grid->currentIndex());
    } else {
        m_grid->setCurrentIndex(QModelIndex());
        m_grid->clearSelection();
    }
    auto *title = findChild<QLabel *>(QStringLiteral("LookupTitle"));
    title->setBackgroundRole(m_titleSelected ? QPalette::Highlight : QPalette::Button);
    title->setForegroundRole(m_titleSelected ? QPalette::HighlightedText : QPalette::ButtonText);
}

// Moves the highlight after the typed text without choosing or posting. A Null value marks the
// title where there is one, and a value no row has leaves the rows unmarked.
void TStdLookupPopup::DoFollowTypedValue(const TVariant &value)
{
    m_titleSelected = m_hasTitle && value.IsNull();
    int row = -1;
    const int rows = m_dataSet && !value.IsNullOrEmpty() ? m_dataSet->rowCount() : 0;
    for (int r = 0; r < rows && row < 0; ++r)
        if (SameKey(KeyOfRow(r), value))
            row = r;
    ShowCurrent(row);
}

// Treats the title as a place above row 0. A page step stops at the first row before a further
// step up reaches the title: from row 3, a step of -10 gives row 0. With 50 rows, a step of 10
// from row 45 is held at 49. Up on the title changes nothing.
void TStdLookupPopup::StepRow(int delta)
{
    const int rows = m_dataSet ? m_dataSet->rowCount() : 0;
    int row = CurrentRow();
    if (m_titleSelected) {
        if (delta > 0) {
            // Leaving the title lands on the first record.
            m_titleSelected = false;
            row = 0;
        }
    } else if (row < 0) {
        // From no entry: down to the first record, up to the Null entry where there is one.
        m_titleSelected = delta < 0 && m_hasTitle;
        row = 0;
    } else if (delta < 0 && row <= 0 && m_hasTitle) {
        m_titleSelected = true;
    } else if (rows > 0) {
        row = std::clamp(row + delta, 0, rows - 1);
    }
    ShowCurrent(rows > 0 ? row : -1);
}

void TStdLookupPopup::DoProcessLookupMsg(QKeyEvent *event, bool &handled)
{
    // The event is offered the key first; once it has handled the key, the standard handling is
    // skipped.
    TDropDownPopup::DoProcessLookupMsg(event, handled);
    if (handled)
        return;
    const int key = event->key();
    // The keypad flag is ignored so that Enter and the arrows of the numeric keypad work like the
    // main ones.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // The flag speaks of the previous key, so it is saved before the current key overwrites it. It
    // is updated for keys with modifiers too, though these are then left to the editor.
    const bool wasDeleting = m_deleting;
    m_deleting = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    if (!plain)
        return;
    // A viewport 160 high with rows of 20 gives a page of 8. The inner limit prevents a division
    // by zero and the outer one keeps a small list moving by at least one row.
    const int page = std::max(1, m_grid->viewport()->height() / std::max(1, m_grid->verticalHeader()->defaultSectionSize()));
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        handled = true;
        // Enter right after deleting keeps what the user cut short.
        if (wasDeleting)
            CloseDropDown(false);
        else
            ChooseCurrent();
        break;
    case Qt::Key_Up:
        StepRow(-1);
        handled = true;
        break;
    case Qt::Key_Down:
        StepRow(1);
        handled = true;
        break;
    case Qt::Key_PageUp:
        StepRow(-page);
        handled = true;
        break;
    case Qt::Key_PageDown:
        StepRow(page);
        handled = true;
        break;
    default:
        break;
    }
}

void TStdLookupPopup::DoWheel(QWheelEvent *event)
{
    // The grid scrolls as if the wheel were turned over it; the current entry stays as it is.
    QApplication::sendEvent(m_grid->viewport(), event);
}

// ---------------------------------------------------------------------------
// TDBDropDownPopupEditorButton

void TDBDropDownPopupEditorButton::Click()
{
    // The button needs an editor of this class, which is the one that adds it in
    // SetAllowDropDownPopup.
    auto *editor = static_cast<TDBEditorCustomLookup *>(Editor());
    if (editor->OpenPopup())
        editor->CloseUp(false);
    else
        editor->DropDown(true, 0);
}

// ---------------------------------------------------------------------------
// TDBEditorCustomLookup

TDBEditorCustomLookup::TDBEditorCustomLookup(QWidget *parent)
    : TDBEditor(parent)
    , m_params(std::make_unique<TDBLookupParams>(this))
{
    SetAlignment(ealLeftJustify);
    SetAllowDropDownPopup(true);
    // Its text is chosen, not typed: the window shows it whole.
    setProperty("velmoraChosenText", true);
}

TStdLookupPopup *TDBEditorCustomLookup::StdPopup() const
{
    // Made on first need, so an editor whose list is not opened, or which has its own popup, does
    // without it. The editor is its parent and owns it.
    if (!m_stdPopup)
        m_stdPopup = new TStdLookupPopup(const_cast<TDBEditorCustomLookup *>(this));
    return m_stdPopup;
}

TDBEditorCustomLookup::~TDBEditorCustomLookup()
{
    // Closed while the members of this class still exist, because closing calls back into the
    // editor.
    if (m_openPopup)
        m_openPopup->CloseDropDown(false);
}

void TDBEditorCustomLookup::SetAllowDropDownPopup(bool value)
{
    if (value == AllowDropDownPopup())
        return;
    if (value) {
        m_dropDownButton = BuiltInButtons()->Add<TDBDropDownPopupEditorButton>();
    } else {
        CloseUp(false);
        // The member is cleared before the button is removed, so that code running during the
        // removal finds no button instead of one being destroyed.
        TDBDropDownPopupEditorButton *b = m_dropDownButton;
        m_dropDownButton = nullptr;
        BuiltInButtons()->Remove(b);
    }
    UpdateLayout();
}

bool TDBEditorCustomLookup::DropDownButton() const
{
    return m_dropDownButton && m_dropDownButton->Visible();
}

void TDBEditorCustomLookup::SetDropDownButton(bool visible)
{
    if (m_dropDownButton)
        m_dropDownButton->SetVisible(visible);
    UpdateLayout();
}

void TDBEditorCustomLookup::SetNullValue(const QString &value)
{
    m_nullValue = value;
    ParamsChanged();
}

// A refresh would overwrite what the user has typed and not yet posted, so it is skipped while the
// editor is modified or an update is in progress.
void TDBEditorCustomLookup::ParamsChanged()
{
    if (!Modified() && m_updateCount == 0)
        RefreshText();
}

QString TDBEditorCustomLookup::TextOfKey(const TVariant &value) const
{
    TCoatedDataSet *ds = m_params->DataSource() ? m_params->DataSource()->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return QString();
    TField *key = ds->FindField(m_params->KeyField());
    if (!key)
        return QString();
    TField *lookup = ds->FindField(m_params->LookupField());
    if (!lookup)
        return QString();
    // The Null text also stands for an empty key. It is tested after the fields are found, so an
    // editor over a closed dataset stays blank instead of showing it.
    if (!m_nullValue.isEmpty() && (value.IsNull() || value.AsString().isEmpty()))
        return m_nullValue;
    if (value.IsNull())
        return QString();
    const int rows = LookupRows::Count(ds);
    for (int r = 0; r < rows; ++r)
        if (SameKey(LookupRows::Value(ds, r, key), value))
            return LookupRows::Value(ds, r, lookup).AsString();
    // A key the rows lack may be of a record saved elsewhere since they were read: the
    // collection behind them finds it, the rows following.
    if (auto *rowsOf = dynamic_cast<TCoatedColDataSet *>(ds); rowsOf && rowsOf->Collection()) {
        const TVariant found = rowsOf->Lookup(key->FieldName(), value, lookup->FieldName());
        if (!found.IsEmpty())
            return found.AsString();
    }
    return QString();
}

// The text is the same with and without the focus: the key itself is not shown for editing.
void TDBEditorCustomLookup::FormatValue(const TVariant &value, bool, QString &text)
{
    text = TextOfKey(value);
}

void TDBEditorCustomLookup::GetEditValue(TVariant &value)
{
    // The key is not worked out from the text here; FilterText has already set it while the user
    // typed.
    value = Value();
}

bool TDBEditorCustomLookup::IsValidChar(QChar c) const
{
    // With a closed list every character passes here, since FilterText judges the text as a whole.
    return LimitToList() || TDBEditor::IsValidChar(c);
}

// Once the text names no entry, the held key belongs to an earlier text. Unassigned is returned in
// its place so that the list does not mark that old entry.
TVariant TDBEditorCustomLookup::ShownValue() const
{
    return TextNamesNoEntry() ? TVariant::Unassigned() : Value();
}

// Tries the exact text, then the text in any case, then, if partial is set, a beginning. Among
// "Red", "red" and "Redwood", "red" finds the second, "RED" the first and "redw" the third. Within
// one pass the earliest row wins. Unassigned means no match, and found is then left untouched.
TVariant TDBEditorCustomLookup::FindKeyOfText(const QString &text, bool partial, QString *found) const
{
    TCoatedDataSet *ds = m_params->CompletionDataSet();
    if (!ds || !ds->Active())
        return TVariant::Unassigned();
    TField *key = ds->FindField(m_params->KeyField());
    TField *lookup = ds->FindField(m_params->LookupField());
    if (!key || !lookup)
        return TVariant::Unassigned();
    const int rows = LookupRows::Count(ds);
    // The texts are read once, as up to three passes run over them.
    QList<QString> texts;
    texts.reserve(rows);
    for (int r = 0; r < rows; ++r)
        texts.append(LookupRows::Value(ds, r, lookup).AsString());
    const auto match = [&](const std::function<bool(const QString &)> &pred) -> TVariant {
        for (int r = 0; r < rows; ++r)
            if (pred(texts[r])) {
                if (found)
                    *found = texts[r];
                return LookupRows::Value(ds, r, key);
            }
        return TVariant::Unassigned();
    };
    TVariant k = match([&](const QString &t) { return t == text; });
    if (k.IsEmpty())
        k = match([&](const QString &t) { return t.compare(text, Qt::CaseInsensitive) == 0; });
    if (k.IsEmpty() && partial)
        k = match([&](const QString &t) { return t.startsWith(text, Qt::CaseInsensitive); });
    // A text the rows lack may name a record saved elsewhere since they were read: the
    // collection behind them finds it, the rows following.
    if (auto *rowsOf = dynamic_cast<TCoatedColDataSet *>(ds); k.IsEmpty() && rowsOf && rowsOf->Collection()) {
        // Two result fields are asked for, so the answer is an array with the key at 0 and the
        // full text at 1.
        const TVariant hit = rowsOf->Lookup(lookup->FieldName(), text, key->FieldName() + u',' + lookup->FieldName(),
                                            loCaseInsensitive | (partial ? loPartialKey : 0));
        if (!hit.IsEmpty()) {
            k = hit.AsArray().value(0);
            if (found)
                *found = hit.AsArray().value(1).AsString();
        }
    }
    return k;
}

// Decides what a typed change becomes: completed to an entry, refused with the old text put back,
// or kept and marked by m_typedAway. Deleting does not complete, or the removed letters would come
// straight back. An empty text means Null.
void TDBEditorCustomLookup::FilterText(QString &text, const QString &oldText, bool deleting, int &selStart,
                                       int &selEnd)
{
    TDBEditor::FilterText(text, oldText, deleting, selStart, selEnd);
    bool refused = false;
    // Letters typed on at the place of a refused one go with it: the person is still typing
    // the name that was refused, and its end must not complete to another entry.
    const QString inserted = InsertedText(oldText, text);
    // Over "Re", a refused "x" stores "Rex" with the caret at 2. A "y" typed next arrives as "Rey"
    // with the caret at 3; 3 - 1 is 2 again, so it is taken as typing on, the message names "Rexy"
    // and the text stays "Re".
    const bool typingOn = !deleting && !m_refused.isEmpty() && m_refusedOver == oldText && !inserted.isEmpty() &&
                          selStart - int(inserted.size()) == m_refusedAt;
    if (typingOn) {
        m_refused += inserted;
        TellNoEntry(m_refused, true);
        refused = true;
        text = oldText;
        selStart = selEnd = m_refusedAt;
    } else if (!text.isEmpty() && !deleting) {
        // Below AutoCompleteChars a text must match an entry in full; from that length on, a
        // beginning is enough.
        const bool longEnough = text.size() >= AutoCompleteChars;
        QString found;
        const TVariant key = FindKeyOfText(text, longEnough, &found);
        if (!key.IsEmpty()) {
            // The completed part is selected, so the next letter replaces it: "re" becomes "Red"
            // with the selection from 2 to 3.
            const int typed = int(text.size());
            text = found;
            selStart = typed;
            selEnd = int(found.size());
            SetValue(key);
            m_typedAway = false;
        } else if (longEnough && LimitToList()) {
            // Refused: the old text, and whatever it showed, stand; the person is told why.
            const int caret = std::clamp(selStart - 1, 0, int(oldText.size()));
            // These three let the next call see whether the user is typing on at the same place
            // over the same text.
            m_refused = text;
            m_refusedOver = oldText;
            m_refusedAt = caret;
            TellNoEntry(m_refused, true);
            refused = true;
            text = oldText;
            selStart = caret;
            selEnd = caret;
        } else {
            m_typedAway = true;
        }
    } else if (!text.isEmpty()) {
        // Cut short: no entry's text any more.
        m_typedAway = true;
    }
    if (!refused)
        m_refused.clear();
    if (text.isEmpty()) {
        SetValue(TVariant::Null());
        m_typedAway = false;
    }
    // Told after the value and the flag are settled, since ShownValue depends on both.
    if (m_openPopup)
        m_openPopup->FollowTypedValue(ShownValue());
    if (DropDownOptions.ShowOnTyping && hasFocus()) {
        // After the typed text is shown, so the list opens on the completed entry.
        QPointer<TDBEditorCustomLookup> self(this);
        // The key is copied now because m_lastKey may have changed by the time the queued call
        // runs. The editor may also be gone or without focus by then, which the call checks.
        const int trigger = m_lastKey;
        QMetaObject::invokeMethod(this, [self, trigger] {
            if (self && self->hasFocus())
                RunGuarded(nullptr, [&] { self->DropDown(false, trigger); });
        }, Qt::QueuedConnection);
    }
}

void TDBEditorCustomLookup::DropDown(bool selectAllText, int triggerKey)
{
    if (m_openPopup || !isVisible() || !isEnabled())
        return;
    TDropDownPopup *popup = m_customDropDown ? m_customDropDown.data() : StdPopup();
    // The focus comes first: the open list gets its keys through this editor and closes when the
    // editor loses the focus.
    setFocus(Qt::OtherFocusReason);
    if (selectAllText)
        selectAll();
    // A custom popup may still be open elsewhere; ShowDropDown would do nothing then, so it is
    // closed without a choice first.
    if (popup->IsShown())
        popup->CloseDropDown(false);
    popup->ShowDropDown(this, triggerKey);
}

void TDBEditorCustomLookup::CloseUp(bool accept)
{
    if (m_openPopup)
        m_openPopup->CloseDropDown(accept);
}

void TDBEditorCustomLookup::PostChosen(const TVariant &value)
{
    SetValue(value);
    // Must be cleared before PostValue, or DoBeforePost would turn the chosen value away because
    // of text typed earlier.
    m_typedAway = false;
    PostValue();
}

void TDBEditorCustomLookup::TellNoEntry(const QString &text, bool beginning)
{
    if (!isVisible())
        return;
    if (!m_noEntryHint) {
        m_noEntryHint = new TBalloonHint(this);
        m_noEntryHint->setObjectName(QStringLiteral("bhNoEntry"));
    }
    m_noEntryHint->ActivateHint(this,
                                beginning ? Format(KTr("В списке нет значения, которое начинается с \"%s\""), {text})
                                          : Format(KTr("В списке нет значения \"%s\""), {text}),
                                5000);
    // Above the field: the list that opens on typing takes the place below it.
    m_noEntryHint->move(mapToGlobal(QPoint(std::min(width() / 2, 20), -m_noEntryHint->height())));
}

void TDBEditorCustomLookup::DoBeforePost(TVariant &value, bool &doPost)
{
    // The held value does not belong to the text in the editor, so it must not be written.
    // Clearing the flag means the same text is reported once.
    if (m_typedAway) {
        TellNoEntry(text(), false);
        m_typedAway = false;
        doPost = false;
        return;
    }
    TDBEditor::DoBeforePost(value, doPost);
}

void TDBEditorCustomLookup::AcceptValue(const TVariant &value)
{
    // Saved before PostChosen replaces it. When posting fails, the key and its text go back
    // together, so the editor does not show a choice that was not stored, and the exception goes
    // on to the caller.
    const TVariant old = Value();
    try {
        PostChosen(value);
    } catch (...) {
        SetValue(old);
        ++m_updateCount;
        setText(TextOfKey(old));
        --m_updateCount;
        throw;
    }
}

TDBEditorButton *TDBEditorCustomLookup::ButtonAt(const QPoint &point) const
{
    if (TDBEditorButton *b = TDBEditor::ButtonAt(point))
        return b;
    // In combo box style any point of the editor that no other button covers counts as the
    // drop-down button.
    if (DropDownOptions.ComboBoxStyle && m_dropDownButton && rect().contains(point))
        return m_dropDownButton;
    return nullptr;
}

// Posts the entry next to the held key at once. A key the rows lack leads to the first row in
// either direction, and the ends do not wrap. False means there is no usable dataset, and the key
// goes on to the base class; true with no rows uses it up.
bool TDBEditorCustomLookup::Navigate(int delta)
{
    TCoatedDataSet *ds = m_params->CompletionDataSet();
    TField *key = ds && ds->Active() ? ds->FindField(m_params->KeyField()) : nullptr;
    if (!key)
        return false;
    const int rows = LookupRows::Count(ds);
    if (rows == 0)
        return true;
    int row = -1;
    for (int r = 0; r < rows; ++r)
        if (SameKey(LookupRows::Value(ds, r, key), Value())) {
            row = r;
            break;
        }
    row = row < 0 ? 0 : std::clamp(row + delta, 0, rows - 1);
    PostChosen(LookupRows::Value(ds, row, key));
    selectAll();
    return true;
}

bool TDBEditorCustomLookup::event(QEvent *e)
{
    // Accepting ShortcutOverride makes Qt deliver the key as an ordinary press, which then reaches
    // the list through keyPressEvent.
    if (e->type() == QEvent::ShortcutOverride && m_openPopup) {
        // Enter and Escape belong to the open list, not to the dialog.
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            e->accept();
            return true;
        }
    }
    return TDBEditor::event(e);
}

void TDBEditorCustomLookup::keyPressEvent(QKeyEvent *e)
{
    if (m_openPopup) {
        if (e->key() == Qt::Key_Escape) {
            CloseUp(false);
            e->accept();
            return;
        }
        bool handled = false;
        // Enter in the list can post and fail. The list has the first say on a key; what it leaves
        // unhandled goes on as usual, so letters still edit the text.
        RunKeepingFocus([&] { m_openPopup->ProcessLookupMsg(e, handled); });
        if (handled) {
            m_lastKey = e->key();
            e->accept();
            return;
        }
    }
    // A key that types nothing (Backspace, an arrow, Ctrl+A) ends the typing of a refused name.
    if (e->text().isEmpty() || !e->text().front().isPrint())
        m_refused.clear();
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && NavigateArrows && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) &&
        m_params->CompletionDataSet()) {
        bool done = false;
        RunKeepingFocus([&] { done = Navigate(e->key() == Qt::Key_Down ? 1 : -1); });
        if (done) {
            m_lastKey = e->key();
            e->accept();
            return;
        }
    }
    // Stored before the base class handles the key, since the change of text it causes leads to
    // FilterText, which passes the key on as the trigger.
    m_lastKey = e->key();
    TDBEditor::keyPressEvent(e);
}

void TDBEditorCustomLookup::focusOutEvent(QFocusEvent *e)
{
    // A window system that activates the list anyway: the keyboard goes back to the editor's window.
    if (m_openPopup && m_openPopup->Form() && QApplication::activeWindow() == m_openPopup->Form()) {
        // Queued because the change of focus is still under way. The list stays open in this case.
        QPointer<TDBEditorCustomLookup> self(this);
        QMetaObject::invokeMethod(this, [self] {
            if (self) {
                self->window()->activateWindow();
                self->setFocus(Qt::ActiveWindowFocusReason);
            }
        }, Qt::QueuedConnection);
        TDBEditor::focusOutEvent(e);
        return;
    }
    // The list goes first and without a choice, so that leaving the editor does not take a merely
    // highlighted row.
    CloseUp(false);
    m_refused.clear();
    TDBEditor::focusOutEvent(e);
}

void TDBEditorCustomLookup::hideEvent(QHideEvent *e)
{
    // The list is a window of its own and would stay on the screen after the editor is hidden.
    CloseUp(false);
    TDBEditor::hideEvent(e);
}

void TDBEditorCustomLookup::mousePressEvent(QMouseEvent *e)
{
    // A click can move the caret, so letters typed next no longer continue the refused name.
    m_refused.clear();
    TDBEditor::mousePressEvent(e);
    // A click into the text of a combo-box style editor opens the list as its button does.
    if (e->button() == Qt::LeftButton && DropDownOptions.ComboBoxStyle && m_dropDownButton &&
        !TDBEditor::ButtonAt(e->position().toPoint()))
        RunKeepingFocus([this] { m_dropDownButton->Click(); });
}

void TDBEditorCustomLookup::wheelEvent(QWheelEvent *e)
{
    if (m_openPopup) {
        // While the list is open the wheel belongs to it, even with the mouse over the editor.
        m_openPopup->ProcessWheel(e);
        return;
    }
    TDBEditor::wheelEvent(e);
}

#include "moc_UDBEditorLookup.cpp"
