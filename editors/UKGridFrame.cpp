#include "UKGridFrame.h"
#include "UKGridTextDelegate.h"
#include "UDBDateEdit.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKApplication.h"
#include "UKAppException.h"
#include "UKCoatedObjectRegistry.h"
#include "UKCustomizeGrid.h"
#include "UKGridExport.h"
#include "UKFormManager.h"
#include "UKGUIUtils.h"
#include "UKRegistry.h"
#include "UKRegistryBinding.h"
#include "UKTranslate.h"
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const TCoatedClassRegistrar<TfrGridSettings> UKGridFrameRegGridSettings;

QAction *MakeGridAction(QObject *parent, const char *name, const QString &text, const QString &hint)
{
    auto *a = new QAction(text, parent);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint);
    return a;
}
} // namespace

// Follows the dataset's state and data into the actions.
class TfrGrid::TLink : public TDataLink
{
public:
    explicit TLink(TfrGrid *frame)
        : m_frame(frame)
    {
    }
    void ActiveChanged() override { m_frame->UpdateActionState(); }
    void EditingChanged() override
    {
        m_frame->UpdateActionState();
        // A line just written may be wider than the columns.
        if (DataSet() && DataSet()->State() == TDataSetState::dsBrowse)
            m_frame->FitColumns();
    }
    void DataSetChanged() override
    {
        m_frame->UpdateActionState();
        m_frame->FitColumns();
    }
    // A cell's value written into the line (the lines of a card stay in browse mode); the
    // line typed into an empty grid is there to be removed only from now on.
    void RecordChanged(TField *) override
    {
        m_frame->UpdateActionState();
        m_frame->FitColumnsLater();
    }

private:
    TfrGrid *m_frame;
};

namespace {
// A pick from the list or a new object's save fills the cell and ends its editing once the
// list or card has gone and this card is back in front. The grid stays on the cell: the
// person's Enter then goes on to the next column, as it does over any closed cell, so the
// cell is closed with no hint that reads as Enter.
void ClosePickedEditor(const QPointer<TDBGrid> &grid, const QPointer<QWidget> &editor)
{
    if (!editor)
        return;
    QTimer::singleShot(0, editor, [grid, editor] {
        if (!grid || !editor || !grid->EditorOpen() || grid->indexWidget(grid->currentIndex()) != editor)
            return;
        editor->setFocus(Qt::OtherFocusReason);
        QAbstractItemDelegate *delegate = grid->itemDelegate();
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
        grid->setFocus(Qt::OtherFocusReason);
    });
}
} // namespace

