/*
 * Shows a document's lines in a grid with the total below, and lets the user walk through the
 * lines and reorder them. The constructor builds the controls, InitForm rearranges them, and
 * AfterConstruction opens the lines, binds the grid and attaches the card's data link last, so
 * that a refresh finds the columns in place. Enter reaches MoveToNextColumn by two routes: through
 * eventFilter when no cell is being edited, and through the delegate's closeEditor when an inline
 * editor commits. Both set m_backward first. The commodity pick lists share one initializer, which
 * carries the last picked group from one list to the next.
 */
#include "UVLEarnSpendCard.h"

#include "UKApplication.h"
#include "UKClassifier.h"
#include "UKFormSettings.h"
#include "UKGUIUtils.h"
#include "UKListClassified.h"
#include "UKRegistry.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKTreeLoader.h"
#include "UVLCardUtils.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// The grid's settings are kept under this name, so a changed value would no longer find the
// layouts users have stored.
const QString ItemsGridSettingsName = QStringLiteral("{2438803D-107B-44F6-ADAC-CCC6292EEDD4}");
// What a person types and reads in a line; the line's key, position, unit
// copy, date copy and discount share are its own business.
const QStringList ItemColumns = {QStringLiteral("Comm"),  QStringLiteral("Price"),      QStringLiteral("Qty"),
                                 QStringLiteral("Total"), QStringLiteral("TradePlace"), QStringLiteral("Remarks")};

// Starting widths that hold the caption and a usual value: names of
// commodities and organizations, sums up to millions.
void FitItemColumns(TDBGrid *grid)
{
    const QFontMetrics fm = grid->fontMetrics();
    const int margin = 2 * grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 8;
    const int number = fm.horizontalAdvance(QStringLiteral("0 000 000,00")) + margin;
    const int name = 18 * fm.averageCharWidth() + margin;
    for (int i = 0; i < grid->ColumnCount(); ++i)
    {
        TGridColumn *c = grid->Column(i);
        const TField *field = c->Field();
        // A column without a field is sized as a name. The caption's own width is the lower limit,
        // so a long heading over a narrow number is not cut.
        const bool numeric = field && (field->DataType() == ftFloat || field->DataType() == ftCurrency);
        const int caption = grid->horizontalHeader()->sectionSizeHint(c->Section());
        c->SetWidth(std::max(caption, numeric ? number : name));
    }
}

QFrame *NewPanel(QWidget *parent, const char *name)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    return panel;
}

QAction *NewMenuAction(QMenu *menu, const char *name, const QString &text)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
}
} // namespace

// ---------------------------------------------------------------------------
// Commodity picker

void TCommodityPickerInitializer::InitializeForm(TfrmUnique *form)
{
    auto *list = dynamic_cast<TfrmListClassified *>(form);
    if (!list)
        return;
    // A group of 0 means nothing has been picked yet. A list that opens with a selection keeps it,
    // since jumping to the remembered group would lead away from the current value.
    if (m_groupId != 0 && list->GetSelectedIds().isEmpty())
    {
        // The remembered group may not be in this tree; the list then stays where it opened.
        const QModelIndex node = list->frTree->FindNodeById(m_groupId);
        if (node.isValid())
            list->frTree->SelectNode(node);
    }
    // The handler holds a shared pointer to this initializer and so keeps it alive for as long as
    // the handler exists. shared_from_this needs the object to be owned by a shared_ptr already,
    // which the card's make_shared provides.
    list->AddPickupHandler(std::make_shared<TCommodityPickupHandler>(shared_from_this()));
}

void TCommodityPickupHandler::Pickup(TfrmList *list)
{
    auto *classified = dynamic_cast<TfrmListClassified *>(list);
    if (!classified)
        return;
    // With no group selected in the tree, the earlier remembered group stays.
    if (TObjTreeObject *group = classified->frTree->SelectedObject())
        m_initializer->SetGroupId(group->Id());
}

// ---------------------------------------------------------------------------
// TfrmEarnSpendCard

TfrmEarnSpendCard::TfrmEarnSpendCard(const TFormContext &context, QWidget *parent)
    : TfrmCard(context, parent)
    , m_commodityPicker(std::make_shared<TCommodityPickerInitializer>())
{
    setObjectName(QStringLiteral("frmEarnSpendCard"));

    pnlHeader = NewPanel(pnlCard, "pnlHeader");
    m_headerLayout = new QGridLayout(pnlHeader);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    edCommonTradePlace = NewLookupEditor(pnlHeader, "edCommonTradePlace", dsCardData,
                                         QStringLiteral("CommonTradePlace"), nullptr);
    // The caption is empty here because it comes from the registry, which AfterConstruction reads.
    lblCommonTradePlace = NewLabel(pnlHeader, "lblCommonTradePlace", QString(), edCommonTradePlace);
    CardLayout()->addWidget(pnlHeader);

    pnlItems = NewPanel(pnlCard, "pnlItems");
    auto *itemsLayout = new QVBoxLayout(pnlItems);
    itemsLayout->setContentsMargins(0, 0, 0, 0);
    frItems = new TfrGrid(pnlItems);
    frItems->setObjectName(QStringLiteral("frItems"));
    itemsLayout->addWidget(frItems);
    CardLayout()->addWidget(pnlItems, 1);

    // Starts below the grid; InitForm moves it into the grid frame's bottom panel when that panel
    // has a box layout, and otherwise it stays here.
    pnlDetails = NewPanel(pnlItems, "pnlDetails");
    m_detailsLayout = new QGridLayout(pnlDetails);
    m_detailsLayout->setContentsMargins(0, 0, 0, 0);
    edAccount = NewLookupEditor(pnlDetails, "edAccount", dsCardData, QStringLiteral("Account"), nullptr);
    edAccount->setMinimumWidth(140);
    lblAccount = NewLabel(pnlDetails, "lblAccount", KTr("Счет:"), edAccount);
    m_detailsLayout->addWidget(lblAccount, 0, 0);
    m_detailsLayout->addWidget(edAccount, 0, 1);
    m_detailsLayout->setColumnStretch(1, 1);
    itemsLayout->addWidget(pnlDetails);

    frItems->pmGrid->addSeparator();
    miItemUp = frItems->pmGrid->addMenu(KTr("Вверх"));
    miItemUp->setObjectName(QStringLiteral("miItemUp"));
    miItemUpOne = NewMenuAction(miItemUp, "miItemUpOne", KTr("На одну позицию"));
    miItemUpBeginning = NewMenuAction(miItemUp, "miItemUpBeginning", KTr("В начало"));
    miItemDown = frItems->pmGrid->addMenu(KTr("Вниз"));
    miItemDown->setObjectName(QStringLiteral("miItemDown"));
    miItemDownOne = NewMenuAction(miItemDown, "miItemDownOne", KTr("На одну позицию"));
    miItemDownEnding = NewMenuAction(miItemDown, "miItemDownEnding", KTr("В конец"));
    connect(miItemUpOne, &QAction::triggered, this, Guarded([this] { miItemUpOneClick(); }));
    connect(miItemUpBeginning, &QAction::triggered, this, Guarded([this] { miItemUpBeginningClick(); }));
    connect(miItemDownOne, &QAction::triggered, this, Guarded([this] { miItemDownOneClick(); }));
    connect(miItemDownEnding, &QAction::triggered, this, Guarded([this] { miItemDownEndingClick(); }));

    pnlTotal = NewPanel(pnlCard, "pnlTotal");
    auto *totalLayout = new QHBoxLayout(pnlTotal);
    totalLayout->setContentsMargins(0, 0, 0, 0);
    lblTotal = NewLabel(pnlTotal, "lblTotal", KTr("Итого"));
    lblTotalValue = NewLabel(pnlTotal, "lblTotalValue", QString());
    lblTotalMoneyType = NewLabel(pnlTotal, "lblTotalMoneyType", QString());
    QFont bold = lblTotalValue->font();
    bold.setBold(true);
    lblTotalValue->setFont(bold);
    totalLayout->addStretch(1);
    totalLayout->addWidget(lblTotal);
    totalLayout->addWidget(lblTotalValue);
    totalLayout->addWidget(lblTotalMoneyType);
    CardLayout()->addWidget(pnlTotal);

    ccdItems = new TCoatedColDataSet(this);
    ccdItems->setObjectName(QStringLiteral("ccdItems"));
    // Both handlers are set before AfterConstruction opens the data set, so the first opening
    // already runs ccdItemsAfterOpen.
    ccdItems->AfterOpen = [this](TCoatedDataSet *ds) { ccdItemsAfterOpen(ds); };
    ccdItems->AfterInsert = [this](TCoatedDataSet *ds) { ccdItemsAfterInsert(ds); };

    frItems->ugGrid->installEventFilter(this);
    // An open inline editor receives its own keys, so the filter on the grid does not see its
    // Enter. The delegate's closing hint is what tells that a cell was committed.
    connect(frItems->ugGrid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                RunGuarded(nullptr, [&] { frItemsugGridCloseEditor(hint); });
            });

    // The link has no data source yet: dsCardDataDataChange reads the document and the grid's
    // columns, which are ready only in AfterConstruction.
    m_cardLink = std::make_unique<TEventDataLink>();
    m_cardLink->OnRecordChanged = [this](TField *field) { RunGuarded(nullptr, [&] { dsCardDataDataChange(field); }); };
    resize(680, 440);
}