// Makes each column's editor; data-aware editors write through their field when the cell is left.
class TfrGrid::TDelegate : public TGridTextDelegate
{
public:
    explicit TDelegate(TfrGrid *frame)
        : TGridTextDelegate(frame)
        , m_frame(frame)
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const TGridColumn *column = ColumnOf(index);
        if (!column || m_frame->EditorKindOf(column) == TInlineEditorKind::None)
            return nullptr;
        if (QWidget *editor = m_frame->CreateInlineEditor(column, parent))
        {
            m_frame->MakeRoomForTyping(column, editor);
            return editor;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            combo->setCurrentText(index.data(Qt::DisplayRole).toString());
        else if (!qobject_cast<TDBEditor *>(editor))
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor))
            model->setData(index, combo->currentText());
        else if (qobject_cast<TDBEditor *>(editor))
        {
            // A row no longer edited (posted meanwhile) has nothing left to take.
            if (TCoatedColDataSet *ds = m_frame->ugGrid->DataSet(); ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert))
                ds->UpdateRecord();
        }
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        // Enter in a cell ends the cell's editing, never the card around the grid.
        if (editor && event->type() == QEvent::ShortcutOverride)
        {
            auto *key = static_cast<QKeyEvent *>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            {
                event->accept();
                return true;
            }
        }
        if (auto *lookup = qobject_cast<TDBEditorCustomLookup *>(object); lookup && event->type() == QEvent::KeyPress)
        {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            // The open list takes Enter and Escape; Ctrl+Enter opens the pick list.
            if (lookup->OpenPopup() && (enter || key->key() == Qt::Key_Escape))
                return false;
            if (enter && (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
                return false;
        }
        // Enter closes the cell once its editor has written the value. A refused value is told
        // by the editor, once: the view's own closing would write it again while that box is up
        // and tell it a second time, then close the cell and lose what was typed.
        if (auto *dbEditor = qobject_cast<TDBEditor *>(object); dbEditor && event->type() == QEvent::KeyPress)
        {
            auto *key = static_cast<QKeyEvent *>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) == Qt::NoModifier)
            {
                QMetaObject::invokeMethod(
                    this,
                    [this, written = QPointer<TDBEditor>(dbEditor)] {
                        if (!written || written->Modified())
                            return;
                        emit commitData(written);
                        emit closeEditor(written, QAbstractItemDelegate::SubmitModelCache);
                    },
                    Qt::QueuedConnection);
                return false;
            }
        }
        // Escape undoes the typing, as in a card's editor, before the cell closes: the
        // editor would write what was typed when the closing takes its focus.
        if (auto *dbEditor = qobject_cast<TDBEditor *>(object); dbEditor && event->type() == QEvent::KeyPress &&
                                                                 static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape &&
                                                                 dbEditor->Modified())
            dbEditor->RunKeepingFocus([dbEditor] { dbEditor->RefreshText(); });
        // A pick list or card opened from the editor has the focus now: the editor waits
        // for the user's return, as closing it would close what its picker opened.
        if (editor && event->type() == QEvent::FocusOut && !InFormOf(editor, QApplication::focusWidget()))
            return false;
        // The keyboard gone elsewhere in the form (the card's OK clicked): the editor writes the value
        // as it loses it and tells a refusal once, holding the cell open on what was typed; the cell
        // closes once the value is written. The view's own closing would write it again, tell it a
        // second time and drop the typing.
        if (auto *dbEditor = qobject_cast<TDBEditor *>(object); dbEditor && event->type() == QEvent::FocusOut)
        {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason && !dbEditor->EffectiveReadOnly())
            {
                QMetaObject::invokeMethod(
                    this,
                    [this, written = QPointer<TDBEditor>(dbEditor)] {
                        if (!written || written->Modified() || written->hasFocus())
                            return;
                        emit commitData(written);
                        emit closeEditor(written, QAbstractItemDelegate::NoHint);
                    },
                    Qt::QueuedConnection);
                return false;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    static QWidget *FormOf(QWidget *w)
    {
        for (QWidget *p = w; p; p = p->parentWidget())
            if (qobject_cast<TfrmUnique *>(p) || p->isWindow())
                return p;
        return nullptr;
    }
    static bool InFormOf(QWidget *editor, QWidget *focus) { return focus && FormOf(focus) == FormOf(editor); }
    const TGridColumn *ColumnOf(const QModelIndex &index) const
    {
        TCoatedColDataSet *ds = m_frame->ugGrid->DataSet();
        if (!ds || index.column() >= ds->FieldCount())
            return nullptr;
        return FindGridColumn(m_frame->ugGrid, ds->Field(index.column())->FieldName());
    }
    TfrGrid *m_frame;
};

TfrGrid::TfrGrid(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frGrid"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    aAdd = MakeGridAction(this, "aAdd", KTr("Добавить"), KTr("Добавить"));
    aRemove = MakeGridAction(this, "aRemove", KTr("Удалить"), KTr("Удалить"));
    aCustomize = MakeGridAction(this, "aCustomize", KTr("Выбрать столбцы..."), KTr("Настроить..."));
    aExcelExport = MakeGridAction(this, "aExcelExport", KTr("Экспорт в Excel"), KTr("Экспорт в Excel"));

    pnlGrid = new QFrame(this);
    pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    auto *gridLayout = new QVBoxLayout(pnlGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    ugGrid = new TDBGrid(pnlGrid);
    ugGrid->setObjectName(QStringLiteral("ugGrid"));
    ugGrid->SetEditing(true);
    ugGrid->setItemDelegate(new TDelegate(this));
    ugGrid->OnGetEditorRoom = [this](const TGridColumn *column) { return EditorRoom(column); };
    // The columns follow what was written once the person has left the cells.
    connect(ugGrid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { FitColumnsLater(); });
    ugGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    ugGrid->installEventFilter(this);
    gridLayout->addWidget(ugGrid);
    layout->addWidget(pnlGrid, 1);

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    pnlButtons = new QFrame(pnlBottom);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    auto *buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(0, 0, 0, 0);
    sbAdd = new QToolButton(pnlButtons);
    sbAdd->setObjectName(QStringLiteral("sbAdd"));
    sbAdd->setDefaultAction(aAdd);
    sbRemove = new QToolButton(pnlButtons);
    sbRemove->setObjectName(QStringLiteral("sbRemove"));
    sbRemove->setDefaultAction(aRemove);
    buttons->addWidget(sbAdd);
    buttons->addWidget(sbRemove);
    bottom->addWidget(pnlButtons);
    bottom->addStretch();
    layout->addWidget(pnlBottom);

    pmGrid = new QMenu(this);
    pmGrid->setObjectName(QStringLiteral("pmGrid"));
    pmGrid->addAction(aAdd);
    pmGrid->addAction(aRemove);
    pmGrid->addSeparator();
    pmGrid->addAction(aCustomize);
    pmGrid->addSeparator();
    pmGrid->addAction(aExcelExport);
    connect(ugGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmGrid->popup(ugGrid->viewport()->mapToGlobal(pos)); });

    dsGrid = new TDataSource(this);
    dsGrid->setObjectName(QStringLiteral("dsGrid"));
    m_link = std::make_unique<TLink>(this);
    m_link->SetDataSource(dsGrid);

    connect(aAdd, &QAction::triggered, this, Guarded([this] {
                if (TCoatedColDataSet *ds = ugGrid->DataSet())
                    ds->Append();
            }));
    connect(aRemove, &QAction::triggered, this, Guarded([this] { GridDeleteCurrent(ugGrid); }));
    connect(aCustomize, &QAction::triggered, this, Guarded([this] { ShowCustomizeGridDialog(ugGrid, m_excluded); }));
    connect(aExcelExport, &QAction::triggered, this, Guarded([this] { ExportGridToExcel(ugGrid, m_item); }));
    UpdateActionState();
}