TfrmEarnSpendCard::~TfrmEarnSpendCard()
{
    // The filter and the card link both reach into frItems, so they are detached before the frame
    // is deleted.
    frItems->ugGrid->removeEventFilter(this);
    m_cardLink.reset();
    // The frame stores its column layout while the lines are still open.
    delete frItems;
    frItems = nullptr;
    // Comes after the frame's deletion, which needs the lines open.
    ccdItems->Close();
}

TRegistryItem *TfrmEarnSpendCard::LinesRegistryItem() const
{
    // The item is looked up by the class of the stored lines, so each kind of document gets the
    // captions and references of its own lines. Callers check the result for null.
    return GetRegistryItemOfClass(GetEarnSpend()->Lines()->StoredItemClass());
}

void TfrmEarnSpendCard::InitForm()
{
    TfrmCard::InitForm();
    // The account sits beside the grid's buttons.
    if (auto *bottom = qobject_cast<QBoxLayout *>(frItems->pnlBottom->layout()))
    {
        pnlDetails->setParent(frItems->pnlBottom);
        bottom->addWidget(pnlDetails, 1);
    }
    QWidget::setTabOrder(frItems->ugGrid, edCommonTradePlace);
    // The lists of the references, for every editor of the card's fields.
    ApplyRegistryToEditors(this, dsCardData, GetRegistryItem());
    // Set on the editor itself, so the question about overwriting the lines comes before the new
    // value is posted, while it can still be refused.
    edCommonTradePlace->BeforePost = [this](TDBEditor *sender, TVariant &value, bool &doPost) {
        edCommonTradePlaceBeforePost(sender, value, doPost);
    };
}

void TfrmEarnSpendCard::AfterConstruction()
{
    TfrmCard::AfterConstruction();
    ApplyRegistryToDataSetFields(codCardData, GetRegistryItem());
    TRegistryItem *lines = LinesRegistryItem();
    // The collection is given before Open, and the opening applies the registry to the line fields
    // through ccdItemsAfterOpen. The grid's columns are set up after that, when the fields exist.
    frItems->dsGrid->SetDataSet(ccdItems);
    ccdItems->SetCollection(GetEarnSpend()->Lines());
    ccdItems->Open();
    // The column set and the starting widths come first: the user's stored layout then applies over them.
    TDBGrid *grid = frItems->ugGrid;
    grid->SetDataSource(frItems->dsGrid);
    grid->SetColumnFields(ItemColumns);
    ApplyRegistryToGridColumns(grid, lines);
    FitItemColumns(grid);
    frItems->Setup(lines, ItemsGridSettingsName,
                   [this](TDBEditorLookupPickManager *, TDBEditorLookup *editor, TDBPickerEditorButton *button) {
                       // Only editors of the commodity column get the initializer. They all
                       // receive the same object, so a group picked in one line is offered in the
                       // next.
                       if (editor->DataField().compare(QLatin1String("Comm"), Qt::CaseInsensitive) == 0)
                           button->ListFormInitializers.append(m_commodityPicker);
                   },
                   this, QString());
    // Without a registry item or attribute the label is reduced to the colon.
    const TRegistryAttr *tradePlace = lines ? lines->FindAttr(QStringLiteral("TradePlace")) : nullptr;
    lblCommonTradePlace->setText((tradePlace ? tradePlace->Caption : QString()) + QLatin1Char(':'));

    // Attached only now that the columns exist. The direct call after it fills the total and the
    // column state without waiting for a first change.
    m_cardLink->SetDataSource(dsCardData);
    dsCardDataDataChange(nullptr);
}

void TfrmEarnSpendCard::ccdItemsAfterOpen(TCoatedDataSet *dataSet)
{
    if (TRegistryItem *lines = LinesRegistryItem())
        ApplyRegistryToDataSetFields(dataSet, lines);
}