TfrGrid::~TfrGrid()
{
    StoreSettings();
    m_link.reset();
    ugGrid->setItemDelegate(nullptr);
}

void TfrGrid::StoreSettings()
{
    if (m_settingsKey.isEmpty())
        return;
    RunGuarded(nullptr, [this] {
        TfrGridSettings settings;
        settings.Grid->ReadFromGrid(ugGrid);
        GetUserSettingsManager()->Save(&settings, m_settingsKey);
    });
}

void TfrGrid::Setup(TRegistryItem *registryItem, const QString &settingsName, TPickCallback pickCallback,
                    TfrmUnique *ownerCard, const QString &excludedFields)
{
    m_pick = std::move(pickCallback);
    m_ownerCard = ownerCard;
    m_item = registryItem;
    if (ugGrid->DataSource() != dsGrid)
        ugGrid->SetDataSource(dsGrid);
    ApplyRegistryToGridColumns(ugGrid, registryItem);
    m_excluded = excludedFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);

    QString prefix;
    if (auto *form = qobject_cast<TfrmUnique *>(FindParentOfClass<TfrmUnique>(this)); form && form->Registration())
        prefix = QStringLiteral("#") + form->Registration()->Id;
    else if (window() && window() != this)
        prefix = QString::fromLatin1(window()->metaObject()->className());
    const QString name = prefix.isEmpty() ? settingsName : QStringLiteral("%1: %2").arg(prefix, settingsName);
    m_settingsKey = QStringLiteral("Grid (%1)").arg(name);

    RunGuarded(nullptr, [this] {
        TfrGridSettings settings;
        if (GetUserSettingsManager()->TryLoad(&settings, m_settingsKey))
        {
            settings.Grid->ApplyToGrid(ugGrid);
            m_layoutApplied = settings.Grid->Columns->Count() > 0;
        }
    });
    UpdateActionState();
}

void TfrGrid::FitColumns()
{
    // Laid out and shown; a person's resize keeps its widths. A stored layout may be
    // older than the lines now shown, and a line being typed is read as it goes: their
    // columns grow to what they show, and no narrower.
    if (ugGrid->isVisible() && !ugGrid->ColumnsResizedByUser())
        RunGuarded(nullptr, [this] { ugGrid->FitColumnsToContents(!m_layoutApplied && !ugGrid->EditorOpen()); });
}

void TfrGrid::FitColumnsLater()
{
    // After the editor has closed, and once for all the values written meanwhile.
    if (m_fitPending)
        return;
    m_fitPending = true;
    QTimer::singleShot(0, this, [this] {
        m_fitPending = false;
        FitColumns();
    });
}