void TfrmEarnSpendCard::ccdItemsAfterInsert(TCoatedDataSet *dataSet)
{
    // A new line takes the document's common trade place at once; with none set (0) the field is
    // left alone.
    const TId common = GetEarnSpend()->CommonTradePlace();
    if (common != 0)
        dataSet->FieldByName(QStringLiteral("TradePlace"))->SetValue(TVariant(common));
    TDBGrid *grid = frItems->ugGrid;
    TGridColumn *comm = FindGridColumn(grid, QStringLiteral("Comm"));
    // Without a commodity column, a current row or a model there is no cell to open, and the line
    // simply stays inserted.
    const int row = dataSet->CurrentRow();
    if (!comm || row < 0 || !grid->model())
        return;
    const QModelIndex index = grid->model()->index(row, comm->Section());
    grid->setCurrentIndex(index);
    grid->setFocus(Qt::OtherFocusReason);
    // Opens the editor on the commodity, so the user can type a new line straight away.
    grid->edit(index);
}

// Refreshes what depends on the document as a whole. The changed field is ignored and everything
// is read again, which lets AfterConstruction call this with null.
void TfrmEarnSpendCard::dsCardDataDataChange(TField *)
{
    TEarnSpend *doc = GetEarnSpend();
    if (!doc)
        return;
    QString text;
    GetAttrDisplayText(doc, QStringLiteral("Total"), &GetRegistry(), text);
    lblTotalValue->setText(text);
    text.clear();
    GetAttrDisplayText(doc, QStringLiteral("MoneyType"), &GetRegistry(), text);
    lblTotalMoneyType->setText(text);
    if (TGridColumn *column = FindGridColumn(frItems->ugGrid, QStringLiteral("TradePlace")))
    {
        // A common trade place rules over the lines, so their own column turns read-only and takes
        // the button colour. An invalid QColor clears that colour once the common place is
        // removed.
        const bool common = doc->CommonTradePlace() != 0;
        column->ReadOnly = common;
        column->Color = common ? frItems->ugGrid->palette().color(QPalette::Button) : QColor();
        frItems->ugGrid->viewport()->update();
    }
}

// Asks before a common trade place replaces different ones in the lines. Clearing the field (null
// or 0) overwrites nothing and passes without a question.
void TfrmEarnSpendCard::edCommonTradePlaceBeforePost(TDBEditor *, TVariant &value, bool &doPost)
{
    if (value.IsNull() || value.AsInt64() == 0)
        return;
    const TId place = value.AsInt64();
    TEarnSpendContent *lines = GetEarnSpend()->Lines();
    lines->LoadAll();
    bool differs = false;
    // Lines with no place do not count as different. For a new place 7, lines holding 0, 7, 7 pass
    // silently, while 0, 7, 9 stop at the 9 and raise the question.
    for (int i = 0; i < lines->Count() && !differs; ++i)
        differs = lines->Line(i)->TradePlace() != 0 && lines->Line(i)->TradePlace() != place;
    if (!differs)
        return;
    const TRegistryItem *item = LinesRegistryItem();
    const TRegistryAttr *attr = item ? item->FindAttr(QStringLiteral("TradePlace")) : nullptr;
    const QString caption = attr ? attr->Caption : QStringLiteral("TradePlace");
    // A refusal only withholds the post; the lines are not touched here in either case.
    if (!AskYesNo(Format(KTr("Поле \"%s\" у всех элементов состава будет изменено. Продолжить?"), {caption}),
                  mikQuestion, true))
        doPost = false;
}

// Qt offers a key as ShortcutOverride before it sends the KeyPress. The move is made at that first
// stage, and accepting the event keeps Enter from going to a shortcut; the KeyPress that follows
// is then dropped, or one press would move two cells.
bool TfrmEarnSpendCard::eventFilter(QObject *watched, QEvent *event)
{
    // Enter that moves through the lines is the grid's, not the card's default button.
    if (watched == frItems->ugGrid && event->type() == QEvent::ShortcutOverride)
    {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        {
            bool handled = false;
            RunGuarded(nullptr, [&] { frItemsugGridKeyPress(key, handled); });
            if (handled)
            {
                m_swallowEnter = true;
                event->accept();
                return true;
            }
        }
    }
    if (watched == frItems->ugGrid && event->type() == QEvent::KeyPress)
    {
        auto *key = static_cast<QKeyEvent *>(event);
        if (m_swallowEnter && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter))
        {
            // Cleared by the first Enter it drops, so the next press moves again.
            m_swallowEnter = false;
            return true;
        }
        bool handled = false;
        RunGuarded(nullptr, [&] { frItemsugGridKeyPress(static_cast<QKeyEvent *>(event), handled); });
        if (handled)
            return true;
    }
    return TfrmCard::eventFilter(watched, event);
}

void TfrmEarnSpendCard::frItemsugGridKeyPress(QKeyEvent *event, bool &handled)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return;
    // An open inline editor takes its own Enter.
    if (frItems->ugGrid->EditorOpen())
        return;
    // Set afresh on each Enter, because MoveToNextColumn takes its direction from this member and
    // not from a parameter.
    m_backward = event->modifiers() & Qt::ShiftModifier;
    handled = MoveToNextColumn();
}

void TfrmEarnSpendCard::frItemsugGridCloseEditor(QAbstractItemDelegate::EndEditHint hint)
{
    // Enter commits and closes with SubmitModelCache; Tab and Escape give other hints.
    if (hint != QAbstractItemDelegate::SubmitModelCache)
        return;
    // The closing hint carries no key event, so the state of Shift is asked from the application.
    m_backward = QApplication::keyboardModifiers() & Qt::ShiftModifier;
    MoveToNextColumn();
}

bool TfrmEarnSpendCard::MoveToNextColumn()
{
    TDBGrid *grid = frItems->ugGrid;
    const int count = grid->ColumnCount();
    // The first line of a new document is still being inserted and counts as no record yet.
    if (count == 0 || !ccdItems->Active() || ccdItems->CurrentRow() < 0)
        return false;
    const int direction = m_backward ? -1 : 1;
    // The current cell is known by its section, while the loop below steps through column
    // positions, so the section is first turned into a position. With no current cell the search
    // starts from position 0.
    const int section = grid->currentIndex().isValid() ? grid->currentIndex().column() : -1;
    int current = 0;
    for (int i = 0; i < count; ++i)
        if (grid->Column(i)->Section() == section)
            current = i;
    int pos = current;
    bool wrapped = false;
    // Steps over hidden columns and wraps at either end. With 6 columns, going forward from 5
    // gives 6, which wraps to 0; going back from 0 gives -1, which wraps to 5. Coming round to the
    // starting column ends the loop, so a single visible column still leads to the same column of
    // the next line.
    do
    {
        pos += direction;
        if (pos >= count || pos < 0)
        {
            pos = (pos + count) % count;
            wrapped = true;
        }
    } while (pos != current && !grid->Column(pos)->Visible());
    if (wrapped)
    {
        if (direction > 0)
            ccdItems->Next();
        else
            ccdItems->Prior();
        // Past the last line, or before the first when going back, the current cell is left as it
        // was and the caller learns that no move was made.
        if (direction > 0 ? ccdItems->Eof() : ccdItems->Bof())
            return false;
    }
    grid->setCurrentIndex(grid->model()->index(ccdItems->CurrentRow(), grid->Column(pos)->Section()));
    return true;
}

// Moves the current line by delta places, cutting the target to the ends of the list.
void TfrmEarnSpendCard::MoveCurrentItem(int delta)
{
    const int from = ccdItems->CurrentRow();
    TCoatedCollection *lines = GetEarnSpend()->Lines();
    if (from < 0)
        return;
    ccdItems->CheckBrowseMode();
    // With 5 lines and the current one at 1, a delta of -5 gives -4, cut to 0, and a delta of 5
    // gives 6, cut to 4. A line already at that end has target equal to from, and nothing is
    // moved.
    const int target = std::min(std::max(from + delta, 0), lines->Count() - 1);
    if (target == from)
        return;
    lines->Move(from, target);
    // The cursor follows the moved line, and the grid keeps its column, so repeated moves carry
    // the same line on.
    ccdItems->SetCurrentRow(target);
    if (QModelIndex cur = frItems->ugGrid->currentIndex(); cur.isValid())
        frItems->ugGrid->setCurrentIndex(frItems->ugGrid->model()->index(target, cur.column()));
}

void TfrmEarnSpendCard::miItemUpBeginningClick()
{
    // The full count is more than any line's distance to the start, so MoveCurrentItem cuts the
    // target to 0.
    MoveCurrentItem(-GetEarnSpend()->Lines()->Count());
}

void TfrmEarnSpendCard::miItemDownEndingClick()
{
    MoveCurrentItem(GetEarnSpend()->Lines()->Count());
}

namespace {
// Runs during static initialization and ties the size and position settings to this form class;
// the comma operator only supplies a value for the constant.
const bool Associated = (AssociateFormSettings<TfrmEarnSpendCard, TUniqueFormSizePosSettings>(), true);
} // namespace

#include "moc_UVLEarnSpendCard.cpp"