bool TfrGrid::TypeIntoNewLine(QKeyEvent *key)
{
    TCoatedColDataSet *ds = ugGrid->DataSet();
    const QString text = key->text();
    // A line still being inserted is no empty grid: the key goes into its cell.
    if (ugGrid->EditorOpen() || !ds || !ds->Active() || !ds->IsEmpty() || ds->State() == TDataSetState::dsInsert ||
        !aAdd->isEnabled() || text.isEmpty() || !text.at(0).isPrint())
        return false;
    // Typing into an empty grid starts its first line, as it does in a line's cell.
    aAdd->trigger();
    if (!ugGrid->EditorOpen())
    {
        QModelIndex index = ugGrid->currentIndex();
        for (int i = 0; !index.isValid() && i < ugGrid->ColumnCount(); ++i)
            if (const TGridColumn *c = ugGrid->Column(i); c && c->Visible())
                index = ugGrid->model()->index(std::max(0, ds->CurrentRow()), c->Section());
        if (index.isValid())
        {
            ugGrid->setCurrentIndex(index);
            ugGrid->edit(index);
        }
    }
    QWidget *editor = QApplication::focusWidget();
    if (ugGrid->EditorOpen() && editor && ugGrid->isAncestorOf(editor))
    {
        QKeyEvent typed(key->type(), key->key(), key->modifiers(), text, key->isAutoRepeat(), ushort(key->count()));
        QApplication::sendEvent(editor, &typed);
    }
    return true;
}

void TfrGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once the card has its size in the area.
    QTimer::singleShot(0, this, [this] { FitColumns(); });
}

void TfrGrid::UpdateActionState()
{
    TCoatedColDataSet *ds = ugGrid->DataSet();
    const bool open = ds && ds->Active();
    // A read-only grid takes no typing into its cells, but its rows may still be removed
    // (a credit's payments are edited in their own dialog).
    aAdd->setEnabled(open && !ugGrid->ReadOnly());
    // A line being inserted is not counted yet, but it shows and removing it cancels it.
    aRemove->setEnabled(open && (!ds->IsEmpty() || ds->State() == TDataSetState::dsInsert));
}

TInlineEditorKind TfrGrid::EditorKindOf(const TGridColumn *column) const
{
    TField *field = column ? column->Field() : nullptr;
    if (!field || ugGrid->ReadOnly() || column->ReadOnly)
        return TInlineEditorKind::None;
    if (!column->PickList.isEmpty())
        return TInlineEditorKind::PickList;
    const TRegistryAttr *attr = m_item ? m_item->FindAttr(field->FieldName()) : nullptr;
    const TRegistryAttrType *type = attr ? attr->AttrType() : nullptr;
    if (dynamic_cast<const TRegistryReferenceType *>(type))
        return TInlineEditorKind::Lookup;
    if (dynamic_cast<const TRegistryFloat *>(type))
        return TInlineEditorKind::Numeric;
    if (field->DataType() == ftDate || field->DataType() == ftDateTime)
        return TInlineEditorKind::Date;
    return TInlineEditorKind::Text;
}

QWidget *TfrGrid::CreateInlineEditor(const TGridColumn *column, QWidget *parent) const
{
    TField *field = column->Field();
    const TInlineEditorKind kind = EditorKindOf(column);
    QWidget *editor = nullptr;
    switch (kind)
    {
    case TInlineEditorKind::PickList:
    {
        auto *combo = new QComboBox(parent);
        combo->addItems(column->PickList);
        editor = combo;
        break;
    }
    case TInlineEditorKind::Numeric:
    case TInlineEditorKind::Date:
    case TInlineEditorKind::Lookup:
    {
        TDBEditor *ed = nullptr;
        if (kind == TInlineEditorKind::Numeric)
            ed = new TDBEditorNumeric(parent);
        else if (kind == TInlineEditorKind::Date)
        {
            auto *date = new TDBDateEdit(parent);
            InitDateEdit(date);
            ed = date;
        }
        else
            ed = CreateLookupEditor(field, parent);
        ed->setFrame(false);
        ed->SetDataSource(dsGrid);
        ed->SetDataField(field->FieldName());
        if (auto *lookup = qobject_cast<TDBEditorLookup *>(ed))
            GetDBEditorLookupPickManager().AttachPicker(
                lookup, ReferenceTypeOf(field), true, true,
                [this](TDBEditorLookupPickManager *manager, TDBEditorLookup *editor, TDBPickerEditorButton *button) {
                    button->OnPicked = [grid = QPointer<TDBGrid>(ugGrid), editor = QPointer<QWidget>(editor)] {
                        ClosePickedEditor(grid, editor);
                    };
                    if (m_pick)
                        m_pick(manager, editor, button);
                });
        editor = ed;
        break;
    }
    default:
        return nullptr;
    }
    editor->setObjectName(QStringLiteral("EditCtrl") + field->FieldName());
    return editor;
}

int TfrGrid::EditorRoom(const TGridColumn *column) const
{
    // Measured once on an editor of the kind the column gets, made for the purpose.
    if (EditorKindOf(column) != TInlineEditorKind::Numeric)
        return 0;
    if (m_numericEditorRoom < 0)
    {
        TDBEditorNumeric probe;
        probe.setFrame(false);
        probe.UpdateLayout();
        const QMargins margins = probe.textMargins();
        m_numericEditorRoom = margins.left() + margins.right();
    }
    return m_numericEditorRoom;
}

void TfrGrid::MakeRoomForTyping(const TGridColumn *column, QWidget *editor) const
{
    // The editor's buttons take their room from the text: a sum typed in it still shows whole.
    // The column has that room from its fitting on; a person's narrower layout gets it here.
    auto *line = qobject_cast<QLineEdit *>(editor);
    const int typing = ugGrid->TypingWidth(column);
    if (!line || typing == 0)
        return;
    const QMargins margins = line->textMargins();
    const int need = typing - EditorRoom(column) + margins.left() + margins.right();
    if (TGridColumn *shown = FindGridColumn(ugGrid, column->FieldName()); shown && shown->Width() < need)
        shown->SetWidth(need);
}

TRegistryReferenceType *TfrGrid::ReferenceTypeOf(const TField *field) const
{
    const TRegistryAttr *attr = m_item && field ? m_item->FindAttr(field->FieldName()) : nullptr;
    return attr ? dynamic_cast<TRegistryReferenceType *>(attr->AttrType()) : nullptr;
}

TDBEditorLookup *TfrGrid::CreateLookupEditor(const TField *field, QWidget *parent) const
{
    auto *ed = new TDBEditorLookup(parent);
    ed->SetTextMargins(TTextMargins{2, 2, 2, 2});
    TRegistryReferenceType *type = ReferenceTypeOf(field);
    TRegistryItem *referenced = type ? type->LookupRepository() : nullptr;
    TCoatedCollection *rows = referenced && referenced->RepositoryLookup()
                                  ? referenced->RepositoryLookup()->LookupCollection()
                                  : nullptr;
    // The list is the reference book's own collection in memory; the editor's dataset only walks it.
    if (rows)
    {
        auto *dataSet = new TCoatedColDataSet(ed);
        dataSet->setObjectName(QStringLiteral("ccdLookup"));
        dataSet->SetCollection(rows);
        dataSet->Open();
        auto *source = new TDataSource(ed);
        source->setObjectName(QStringLiteral("dsLookup"));
        source->SetDataSet(dataSet);
        ed->LookupParams().SetDataSource(source);
    }
    ed->LookupParams().SetKeyField(QStringLiteral("Id"));
    ed->LookupParams().SetLookupField(type ? type->LookupDisplay : QString());
    return ed;
}

bool TfrGrid::eventFilter(QObject *watched, QEvent *event)
{
    // The grid's own keys win over the form's shortcuts (Escape cancels the card otherwise).
    if (watched == ugGrid && event->type() == QEvent::ShortcutOverride)
    {
        auto *key = static_cast<QKeyEvent *>(event);
        TCoatedColDataSet *ds = ugGrid->DataSet();
        const bool editing = ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert);
        if ((key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0 &&
            (key->key() == Qt::Key_Insert || key->key() == Qt::Key_Delete || (key->key() == Qt::Key_Escape && editing)))
        {
            event->accept();
            return true;
        }
    }
    // While an inline editor is open the keys go to the editor, not here.
    if (watched == ugGrid && event->type() == QEvent::KeyPress)
    {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0)
        {
            QToolButton *button = key->key() == Qt::Key_Insert ? sbAdd : key->key() == Qt::Key_Delete ? sbRemove : nullptr;
            if (button)
            {
                if (!ugGrid->ReadOnly() && button->isEnabled() && button->isVisible())
                    button->click();
                return true;
            }
            if (TypeIntoNewLine(key))
                return true;
            if (key->key() == Qt::Key_Escape)
            {
                TCoatedColDataSet *ds = ugGrid->DataSet();
                if (ds && (ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert))
                {
                    RunGuarded(nullptr, [ds] { ds->Cancel(); });
                    return true;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_UKGridFrame.cpp"
