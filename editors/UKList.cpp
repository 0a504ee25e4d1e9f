/*
 * Builds the common list window: a grid of stored records with actions, a filter, an optional
 * totals footer and, for pickers, a choice of records. LoadItems is the centre: it takes the query
 * of BuildQuery, lets the filter add its condition and parameters, opens the collection, then
 * restores the current row, sort order, footer and column widths. Filter changes, notifications,
 * F5 and a dropped sort all come back to it. InitForm must run before AfterConstruction, as it
 * makes the collection and the filter that the first load uses. Pick mode comes from the
 * registration and decides which widgets exist, so code touching them tests the kind or the
 * pointer first.
 */
#include "UKList.h"
#include "UDBEditor.h"
#include "UKAmountSum.h"
#include "UKApplication.h"
#include "UKCard.h"
#include "UKCoatedObjectInitializer.h"
#include "UKCoatedObjectRegistry.h"
#include "UKCommitCheck.h"
#include "UKConfirmedChange.h"
#include "UKControlConsumer.h"
#include "UKCustomizeGrid.h"
#include "UKDelayedCursor.h"
#include "UKGridExport.h"
#include "UKException.h"
#include "UKGUIUtils.h"
#include "UKGridTextDelegate.h"
#include "UKKernelImages.h"
#include "UKNotifier.h"
#include "UKQueryWorks.h"
#include "UKRegistryBinding.h"
#include "UKStorageException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QShortcut>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {
const int ListCursorDelay = 200;
const TCoatedClassRegistrar<TListSettings> UKListRegListSettings;
// The comma expression makes the association run while the program's static objects are
// initialised; the constant itself holds nothing but true.
const bool ListSettingsAssociated = (AssociateFormSettings<TfrmList, TListSettings>(), true);

// Numbers are summed in a footer; other fields count their rows.
bool FooterSumsField(const TField *field)
{
    // Besides choosing between a sum and a count, this decides how AggregateOfAll builds its
    // columns and how CalcText reads them, so both must go on asking the same function.
    const TAttrType type = field->AttrType();
    return type == atInteger || type == atInt64 || type == atFloat || type == atCurrency;
}

// Reads a semicolon list from the registration. " Name ; ;Code" splits into " Name ", " " and
// "Code"; the blank part is dropped and the others trimmed, giving "Name" and "Code". Empty text
// gives an empty list, which InitForm takes as no footer.
QStringList SplitNames(const QString &text)
{
    QStringList out;
    for (const QString &s : text.split(u';', Qt::SkipEmptyParts))
        if (!s.trimmed().isEmpty())
            out << s.trimmed();
    return out;
}

} // namespace

// Answers 0 for a null pointer and for an object that is not a stored record, since the cast gives
// null in both cases. Callers throughout the form take 0 as "no object" and skip it.
TId IdOfObject(const TCoatedObject *obj)
{
    const auto *stored = dynamic_cast<const TStoredObject *>(obj);
    return stored ? stored->Id() : 0;
}

// ---- registration

void TListRegInfo::AssignTo(TCoatedObject &target) const
{
    TRegInfo::AssignTo(target);
    // A target of another registration type gets just the base part copied above.
    if (auto *reg = dynamic_cast<TListRegInfo *>(&target))
    {
        reg->ItemClass = ItemClass;
        reg->OverrideClass = OverrideClass;
    }
}

// Registers this one object up to three times, changing its id and kind between the calls.
// "GoodsList" loses its last four letters, and the stem "Goods" gives "GoodsMultiPickList" and
// "GoodsSinglePickList"; an id without the "List" ending serves as the stem whole.
void TListRegInfo::RegisterWithPickLists(TFormManager &manager, bool multi, bool single)
{
    const QString id = Id;
    const TPickListKind kind = PickListKind;
    const QString stem = id.endsWith(QLatin1String("List")) ? id.left(id.size() - 4) : id;
    Register(manager);
    if (multi)
    {
        Id = stem + QStringLiteral("MultiPickList");
        PickListKind = plkMulti;
        Register(manager);
    }
    if (single)
    {
        Id = stem + QStringLiteral("SinglePickList");
        PickListKind = plkSingle;
        Register(manager);
    }
    // The object goes on describing the plain list, so the id and kind it came with are put back
    // after the picker registrations.
    Id = id;
    PickListKind = kind;
}

// ---- filter

void TListFilter::GetCondition(QString &) const {}

// Joins the filter's condition to the one the query already has rather than replacing it.
// LoadItems calls this once for a plain query and once for each part of a union, so a descendant's
// condition must make sense in each part.
void TListFilter::ApplyToQuery(ISelectQueryText &query) const
{
    QString condition;
    GetCondition(condition);
    query.SetWhere(AndConditions(query.Where(), condition));
}

void TListFilter::SetParams(IQuery &) const {}

void TListFilter::BindParam(IQuery &query, const QString &name, const TVariant &value)
{
    // A parameter that the query does not name is passed over, so a filter may offer a value whose
    // condition was left out of the text.
    const int index = query.FindParam(name);
    if (index >= 0)
        query.SetParamValue(index, value);
}

// Opens a bracket in which several attributes can change at the cost of one reload. Brackets nest,
// and each needs its EndChange, also when an exception passes through; otherwise the level stays
// raised and later changes no longer reload the list.
void TListFilter::BeginChange()
{
    ++m_changeLevel;
}

void TListFilter::EndChange()
{
    // Just the outermost bracket asks for a reload: with two open, the first close takes the level
    // from 2 to 1 and does nothing, the second reaches 0 and sends the request. A close without an
    // open bracket leaves the level at 0 and sends nothing.
    if (m_changeLevel > 0 && --m_changeLevel == 0)
    {
        TVariant result;
        CallSpecialConsumer(RequestReload, {}, result);
    }
}

void TListFilter::AttrChanged(int index)
{
    // A single change gets a bracket of its own, so it reloads the list once. Inside an outer
    // bracket the level merely goes from 1 to 2 and back, and the reload waits for the outer one.
    BeginChange();
    try
    {
        TCoatedObject::AttrChanged(index);
    }
    catch (...)
    {
        // The bracket must close on failure too, or the raised level would hold back the reloads
        // of later changes.
        EndChange();
        throw;
    }
    EndChange();
}

// ---- selection view

TObjectListView::TObjectListView(QWidget *parent)
    : QListWidget(parent)
{
    setObjectName(QStringLiteral("lvSelection"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(true);
}

// Keeps one item per id: a known id returns its present item and the new caption is ignored. The
// item is entered both in the widget and in m_byId, and these two must change together, as HasId
// and RemoveId rely on the map.
QListWidgetItem *TObjectListView::AddId(TId id, const QString &caption)
{
    if (QListWidgetItem *found = m_byId.value(id))
        return found;
    auto *item = new QListWidgetItem(caption);
    item->setData(Qt::UserRole, QVariant::fromValue<qint64>(id));
    addItem(item);
    m_byId.insert(id, item);
    return item;
}

void TObjectListView::RemoveId(TId id)
{
    // Deleting a QListWidgetItem also takes it out of its list widget. For an unknown id take
    // gives null, and deleting null does nothing.
    delete m_byId.take(id);
}

void TObjectListView::ClearIds()
{
    // The map is emptied first, because clear deletes the items its pointers refer to.
    m_byId.clear();
    clear();
}

TId TObjectListView::IdOf(const QListWidgetItem *item) const
{
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

// Gives the ids in the order shown, which is by caption as the view sorts itself, not in the order
// they were added.
TIdArray TObjectListView::Ids() const
{
    TIdArray ids;
    for (int i = 0; i < count(); ++i)
        ids << IdOf(item(i));
    return ids;
}

TIdArray TObjectListView::SelectedIds() const
{
    TIdArray ids;
    for (int i = 0; i < count(); ++i)
        if (item(i)->isSelected())
            ids << IdOf(item(i));
    return ids;
}

// ---- list collection

IQueryPtr TListCollection::CreateAggregateQuery(const QString &columns, const QString &groupBy,
                                                const QString &condition) const
{
    // The aggregate has to cover the same rows as the list, so it starts from the text kept by the
    // last SetLoadText, either a plain select or a union. Before such a load there is neither, and
    // the caller gets null.
    const ISelectQueryTextPtr text = LoadText();
    const IUnionSelectQueryTextPtr unionText = LoadUnionText();
    if (!text && !unionText)
        return nullptr;
    const IStoragePtr storage = GetStorage(Storage());
    QString from, where;
    if (text)
    {
        from = text->From();
        where = text->Where().trimmed();
    }
    else
    {
        // The parts as they were loaded; their order means nothing to an aggregate.
        auto parts = std::make_shared<TUnionSelectQueryText>();
        // Copies the parts with their union kinds into a fresh text, so that the list's own text
        // is left untouched.
        for (int i = 0; i < unionText->PartCount(); ++i)
            parts->AddPart(unionText->GetPart(i), unionText->GetUnionKind(i));
        // A union has no single FROM to count over, so its whole text becomes a subquery. The
        // parts carry their own conditions inside it, which is why where stays empty here and the
        // caller's condition applies to the combined rows.
        from = QStringLiteral("(%1) UnionRows").arg(storage->GetSQLText(parts));
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columns, from);
    where = AndConditions(where, condition);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!groupBy.isEmpty())
        sql += QStringLiteral(" GROUP BY ") + groupBy;
    const IQueryPtr query = storage->CreateQuery(sql);
    // The copied conditions still name the filter's parameters, so they are bound here as for the
    // load itself. Parameters of the caller's own condition are left to the caller, as LoadHolds
    // does.
    BindLoadParams(*query);
    return query;
}

// Tells whether the rows of the load include this id, so that LoadItems can skip looking for a row
// that the filter has shut out. True also means "not known": false is answered only after the
// database has counted no such row.
bool TListCollection::LoadHolds(TId id) const
{
    const ISelectQueryTextPtr text = LoadText();
    const TStoredRecordClass *cls = StoredItemClass();
    // The question is put to the database just for a paged list over the class's own table with
    // the single key Id. With a join or a union the bare column name could be ambiguous or mean
    // something else, so those answer true and leave the search to the caller.
    if (PageSize() <= 0 || !text || !cls || cls->GetKeyFields() != QStringList{QStringLiteral("Id")} ||
        text->From().trimmed().compare(cls->GetTableName(), Qt::CaseInsensitive) != 0)
        return true;
    const IQueryPtr query =
        CreateAggregateQuery(QStringLiteral("COUNT(*)"), QString(), QStringLiteral("Id = :ListLoadHoldsId"));
    // The filter's parameters stand in the same statement, hence a parameter name that a filter is
    // unlikely to use.
    query->SetParamValueByName(QStringLiteral("ListLoadHoldsId"), TVariant(id));
    query->Execute();
    return query->Next() && query->GetValue(0).AsInt64() > 0;
}

// ---- footer

TGridFooter::TGridFooter(QWidget *parent, const QStringList &totalFields, TCoatedCollection *collection,
                         TDBGrid *grid)
    : QWidget(parent)
    , m_collection(collection)
    , m_grid(grid)
{
    setObjectName(QStringLiteral("GridFooter"));
    TCoatedColDataSet *ds = grid->DataSet();
    // Names without a field in the dataset are dropped here, so the dataset must be open with its
    // fields before the footer is made; InitForm opens it on the empty collection first.
    for (const QString &name : totalFields)
        if (ds && ds->FindField(name))
            m_fields << name;
    QFont f = grid->font();
    f.setBold(true);
    setFont(f);
    setFixedHeight(fontMetrics().height() + 6);
    QHeaderView *h = grid->horizontalHeader();
    // A section dragged narrower than its total is widened again at once. SetWidth is called just
    // when the width is too small, so the resize it causes finds enough room and the chain ends.
    connect(h, &QHeaderView::sectionResized, this, [this] {
        WidenToTotals();
        update();
    });
    connect(h, &QHeaderView::sectionMoved, this, [this] { update(); });
    connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
}

// Works out all the texts afresh: over the selected rows when two or more are selected, otherwise
// over the whole list. The texts are kept in m_texts so that painting and widening need no sums of
// their own.
void TGridFooter::Recalculate()
{
    // A call that comes in while the totals are being worked out returns at once; the run already
    // under way finishes its texts. The flag is cleared on the exception path too, or the footer
    // would stay frozen after one failed query.
    if (m_calculating)
        return;
    m_calculating = true;
    try
    {
        QList<TCoatedObject *> rows;
        const QModelIndexList selected =
            m_grid->selectionModel() ? m_grid->selectionModel()->selectedRows() : QModelIndexList();
        // One selected row is just the cursor's place, so it counts as no selection and the totals
        // cover the list.
        const bool all = selected.size() < 2;
        if (!all)
            if (TCoatedColDataSet *ds = m_grid->DataSet())
                for (const QModelIndex &i : selected)
                    if (TCoatedObject *obj = ds->Collection()->GetItem(i.row()))
                        rows << obj;
        // Underlined totals tell the user that they belong to the selection and not to the whole
        // list.
        m_underlined = !all;
        m_texts.clear();
        TFooterSums aggregated;
        if (all)
            AggregateOfAll(aggregated);
        // The key is in upper case, so the case in which the registration spells a field does not
        // matter; CalcText uses the same rule for the aggregated sums.
        for (const QString &name : std::as_const(m_fields))
            m_texts.insert(name.toUpper(), CalcText(name, rows, all, aggregated));
    }
    catch (...)
    {
        m_calculating = false;
        throw;
    }
    m_calculating = false;
    QFont f = font();
    f.setUnderline(m_underlined);
    setFont(f);
    WidenToTotals();
    update();
}

// Only ever widens a column, so a total is not cut while a wider choice of the user stays. Hidden
// columns and fields without a column are passed over.
void TGridFooter::WidenToTotals()
{
    for (const QString &name : std::as_const(m_fields))
        if (TGridColumn *c = FindGridColumn(m_grid, name); c && c->Visible())
        {
            // The margins paintEvent leaves beside the text.
            const int need = fontMetrics().horizontalAdvance(Text(name)) + 6;
            if (c->Width() < need)
                c->SetWidth(need);
        }
}

// Fills sums with what one database query can answer and leaves out the rest; CalcText goes
// through the rows for a field it does not find here. For an unpaged list nothing is filled in.
void TGridFooter::AggregateOfAll(TFooterSums &sums) const
{
    // A paged list holds only the pages it has shown: the database sums the rest, every
    // field of the footer in one aggregate, as each one costs a pass over the filtered rows.
    const auto *list = dynamic_cast<const TListCollection *>(m_collection);
    TCoatedColDataSet *ds = m_grid->DataSet();
    if (!list || list->PageSize() <= 0 || !ds)
        return;
    const TStoredRecordClass *cls = list->StoredItemClass();
    if (!cls)
        return;
    const QStringList stored = cls->GetStoredFields(list->Storage());
    QStringList summed, summedNames, counted;
    QList<bool> money;
    for (const QString &name : m_fields)
    {
        const TField *field = ds->FindField(name);
        // A field that is not stored has no column to sum in the database, so it is left out of
        // the query.
        if (!field || !stored.contains(field->FieldName(), Qt::CaseInsensitive))
            continue;
        if (FooterSumsField(field))
        {
            // Money is added as the rows show it, in kopecks: the database's sum of doubles drifts.
            money << (field->AttrType() == atCurrency);
            summed << field->FieldName().toUpper();
            summedNames << field->FieldName();
        }
        else
            counted << field->FieldName().toUpper();
    }
    if (summed.isEmpty() && counted.isEmpty())
        return;
    qint64 count = 0;
    bool read = false;
    // The form decides how an amount is split into columns, and the column list and the reading
    // below must use the same one. Insert replaces an earlier entry, so another round with a
    // different form leaves one result per field.
    ReadAmountParts([&](TAmountPartsForm form) {
        QStringList columns;
        for (int i = 0; i < summed.size(); ++i)
            if (money[i])
                columns << AmountPartsSums(summedNames[i], form);
            else
                columns << QStringLiteral("SUM(%1)").arg(summedNames[i]);
        // The count stands last, so its index is the number of columns less one, whatever number
        // of columns the amounts before it take.
        columns << QStringLiteral("COUNT(*)");
        const IQueryPtr query = list->CreateAggregateQuery(columns.join(QStringLiteral(", ")));
        if (!query)
            return;
        read = true;
        query->Execute();
        const bool hasRow = query->Next();
        count = hasRow ? query->GetValue(int(columns.size()) - 1).AsInt64() : 0;
        // Walks the result in step with the column list: a plain sum takes one column, an amount
        // as many as its form says. If an amount took three, a plain sum after it would be read
        // from column 3. Adding a column above means moving this index to match.
        int column = 0;
        for (int i = 0; i < summed.size(); ++i)
        {
            TFooterSum sum{TVariant(0.0), count};
            if (money[i])
            {
                TAmountSum parts;
                if (hasRow)
                    parts.AddParts(*query, column, form);
                // An amount that could not be added up stops the footer with its message instead
                // of showing a wrong total.
                if (!parts.Error.isEmpty())
                    throw EConvertError(parts.Error);
                sum.Sum = TVariant(parts.Value);
                column += AmountPartsColumns(form);
            }
            else
            {
                // SUM over no rows is NULL in SQL, and the 0.0 set above then stands, so an empty
                // list shows zero.
                if (hasRow && !query->GetValue(column).IsNull())
                    sum.Sum = query->GetValue(column);
                ++column;
            }
            sums.insert(summed[i], sum);
        }
    });
    // Without a query there is nothing to report; inserting a count of 0 would make CalcText
    // believe it and skip its own count.
    if (!read)
        return;
    // All counted fields share the one row count: the footer counts rows, with empty values
    // included.
    for (const QString &name : std::as_const(counted))
        sums.insert(name, {TVariant(0.0), count});
}

// Gives the text under one column: a formatted sum for numbers, the number of rows for other
// types. The figures come from the selected rows, from the database's aggregate or from a pass
// over the collection. An unknown field gives an empty text.
QString TGridFooter::CalcText(const QString &fieldName, const QList<TCoatedObject *> &rows, bool all,
                              const TFooterSums &aggregated) const
{
    TCoatedColDataSet *ds = m_grid->DataSet();
    TField *field = ds ? ds->FindField(fieldName) : nullptr;
    if (!field)
        return QString();
    const TAttrType type = field->AttrType();
    const bool numeric = FooterSumsField(field);
    // Sums of money add up the kopecks each row shows: a double loses the kopecks of a large total.
    double sum = 0;
    TAmountSum money;
    qint64 count = 0;
    auto add = [&](TCoatedObject *obj) {
        // The row is counted before its value is looked at, so rows with an empty value count but
        // add nothing to a sum.
        ++count;
        if (!numeric)
            return;
        const TVariant v = obj->AttrValue(field->AttrIndex());
        if (v.IsNull())
            return;
        if (type == atCurrency)
            money.Add(v.AsCurrency());
        else
            sum += v.AsDouble();
    };
    if (all)
    {
        // An entry is found just for fields that AggregateOfAll could answer. For the others the
        // collection is walked from item 0 until HasItem says there is no more.
        if (const auto found = aggregated.constFind(field->FieldName().toUpper()); found != aggregated.cend())
        {
            sum = found->Sum.AsDouble();
            money.Value = found->Sum.AsCurrency();
            count = found->Count;
        }
        else
            for (int i = 0; m_collection->HasItem(i); ++i)
                add(m_collection->GetItem(i));
    }
    else
        for (TCoatedObject *obj : rows)
            add(obj);
    switch (type)
    {
    case atInteger:
    case atInt64:
        // The sum is kept as a double for all plain numbers, so it is rounded to the nearest whole
        // number before it is shown without decimals.
        return QString::number(qint64(std::llround(sum)));
    case atFloat:
    case atCurrency:
    {
        if (!money.Error.isEmpty())
            throw EConvertError(money.Error);
        const TVariant total = type == atCurrency ? TVariant(money.Value) : TVariant(sum);
        // The field's own text handler comes first, then its display format, then the plain value,
        // so that a total can look like the cells above it.
        if (field->OnGetText)
        {
            QString text;
            field->OnGetText(field, total, true, text);
            return text;
        }
        if (!field->DisplayFormat.isEmpty())
            return FormatNumber(field->DisplayFormat, total);
        return total.AsString();
    }
    default:
        return QString::number(count);
    }
}

void TGridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    p.setPen(palette().color(QPalette::ButtonText));
    QHeaderView *h = m_grid->horizontalHeader();
    // The section positions are relative to the grid's viewport, while the painting is relative to
    // the footer. If the viewport starts at global x 130 and the footer at 100, the offset is 30,
    // and a section at 50 is painted at 80.
    const int offset = m_grid->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
    for (const QString &name : std::as_const(m_fields))
    {
        TGridColumn *c = FindGridColumn(m_grid, name);
        if (!c || !c->Visible())
            continue;
        const QRect r(offset + h->sectionViewportPosition(c->Section()), 0, h->sectionSize(c->Section()), height());
        p.drawText(r.adjusted(2, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, Text(name));
    }
}

// ---- the list form

// Reloads the list when a change bracket of its filter closes.
class TfrmList::TFilterConsumer : public TControlConsumer
{
public:
    explicit TFilterConsumer(TfrmList *list)
        : TControlConsumer(list)
        , m_list(list)
    {
    }
    void SpecialRequest(TEventNotifier *sender, int code, const TVariantDynArray &params, TVariant &result) override
    {
        // Just the reload request is taken here; other requests go on to the base consumer, which
        // must still see them.
        if (code == TListFilter::RequestReload)
            m_list->LoadItems();
        else
            TControlConsumer::SpecialRequest(sender, code, params, result);
    }

private:
    TfrmList *m_list;
};

namespace {
// Follows the dataset of the grid into the action state.
class TItemsLink : public TDataLink
{
public:
    explicit TItemsLink(TfrmList *list)
        : m_list(list)
    {
    }
    // Scrolling and content changes can alter whether there is a row to edit, copy or delete, so
    // each of these events refreshes the actions.
    void DataSetChanged() override { m_list->UpdateActionState(); }
    void DataSetScrolled(int) override { m_list->UpdateActionState(); }
    void ActiveChanged() override { m_list->UpdateActionState(); }

private:
    TfrmList *m_list;
};

// A picker paints the rows already picked silver.
class TPickedRowDelegate : public TGridTextDelegate
{
public:
    explicit TPickedRowDelegate(TfrmList *list)
        : TGridTextDelegate(list)
        , m_list(list)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The grid's text delegate declares no initStyleOption of its own, so going straight to
        // the style's delegate skips nothing.
        QStyledItemDelegate::initStyleOption(option, index);
        // A selected row keeps the selection colour; silver would hide which rows are selected.
        if (option->state & QStyle::State_Selected)
            return;
        const TId id = IdOfObject(m_list->Collection()->GetItem(index.row()));
        if (id == 0)
            return;
        // Each cell asks: the chosen objects' view answers by its index, not by a list of all ids.
        const TObjectListView *view = m_list->SelectionView();
        if (view ? view->HasId(id) : m_list->GetSelectedIds().contains(id))
            option->backgroundBrush = QColor(0xC0, 0xC0, 0xC0);
    }

private:
    TfrmList *m_list;
};

// Forgets the list when it goes; once the card saved, the new object is
// picked (single-pick) or made current, and the handler leaves the card.
class TListNewObjectHandler : public TDialogActionHandler, public std::enable_shared_from_this<TListNewObjectHandler>
{
public:
    explicit TListNewObjectHandler(TfrmList *list)
        : m_list(list)
    {
    }
    // Runs once per new card. An id of 0, from a dialog that is no card or a card without a stored
    // object, changes nothing in the list, though the handler is taken off even then.
    void AfterOK(TfrmGenericMDIDlg *dialog) override
    {
        auto *card = dynamic_cast<TfrmCard *>(dialog);
        const TId id = card ? card->GetObjectId() : 0;
        // The dialog may hold the last reference to this handler, and removing it would then
        // destroy the object in the middle of its own method. The local pointer keeps it alive
        // until the return.
        const std::shared_ptr<TListNewObjectHandler> self = shared_from_this();
        dialog->RemoveActionHandler(self);
        // The list can be closed while its card is still open; the QPointer has then become null.
        if (!m_list || id == 0)
            return;
        if (m_list->PickListKind() == plkSingle)
        {
            m_list->AddIdsToSelection({id});
            m_list->DoPickup();
        }
        else
            m_list->ccdItems->Locate(QStringLiteral("Id"), TVariant(id));
    }

private:
    QPointer<TfrmList> m_list;
};

QPushButton *MakeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// A named frame whose children stand in a row without margins.
QHBoxLayout *MakeRowPanel(QWidget *parent, const char *name, QFrame *&panel)
{
    panel = new QFrame(parent);
    panel->setObjectName(QLatin1String(name));
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    return row;
}

// The tool bar and the filters beside it, left to right while they fit and on a line of
// their own below when they do not: a tool bar too narrow for its widgets hides them
// behind its extension button, which outside a main window opens nothing.
class UKListToolRowLayout : public QLayout
{
public:
    explicit UKListToolRowLayout(QWidget *parent)
        : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(0);
    }
    ~UKListToolRowLayout() override
    {
        // A layout owns its items, so they are deleted here. The widgets in them belong to their
        // parent and stay.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    // Measures with the same code that places the items, so the height promised for a width
    // matches the lines that setGeometry makes.
    int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
    // Asks for all the items on a single line; the row breaks into more lines only when the window
    // gives less.
    QSize sizeHint() const override
    {
        int width = 0, height = 0;
        for (const QLayoutItem *item : m_items)
            if (!item->isEmpty())
            {
                width += Need(item);
                height = std::max(height, item->sizeHint().height());
            }
        const QMargins m = contentsMargins();
        return {width + m.left() + m.right(), height + m.top() + m.bottom()};
    }
    // One item to a line at the narrowest.
    QSize minimumSize() const override
    {
        int width = 0;
        for (const QLayoutItem *item : m_items)
            if (!item->isEmpty())
                width = std::max(width, item->minimumSize().width());
        const QMargins m = contentsMargins();
        // The height belongs to the narrowest width, where the items may stand on lines of their
        // own, so the minimum is rather tall.
        return {width + m.left() + m.right(), heightForWidth(width + m.left() + m.right())};
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        Arrange(rect, true);
    }

private:
    // An item that grows (a name filter) needs its least width to stand on a line; the
    // rest their preferred one.
    static int Need(const QLayoutItem *item)
    {
        const int least = item->minimumSize().width();
        const int wanted = item->expandingDirections() & Qt::Horizontal ? least : item->sizeHint().width();
        // The upper bound is never below the lower one, as std::clamp requires, even when an
        // item's maximum is smaller than its minimum.
        return std::clamp(wanted, least, std::max(least, item->maximumSize().width()));
    }
    // Lays the items out in lines (or only measures): the room a line leaves goes to its
    // growing items. Answers the height the lines take.
    int Arrange(const QRect &rect, bool place) const
    {
        const QRect area = rect.marginsRemoved(contentsMargins());
        const int width = std::max(0, area.width());
        QList<QList<QLayoutItem *>> lines(1);
        int used = 0;
        for (QLayoutItem *item : m_items)
        {
            if (item->isEmpty())
                continue;
            // With 400 pixels, items of 200 and 150 share a line at 350, and another 150 would
            // make 500, so it opens a new line. An item wider than the row stays on the line it
            // finds empty, so that no blank line is put before it.
            if (!lines.last().isEmpty() && used + Need(item) > width)
            {
                lines.append(QList<QLayoutItem *>());
                used = 0;
            }
            lines.last().append(item);
            used += Need(item);
        }
        int y = area.top();
        for (const QList<QLayoutItem *> &line : std::as_const(lines))
        {
            if (line.isEmpty())
                continue;
            int needed = 0, growing = 0, height = 0;
            for (const QLayoutItem *item : line)
            {
                needed += Need(item);
                growing += item->expandingDirections() & Qt::Horizontal ? 1 : 0;
                height = std::max(height, item->sizeHint().height());
            }
            if (place)
            {
                int spare = std::max(0, width - needed);
                int x = area.left();
                for (QLayoutItem *item : line)
                {
                    int w = std::min(Need(item), width);
                    // Shares out the room item by item: with 100 spare and two growing items the
                    // first is offered 50. If its maximum lets it take just 30, then 70 remain for
                    // one item and the second is offered them all. So room refused by an earlier
                    // item is not lost to the later ones.
                    if (growing > 0 && item->expandingDirections() & Qt::Horizontal)
                    {
                        const int more = std::min(spare / growing, item->maximumSize().width() - w);
                        w += std::max(0, more);
                        spare -= std::max(0, more);
                        --growing;
                    }
                    // The item is as high as it prefers but not higher than the line, and is
                    // centred in it.
                    const int h = std::min(height, std::max(item->minimumSize().height(), item->sizeHint().height()));
                    item->setGeometry(QRect(x, y + (height - h) / 2, w, h));
                    x += w;
                }
            }
            y += height;
        }
        const QMargins m = contentsMargins();
        // Counted from the top of the area, so the result is the same whether the rectangle starts
        // at 0 or elsewhere.
        return y - area.top() + m.top() + m.bottom();
    }

    QList<QLayoutItem *> m_items;
};

QAction *MakeAction(QObject *parent, const char *name, const QString &text)
{
    auto *a = new QAction(text, parent);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(text);
    a->setProperty("Category", QStringLiteral("List"));
    return a;
}
} // namespace

// Makes the widgets, actions and still empty datasets, with no record read and no signal connected
// yet. The pick mode is asked for here, so the registration must be known once the base
// constructor is done. Widgets of other modes are not made at all, and their pointers are not to
// be used without a test.
TfrmList::TfrmList(const TFormContext &context, QWidget *parent)
    : TfrmUnique(context, parent)
{
    setObjectName(QStringLiteral("TfrmList"));
    setMinimumSize(452, 200);
    resize(600, 400);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    alMenu = new QObject(this);
    alMenu->setObjectName(QStringLiteral("alMenu"));
    aAdd = MakeAction(alMenu, "aAdd", KTr("Новый"));
    aAdd->setShortcuts({QKeySequence(Qt::Key_Insert), QKeySequence(Qt::SHIFT | Qt::Key_F4)});
    aCopy = MakeAction(alMenu, "aCopy", KTr("Копировать"));
    aCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    aEdit = MakeAction(alMenu, "aEdit", KTr("Редактировать"));
    aEdit->setShortcut(QKeySequence(Qt::Key_F4));
    aDelete = MakeAction(alMenu, "aDelete", KTr("Удалить"));
    aDelete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // Texts and pictures are set before the tool bar shows the actions, so that none of its buttons is told of a change.
    aCustomize = MakeAction(alMenu, "aCustomize", KTr("Выбрать столбцы..."));
    aCustomize->setIcon(ImageListIcon(GetKernelImages().siCustomize));
    aExcelExport = MakeAction(alMenu, "aExcelExport", KTr("Экспорт в Excel"));
    aExcelExport->setIcon(ImageListIcon(GetKernelImages().siExcelExport));
    for (QAction *a : {aAdd, aCopy, aEdit, aDelete})
    {
        // The shortcuts work while the focus is in this form or its children, so two open lists do
        // not both answer the Insert key. For that context the action must also be added to the
        // form itself.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }

    pnlWorkArea = new QFrame(this);
    pnlWorkArea->setObjectName(QStringLiteral("pnlWorkArea"));
    auto *workLayout = new QVBoxLayout(pnlWorkArea);
    workLayout->setContentsMargins(0, 0, 0, 0);
    // Only a multi-pick list splits its work area with the chosen objects; made here, not in
    // InitForm, so that their buttons keep their place in the tab order.
    const bool multi = PickListKind() == plkMulti;
    if (multi)
    {
        spSelection = new QSplitter(Qt::Vertical, pnlWorkArea);
        spSelection->setObjectName(QStringLiteral("spSelection"));
        spSelection->setChildrenCollapsible(false);
        workLayout->addWidget(spSelection);
    }

    pnlCenter = new QFrame(multi ? static_cast<QWidget *>(spSelection) : pnlWorkArea);
    pnlCenter->setObjectName(QStringLiteral("pnlCenter"));
    auto *centerLayout = new QVBoxLayout(pnlCenter);
    centerLayout->setContentsMargins(0, 0, 0, 0);
    centerLayout->setSpacing(0);
    pnlToolRow = new QFrame(pnlCenter);
    pnlToolRow->setObjectName(QStringLiteral("pnlToolRow"));
    // A layout made with a widget as its parent installs itself on it, so no pointer is kept;
    // later code reaches it through pnlToolRow->layout().
    new UKListToolRowLayout(pnlToolRow);
    tbMain = new QToolBar(pnlToolRow);
    tbMain->setObjectName(QStringLiteral("tbMain"));
    tbMain->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbMain->addAction(aAdd);
    tbMain->addAction(aCopy);
    tbMain->addAction(aEdit);
    tbMain->addAction(aDelete);
    tbMain->addSeparator();
    tbMain->addAction(aCustomize);
    tbMain->addSeparator();
    tbMain->addAction(aExcelExport);
    // Column choice and export show their pictures only (their texts are hints and menu items),
    // so that the tool bar leaves room for the filters of descendants.
    for (QAction *a : {aCustomize, aExcelExport})
        if (auto *button = qobject_cast<QToolButton *>(tbMain->widgetForAction(a)))
            button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    pnlToolRow->layout()->addWidget(tbMain);
    centerLayout->addWidget(pnlToolRow);
    ugItems = new TDBGrid(pnlCenter);
    ugItems->setObjectName(QStringLiteral("ugItems"));
    ugItems->verticalHeader()->setDefaultSectionSize(17);
    ugItems->verticalHeader()->setMinimumSectionSize(17);
    ugItems->horizontalHeader()->setFixedHeight(qMax(17, ugItems->horizontalHeader()->sizeHint().height()));
    ugItems->setContextMenuPolicy(Qt::CustomContextMenu);
    // Only a picker marks the rows already picked; other lists keep the view's own delegate.
    if (PickListKind() != plkNone)
        ugItems->setItemDelegate(new TPickedRowDelegate(this));
    // Lets eventFilter see the Enter key before the grid does.
    ugItems->installEventFilter(this);
    centerLayout->addWidget(ugItems, 1);

    if (multi)
    {
        spSelection->addWidget(pnlCenter);
        spSelection->setStretchFactor(0, 1);
        BuildSelectionPanel();
    }
    else
        workLayout->addWidget(pnlCenter);
    layout->addWidget(pnlWorkArea, 1);

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    auto *bottom = new QVBoxLayout(pnlBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    bvBottom = new QFrame(pnlBottom);
    bvBottom->setObjectName(QStringLiteral("bvBottom"));
    bvBottom->setFrameShape(QFrame::HLine);
    bvBottom->setFrameShadow(QFrame::Sunken);
    bottom->addWidget(bvBottom);
    auto *row = new QHBoxLayout();
    row->setContentsMargins(6, 6, 6, 6);
    MakeRowPanel(pnlBottom, "pnlButtonsLA", pnlButtonsLA);
    QHBoxLayout *ra = MakeRowPanel(pnlBottom, "pnlButtonsRA", pnlButtonsRA);
    // Only a picker picks.
    if (PickListKind() != plkNone)
    {
        btnSelect = MakeButton(pnlButtonsRA, "btnSelect", KTr("Выбрать"));
        ra->addWidget(btnSelect);
    }
    btnClose = MakeButton(pnlButtonsRA, "btnClose", KTr("Закрыть"));
    ra->addWidget(btnClose);
    row->addWidget(pnlButtonsLA);
    row->addStretch();
    row->addWidget(pnlButtonsRA);
    bottom->addLayout(row);
    layout->addWidget(pnlBottom);

    ccdItems = new TCoatedColDataSet(this);
    ccdItems->setObjectName(QStringLiteral("ccdItems"));
    ccdItems->SetReadOnly(true);
    dsItems = new TDataSource(this);
    dsItems->setObjectName(QStringLiteral("dsItems"));
    dsItems->SetDataSet(ccdItems);
    codFilter = new TCoatedObjDataSet(this);
    codFilter->setObjectName(QStringLiteral("codFilter"));
    dsFilter = new TDataSource(this);
    dsFilter->setObjectName(QStringLiteral("dsFilter"));
    dsFilter->SetDataSet(codFilter);
}

void TfrmList::BuildSelectionPanel()
{
    pnlSelection = new QFrame(spSelection);
    pnlSelection->setObjectName(QStringLiteral("pnlSelection"));
    auto *selLayout = new QVBoxLayout(pnlSelection);
    selLayout->setContentsMargins(0, 2, 0, 0);
    pnlSelectionButtons = new QFrame(pnlSelection);
    pnlSelectionButtons->setObjectName(QStringLiteral("pnlSelectionButtons"));
    auto *selButtons = new QHBoxLayout(pnlSelectionButtons);
    selButtons->setContentsMargins(4, 0, 4, 0);
    QHBoxLayout *addLayout = MakeRowPanel(pnlSelectionButtons, "pnlSelectionAdd", pnlSelectionAdd);
    btnSelectionAdd = MakeButton(pnlSelectionAdd, "btnSelectionAdd", KTr("Добавить"));
    btnSelectionAddAll = MakeButton(pnlSelectionAdd, "btnSelectionAddAll", KTr("Добавить все"));
    addLayout->addWidget(btnSelectionAdd);
    addLayout->addWidget(btnSelectionAddAll);
    QHBoxLayout *removeLayout = MakeRowPanel(pnlSelectionButtons, "pnlSelectionRemove", pnlSelectionRemove);
    btnSelectionRemove = MakeButton(pnlSelectionRemove, "btnSelectionRemove", KTr("Убрать"));
    btnSelectionRemoveAll = MakeButton(pnlSelectionRemove, "btnSelectionRemoveAll", KTr("Убрать все"));
    removeLayout->addWidget(btnSelectionRemove);
    removeLayout->addWidget(btnSelectionRemoveAll);
    selButtons->addWidget(pnlSelectionAdd);
    selButtons->addStretch();
    selButtons->addWidget(pnlSelectionRemove);
    selLayout->addWidget(pnlSelectionButtons);
    spSelection->addWidget(pnlSelection);
    spSelection->setStretchFactor(1, 0);
}

// Made on first use and then kept. It shows the same action objects as the tool bar, so enabling
// and texts agree in both places.
QMenu *TfrmList::pmGrid()
{
    if (!m_gridMenu)
    {
        m_gridMenu = new QMenu(this);
        m_gridMenu->setObjectName(QStringLiteral("pmGrid"));
        m_gridMenu->addAction(aAdd);
        m_gridMenu->addAction(aCopy);
        m_gridMenu->addAction(aEdit);
        m_gridMenu->addAction(aDelete);
        m_gridMenu->addSeparator();
        m_gridMenu->addAction(aCustomize);
        m_gridMenu->addSeparator();
        m_gridMenu->addAction(aExcelExport);
    }
    return m_gridMenu;
}

// Undoes the connections while both sides still exist. The datasets are child objects, which
// QObject's destructor deletes after this class's members are gone, so they must let go of the
// filter and the collection here. The footer, which points at the collection and the grid, goes
// first for the same reason.
TfrmList::~TfrmList()
{
    SubscribeNotifier(false);
    codFilter->Close();
    // The filter's consumer holds a plain pointer to this form, so it is detached. The filter is
    // null when InitForm did not get as far as making it.
    if (m_filter)
        m_filter->SetSpecialConsumer(nullptr);
    delete m_footer;
    m_footer = nullptr;
    // The picker's delegate asks this form about each row it paints, so the grid must not use it
    // while the form is being taken apart.
    ugItems->setItemDelegate(nullptr);
    ugItems->SetDataSource(nullptr);
    ccdItems->Close();
    m_itemsLink.reset();
}

TListRegInfo *TfrmList::GetListRegInfo() const
{
    return dynamic_cast<TListRegInfo *>(Registration());
}

TPickListKind TfrmList::PickListKind() const
{
    const TListRegInfo *reg = GetListRegInfo();
    return reg ? reg->PickListKind : plkNone;
}

const TStoredRecordClass *TfrmList::GetObjectClass() const
{
    const TListRegInfo *reg = GetListRegInfo();
    return reg ? reg->GetObjectClass() : nullptr;
}

void TfrmList::SubscribeNotifier(bool subscribe)
{
    // The table name is set just before the first subscription, so an empty name means there is
    // nothing to undo, as when InitForm failed early.
    if (m_tableName.isEmpty())
        return;
    const TNotificationHandler handler = TNotificationHandler::Of(this, &TfrmList::OnNotification);
    if (subscribe)
        GetNotifier().Subscribe(m_tableName, handler);
    else
        GetNotifier().Unsubscribe(m_tableName, handler);
}

// What the notice says is not looked at: a change in the table reads the whole list again. It runs
// guarded, because it is called by the notifier and not by an action of the user.
void TfrmList::OnNotification(const TNotification &)
{
    RunGuarded(nullptr, [this] {
        try {
            FilterChanged();
        } catch (const IConnectionLost &) {
            // A notice comes after its change was committed: the person must not be
            // asked to repeat it, only to read the list again.
            throw EChangeSavedConnectionLost(Format(
                KTr("Список \"%s\" не обновлен: соединение с базой данных прервалось, когда он читал изменение. "
                    "Изменение выполнено, повторять его не нужно. Чтобы прочитать список заново, нажмите в нем F5."),
                {windowTitle()}));
        }
    });
}

void TfrmList::InitForm()
{
    TfrmUnique::InitForm();
    TListRegInfo *reg = GetListRegInfo();
    // Later code, such as BuildQuery, uses the registration and its class without asking again, so
    // a form without them must stop here.
    if (!reg || !reg->ItemClass)
        throw EKernel(QStringLiteral("TfrmList: the registration names no listed class"));
    const TPickListKind kind = reg->PickListKind;

    // Only a multi-pick list shows the chosen objects.
    if (kind == plkMulti)
    {
        m_selectionView = new TObjectListView(pnlSelection);
        static_cast<QVBoxLayout *>(pnlSelection->layout())->insertWidget(0, m_selectionView, 1);
        connect(m_selectionView, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
            Guarded([this, item] { RemoveIdsFromSelection({m_selectionView->IdOf(item)}); })();
        });
    }

    m_initializers = std::make_unique<TCoatedObjectInitializers>();

    m_collection = TStoredRecordCollection::CreateInStorage<TListCollection>(nullptr, reg->ItemClass->Coated());
    m_collection->SetPageSize(reg->LoadFrameSize);
    m_tableName = reg->ItemClass->GetTableName();
    SubscribeNotifier(true);

    // The dataset opens on the still empty collection so that the columns exist for the stored layout.
    ccdItems->AfterOpen = [this](TCoatedDataSet *ds) { ApplyRegistryToDataSetFields(ds, GetRegistryItem()); };
    ccdItems->SetCollection(m_collection.get());
    ccdItems->Open();
    ugItems->SetDataSource(dsItems);
    m_itemsLink = std::make_unique<TItemsLink>(this);
    m_itemsLink->SetDataSource(dsItems);

    if (!SplitNames(reg->TotalFields).isEmpty())
    {
        m_footer = new TGridFooter(pnlCenter, SplitNames(reg->TotalFields), m_collection.get(), ugItems);
        pnlCenter->layout()->addWidget(m_footer);
    }

    if (kind == plkMulti)
    {
        pnlSelection->setVisible(true);
        // Keeps the window wide enough for the adding and the removing buttons to stand side by
        // side, and never lowers a minimum that is already larger.
        const int frame = width() - contentsRect().width();
        setMinimumWidth(qMax(minimumWidth(), pnlSelectionAdd->sizeHint().width() +
                                                 pnlSelectionRemove->sizeHint().width() + frame + 16));
        if (TRegistryItem *item = GetRegistryItemOfClass(GetObjectClass()))
            m_display = GetObjectDisplayCache().GetDisplayById(item->RepositoryName());
    }
    // The chosen objects take a third of the height until the user moves the splitter.
    if (spSelection)
        spSelection->setSizes({2 * height() / 3, height() / 3});

    m_filter = CreateFilter();

    // Columns: the attributes not excluded, the default order first.
    const QStringList excluded = GetExcludedFields();
    QSet<QString> excludedUpper;
    for (const QString &e : excluded)
        excludedUpper.insert(e.toUpper());
    QStringList fields;
    for (int i = 0; i < ccdItems->FieldCount(); ++i)
        if (!excludedUpper.contains(ccdItems->Field(i)->FieldName().toUpper()))
            fields << ccdItems->Field(i)->FieldName();
    ugItems->SetColumnFields(fields);
    // The position moves on just for names that have a column. For "Name;Gone;Code" with no column
    // Gone, Name gets 0 and Code gets 1, so a stale name leaves no gap.
    int position = 0;
    for (const QString &name : SplitNames(reg->DefaultColumnsOrder))
        if (TGridColumn *c = FindGridColumn(ugItems, name))
            c->SetIndex(position++);
    ApplyRegistryToGridColumns(ugItems, GetRegistryItem());
    setWindowIcon(ImageListIcon(GetKernelImages().siList));

    ugItems->OnUserSort = [this](TDBGrid *grid) { GridUserSort(grid); };
    connect(ugItems, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            Guarded([this] { GridPickup(false); })();
    });
    connect(ugItems, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmGrid()->popup(ugItems->viewport()->mapToGlobal(pos)); });
    // Selecting rows can change what the footer sums; CheckGridSelection decides whether it really
    // does.
    connect(ugItems->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Guarded([this] { CheckGridSelection(); })(); });

    connect(aAdd, &QAction::triggered, this, Guarded([this] { OpenCard(0); }));
    // The numbers passed to OpenCard are its modes: 0 makes a new object, 1 opens the current one
    // and 2 makes a new one filled from the current one.
    connect(aCopy, &QAction::triggered, this, Guarded([this] {
                if (m_collection->HasItem(0))
                    OpenCard(2);
            }));
    connect(aEdit, &QAction::triggered, this, Guarded([this] { EditSelected(); }));
    connect(aDelete, &QAction::triggered, this, Guarded([this] { DeleteSelected(); }));
    connect(aCustomize, &QAction::triggered, this, Guarded([this] { ShowCustomizeGridDialog(ugItems, {}); }));
    connect(aExcelExport, &QAction::triggered, this, Guarded([this] {
                ExportGridToExcel(ugItems, GetRegistryItem(), SplitNames(GetListRegInfo()->TotalFields));
            }));
    // F5 reads the list again from its first row: what another computer saved meanwhile, and
    // the rows a lost connection kept it from reading.
    auto *reload = new QShortcut(QKeySequence(Qt::Key_F5), this);
    reload->setContext(Qt::WidgetWithChildrenShortcut);
    connect(reload, &QShortcut::activated, this, Guarded([this] { LoadItems(); }));
    connect(btnClose, &QPushButton::clicked, this, Guarded([this] { CloseForm(); }));
    SetCancelButton(btnClose);
    if (btnSelect)
        connect(btnSelect, &QPushButton::clicked, this, Guarded([this] { SelectClicked(); }));
    if (kind == plkMulti)
    {
        connect(btnSelectionAdd, &QPushButton::clicked, this, Guarded([this] { SelectionAdd(); }));
        connect(btnSelectionAddAll, &QPushButton::clicked, this, Guarded([this] { SelectionAddAll(); }));
        connect(btnSelectionRemove, &QPushButton::clicked, this,
                Guarded([this] { RemoveIdsFromSelection(m_selectionView->SelectedIds()); }));
        connect(btnSelectionRemoveAll, &QPushButton::clicked, this,
                Guarded([this] { RemoveIdsFromSelection(m_selectionView->Ids()); }));
    }
    UpdateCaption();
}

namespace {
// A stored width may be older than the values now shown: a cut number or date
// reads as another one, so those columns grow to their contents; texts keep the
// user's width.
void UKListWidenNumberAndDateColumns(TDBGrid *grid)
{
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        TGridColumn *column = grid->Column(i);
        const TField *field = column ? column->Field() : nullptr;
        if (!field || !column->Visible())
            continue;
        switch (field->DataType()) {
        case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
        case ftDate: case ftTime: case ftDateTime: case ftAutoInc:
            break;
        default:
            continue;
        }
        // Starts from 0 and is compared with the present width at the end, so a column without
        // rows keeps its width and none is made narrower.
        int need = 0;
        // The rows of a screen decide a column's width: measuring every loaded row
        // formats each of them once more.
        const int rows = std::min(grid->model()->rowCount(), grid->ScreenRows());
        for (int row = 0; row < rows; ++row)
            need = std::max(need, grid->sizeHintForIndex(grid->model()->index(row, column->Section())).width());
        // The grid line is drawn inside the section and takes a pixel from the cell's contents.
        need += grid->showGrid() ? 1 : 0;
        if (column->Width() < need)
            column->SetWidth(need);
    }
}
} // namespace

void TfrmList::AfterConstruction()
{
    TfrmUnique::AfterConstruction();
    // The first load comes before the filter gets its consumer. From the next lines on, a closed
    // change bracket of the filter reloads the list by itself; attaching the consumer earlier
    // could read the rows more than once while the form is opening.
    LoadItems();
    m_filterConsumer = std::make_unique<TFilterConsumer>(this);
    m_filter->SetSpecialConsumer(m_filterConsumer.get());
    codFilter->SetObject(m_filter.get());
    // The filter's dataset opens on the finished filter object, and the boxes are fitted last,
    // when they already show its values.
    codFilter->Open();
    UpdateActionState();
    FitFilterBoxesToTheirNames();
}

// A filter row ends in a stretch that would keep a box at its least width, cutting
// the account or article chosen in it; a box grows with its name, up to fifty
// characters, and shrinks back to its least width for a short one.
void TfrmList::AddToolBarFilter(QWidget *filter)
{
    // A filter made with another parent is moved to the tool row. The row's layout gives it a line
    // of its own when it no longer fits beside the tool bar.
    if (filter->parentWidget() != pnlToolRow)
        filter->setParent(pnlToolRow);
    pnlToolRow->layout()->addWidget(filter);
}

void TfrmList::InsertUnderToolBar(QWidget *row)
{
    if (row->parentWidget() != pnlCenter)
        row->setParent(pnlCenter);
    // The row goes directly beneath the tool row, so a second call puts its row above the one
    // inserted before.
    if (auto *center = qobject_cast<QBoxLayout *>(pnlCenter->layout()))
        center->insertWidget(center->indexOf(pnlToolRow) + 1, row);
}

void TfrmList::FitFilterBoxesToTheirNames()
{
    for (TDBEditor *box : findChildren<TDBEditor *>())
    {
        // Just boxes bound to this form's filter and marked as showing a chosen text are fitted;
        // other editors among the children keep their widths.
        if (box->DataSource() != dsFilter || !box->property("velmoraChosenText").toBool())
            continue;
        // Read before fit first changes it, so that the box can return to this width when a short
        // name follows a long one.
        const int least = box->minimumWidth();
        const auto fit = [box, least] {
            const int need = LineEditWidthForText(box);
            // Taking the text's width from the needed width leaves the frame and margins, to which
            // fifty average characters are added. With a least width of 80, a frame of 10 and 6
            // pixels a character the limit is 310: a text of 150 gives 160, one of 600 gives 310,
            // and an empty one stays at 80.
            const int most = need - box->fontMetrics().horizontalAdvance(box->displayText()) + 50 * box->fontMetrics().averageCharWidth();
            box->setMinimumWidth(std::clamp(need, least, std::max(least, most)));
        };
        connect(box, &QLineEdit::textChanged, box, fit);
        fit();
    }
}

bool TfrmList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ugItems && event->type() == QEvent::KeyPress)
    {
        auto *key = static_cast<QKeyEvent *>(event);
        // The Enter key of the number pad carries the keypad modifier, which is ignored here;
        // together with Ctrl, Shift or Alt the key goes on to the grid.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        {
            if (ugItems->currentIndex().isValid())
                Guarded([this] { GridPickup(true); })();
            // The key is used up even when there is no current row, so the grid does not act on it
            // in its own way.
            return true;
        }
    }
    return TfrmUnique::eventFilter(watched, event);
}

void TfrmList::UpdateCaption()
{
    QString caption;
    if (TRegistryItem *item = GetRegistryItem())
        caption = item->RepositoryCaption;
    switch (PickListKind())
    {
    case plkSingle:
        caption += QStringLiteral(" - ") + KTr("выбор одного элемента");
        break;
    case plkMulti:
        caption += QStringLiteral(" - ") + KTr("выбор нескольких элементов");
        break;
    default:
        break;
    }
    setWindowTitle(caption);
}

void TfrmList::UpdateActionState()
{
    // The dataset's link can call this while the form is being set up or taken down, hence the
    // test for a collection. Adding needs no row and stays enabled on an empty list.
    const bool hasItems = m_collection && m_collection->HasItem(0);
    aCopy->setEnabled(hasItems);
    aEdit->setEnabled(hasItems);
    aDelete->setEnabled(hasItems);
    aAdd->setEnabled(true);
    // The select button is missing in a plain list. In a multi-pick list it stays enabled, as what
    // it hands over is the chosen objects and not the current row.
    if (PickListKind() == plkSingle)
        btnSelect->setEnabled(hasItems);
}

std::unique_ptr<TListFilter> TfrmList::CreateFilter()
{
    return std::make_unique<TListFilter>();
}

void TfrmList::DeleteCurrentItem(TId id)
{
    DeleteById(GetObjectClass(), m_collection->Storage(), id);
}

// Tells which class a row belongs to; the plain answer is the listed class for every row.
// DeleteSelected pairs it with the id, so a list that mixes tables can keep equal ids apart.
const TStoredRecordClass *TfrmList::RowClass(TCoatedObject *) const
{
    return GetObjectClass();
}

void TfrmList::DeleteRow(TCoatedObject *row)
{
    DeleteCurrentItem(IdOfObject(row));
}

// Collects the names that get no column: those of the registration, the two technical fields, and
// the attributes hidden in the registry. InitForm compares them without regard to case, and a name
// given twice does no harm.
QStringList TfrmList::GetExcludedFields() const
{
    QStringList out;
    if (const TListRegInfo *reg = GetListRegInfo())
        out = SplitNames(reg->ExcludedFields);
    out << QStringLiteral("Id") << QStringLiteral("ObjVersion");
    if (TRegistryItem *item = GetRegistryItem())
        for (int i = 0; i < item->Attrs().Count(); ++i)
            if (item->Attrs().GetAttr(i)->Hidden)
                out << item->Attrs().GetAttr(i)->AttrName();
    return out;
}

void TfrmList::FilterChanged()
{
    LoadItems();
}

void TfrmList::UpdateFooter()
{
    if (m_footer)
        m_footer->Recalculate();
}

QString TfrmList::GetCardFormId() const
{
    const TListRegInfo *reg = GetListRegInfo();
    return reg ? reg->CardFormId : QString();
}

TId TfrmList::GetCurrentId() const
{
    return IdOfObject(ccdItems->CurrentObject());
}

TRegistryItem *TfrmList::GetRegistryItem() const
{
    const TListRegInfo *reg = GetListRegInfo();
    return reg && reg->ItemClass ? GetRegistryItemOfClass(reg->ItemClass) : nullptr;
}

QString TfrmList::GetDeleteQuestion(int count) const
{
    return count == 1 ? KTr("Вы действительно хотите удалить выбранную запись?")
                      : KTr("Вы действительно хотите удалить все выбранные записи?");
}

IQueryTextPtr TfrmList::BuildQuery()
{
    const TListRegInfo *reg = GetListRegInfo();
    return reg->ItemClass->CreateSelectQueryText(reg->OrderBy, QString(), m_collection->Storage());
}

void TfrmList::SetQueryParams(IQuery &query)
{
    m_filter->SetParams(query);
}

// Reads the list from the start with the current filter. The order matters: what should survive is
// noted first, the load text and its parameters are stored for the footer's queries, and the
// current row, sorting, actions and footer follow when the new rows are there.
void TfrmList::LoadItems()
{
    const ICursorHolderPtr cursor = GetDelayedCursor(Qt::WaitCursor, ListCursorDelay);
    // The selected rows belong to the old load and would point at other records afterwards, so the
    // selection and its remembered ids are both dropped.
    if (ugItems->selectionModel())
        ugItems->selectionModel()->clearSelection();
    m_rememberedSelection.clear();
    // Just the id is kept, not the object, because opening the new query replaces the rows.
    const TId current = GetCurrentId();
    const IQueryTextPtr text = BuildQuery();
    if (auto select = std::dynamic_pointer_cast<ISelectQueryText>(text))
        m_filter->ApplyToQuery(*select);
    else if (auto parts = std::dynamic_pointer_cast<IUnionSelectQueryText>(text))
        for (int i = 0; i < parts->PartCount(); ++i)
            m_filter->ApplyToQuery(*parts->GetPart(i));
    const IQueryPtr query = GetStorage(m_collection->Storage())->CreateQuery(text);
    SetQueryParams(*query);
    // Stored so that the aggregate queries of the footer and of LoadHolds can repeat the same
    // conditions with the same values; the callback binds them to each such query.
    m_collection->SetLoadText(text, [this](IQuery &q) { SetQueryParams(q); });
    m_collection->OpenQuery(query);
    AfterLoadItems();
    // When the filter no longer admits the former row, the search for it is skipped and the
    // current row stays where the load put it.
    if (current != 0 && m_collection->LoadHolds(current))
        ccdItems->Locate(QStringLiteral("Id"), TVariant(current));
    if (!ugItems->SortedFields().isEmpty() && m_userSortReload == 0)
        SortColDataSetByFields(ccdItems, GetRegistryItem(), ugItems->SortedFields());
    if (ccdItems->CurrentObject())
        ugItems->selectionModel()->setCurrentIndex(ugItems->model()->index(ccdItems->CurrentRow(), 0),
                                                  QItemSelectionModel::NoUpdate);
    UpdateActionState();
    UpdateFooter();
    FitColumns();
}

void TfrmList::FitColumns()
{
    // Once a stored layout has been applied, its widths stand and only numbers and dates may grow.
    // Otherwise the columns fit their contents until the user resizes one. While the grid is not
    // yet visible nothing is fitted, and showEvent comes back to it.
    if (m_layoutApplied)
        UKListWidenNumberAndDateColumns(ugItems);
    // Laid out and shown: the widths follow the rows a person sees.
    else if (ugItems->isVisible() && !ugItems->ColumnsResizedByUser())
        ugItems->FitColumnsToContents();
}

void TfrmList::showEvent(QShowEvent *event)
{
    TfrmUnique::showEvent(event);
    if (!m_shownOnce)
    {
        m_shownOnce = true;
        // Once the window has its size in the area.
        QTimer::singleShot(0, this, [this] { RunGuarded(nullptr, [this] { FitColumns(); }); });
    }
}

QWidget *TfrmList::FirstFocusWidget()
{
    return ugItems->isVisible() ? ugItems : TfrmUnique::FirstFocusWidget();
}

// With sort fields the rows already in the dataset are sorted. When the user drops the sorting
// there is no record of the original order, so the list is read again in the order of its query.
// The counter keeps LoadItems from sorting meanwhile and is lowered on failure too.
void TfrmList::GridUserSort(TDBGrid *grid)
{
    if (!grid->SortedFields().isEmpty())
        SortColDataSetByFields(ccdItems, GetRegistryItem(), grid->SortedFields());
    else
    {
        ++m_userSortReload;
        try
        {
            LoadItems();
        }
        catch (...)
        {
            --m_userSortReload;
            throw;
        }
        --m_userSortReload;
    }
}

QList<TCoatedObject *> TfrmList::GridSelectedObjects() const
{
    QList<TCoatedObject *> out;
    QModelIndexList rows = ugItems->selectionModel()->selectedRows();
    // With fewer than two rows selected the current object counts, even if no row is selected. The
    // result is empty just when there is no current object.
    if (rows.size() < 2)
    {
        if (TCoatedObject *obj = ccdItems->CurrentObject())
            out << obj;
        return out;
    }
    // The selection model gives rows in the order of its own ranges, which follows how they were
    // clicked; sorting makes the callers work from the top down.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    for (const QModelIndex &i : rows)
        if (TCoatedObject *obj = m_collection->GetItem(i.row()))
            out << obj;
    return out;
}

// Turns the selected rows into distinct ids in row order: rows with the ids 7, 7 and 9 give 7 and
// 9. Rows without an id are left out.
TIdArray TfrmList::GetGridSelectedIds() const
{
    TIdArray ids;
    // Rows of one object (a list over a UNION) give its id once.
    QSet<TId> seen;
    for (TCoatedObject *obj : GridSelectedObjects())
        if (const TId id = IdOfObject(obj); id != 0 && !seen.contains(id))
        {
            seen.insert(id);
            ids << id;
        }
    return ids;
}

void TfrmList::CheckGridSelection()
{
    TIdArray now;
    // Fewer than two selected rows are treated as no selection, the same limit the footer uses.
    // Moving from row to row therefore compares empty with empty and starts no new sums.
    if (ugItems->selectionModel()->selectedRows().size() > 1)
        now = GetGridSelectedIds();
    if (now == m_rememberedSelection)
        return;
    m_rememberedSelection = now;
    UpdateFooter();
}

void TfrmList::DeleteSelected()
{
    if (!m_collection->HasItem(0))
        return;
    // One row per object, told apart by table and id.
    QList<TCoatedObject *> rows;
    QSet<QPair<const TStoredRecordClass *, TId>> seen;
    for (TCoatedObject *obj : GridSelectedObjects())
        if (const TId id = IdOfObject(obj); id != 0)
            if (const auto key = qMakePair(RowClass(obj), id); !seen.contains(key))
            {
                seen.insert(key);
                rows << obj;
            }
    if (rows.isEmpty())
        return;
    // A refusal leaves through Abort, before the grid is disabled or anything is deleted.
    if (!AskYesNo(GetDeleteQuestion(int(rows.size())), mikQuestion, true))
        Abort();
    const ICursorHolderPtr cursor = HourGlassCursor();
    const IStoragePtr storage = GetStorage(m_collection->Storage());
    TCommitCheck check;
    check.WhereToLook = KTr("список, из которого удаляли записи");
    // Kept when none of the rows is left: a deleted id never comes back.
    check.Kept = [&] {
        for (const auto &[cls, id] : std::as_const(seen))
            if (!ReadFieldById(cls, QStringLiteral("Id"), storage, id).IsNull())
                return false;
        return true;
    };
    ugItems->setEnabled(false);
    // The guard enables the grid again on each way out, also when a deletion throws.
    const auto enable = qScopeGuard([this] { ugItems->setEnabled(true); });
    CommitChecked(storage, [&] {
        // All the deletions go into one body handed to CommitChecked, and each passes through
        // DeleteRow, where a descendant can delete its own kinds of row.
        for (TCoatedObject *row : rows)
            DeleteRow(row);
    }, check);
}

// Opens the cards of the selected objects, asking first when there are two or more. The row that
// was current before is made current again at the end.
void TfrmList::EditSelected()
{
    if (!m_collection->HasItem(0))
        return;
    const QList<TCoatedObject *> objects = GridSelectedObjects();
    if (objects.size() < 2)
    {
        OpenCard(1);
        return;
    }
    if (!AskYesNo(KTr("Отобразить все выделенные записи?"), mikQuestion, true))
        Abort();
    TCoatedObject *before = ccdItems->CurrentObject();
    ugItems->setEnabled(false);
    try
    {
        for (TCoatedObject *obj : objects)
        {
            // OpenCard takes the id of the current row, so each object has to be made current
            // before its card is opened.
            ccdItems->SetCurrentRow(ccdItems->RowOf(obj));
            OpenCard(1);
        }
    }
    catch (...)
    {
        ugItems->setEnabled(true);
        throw;
    }
    ugItems->setEnabled(true);
    if (before)
        ccdItems->SetCurrentRow(ccdItems->RowOf(before));
}

void TfrmList::OpenCard(int mode)
{
    TFormManager &manager = Manager() ? *Manager() : GetFormManager();
    TfrmCard *card = nullptr;
    // Cleared first, so that a failed opening does not leave the pointer of an earlier card.
    m_openedCard = nullptr;
    if (mode == 1)
    {
        TfrmCard::OpenCard(manager, GetCardFormId(), GetCurrentId(), nullptr, &card);
        m_openedCard = card;
        return;
    }
    // The id is taken before the card is made, as the row to copy is the one current at the moment
    // of the command.
    const TId source = GetCurrentId();
    TfrmCard::OpenPreparedCard(manager, GetCardFormId(), 0, nullptr, [&](TfrmCard &made) {
        // The new object is prepared in this order: the handler that will bring it back to the
        // list, then the registered initial values, and the copied values last.
        made.AddActionHandler(std::make_shared<TListNewObjectHandler>(this));
        m_initializers->Initialize(made.Object());
        if (mode == 2 && source != 0)
            made.CopyFrom(source);
    }, &card);
    m_openedCard = card;
}

void TfrmList::AddPickupHandler(const IPickupHandlerPtr &handler)
{
    m_pickupHandlers.append(handler);
}

// A multi-pick list answers with all the chosen objects, a single-pick list with the one picked or
// nothing. In a plain list m_singlePicked is normally 0, which gives an empty result.
TIdArray TfrmList::GetSelectedIds() const
{
    if (PickListKind() == plkMulti)
        return m_selectionView ? m_selectionView->Ids() : TIdArray();
    if (m_singlePicked != 0)
        return {m_singlePicked};
    return {};
}

void TfrmList::DoPickup()
{
    // Works on a copy of the list, so a handler that adds another one does not disturb the loop.
    // The form is closed after the handlers, which read the choice from it.
    const QList<IPickupHandlerPtr> handlers = m_pickupHandlers;
    for (const IPickupHandlerPtr &h : handlers)
        h->Pickup(this);
    CloseForm();
}

void TfrmList::SelectClicked()
{
    if (PickListKind() == plkSingle)
    {
        const TId id = GetCurrentId();
        // Without a current row there is nothing to hand over, and the picker stays open.
        if (id == 0)
            return;
        m_singlePicked = id;
    }
    DoPickup();
}

// Answers Enter and double-click in the grid: a plain list opens the card, a single-pick list
// presses its select button, a multi-pick list changes the chosen objects. Triggering a disabled
// action does nothing, so an empty list is harmless here.
void TfrmList::GridPickup(bool byEnter)
{
    switch (PickListKind())
    {
    case plkNone:
        aEdit->trigger();
        break;
    case plkSingle:
        if (btnSelect->isEnabled())
            btnSelect->click();
        break;
    case plkMulti:
    {
        const TId id = GetCurrentId();
        if (id == 0)
            return;
        // Enter adds the row and steps down, so holding it picks row after row; a double-click
        // switches the row between chosen and not chosen and stays on it.
        if (byEnter)
        {
            AddIdsToSelection({id});
            ccdItems->Next();
            // Keeps the column the user was in; when there is no current cell the column is -1,
            // and the first one is taken.
            ugItems->setCurrentIndex(ugItems->model()->index(ccdItems->CurrentRow(), qMax(0, ugItems->currentIndex().column())));
        }
        else if (m_selectionView->HasId(id))
            RemoveIdsFromSelection({id});
        else
            AddIdsToSelection({id});
        break;
    }
    }
}

void TfrmList::SelectionAdd()
{
    AddIdsToSelection(GetGridSelectedIds());
}

// Goes through the whole collection, not just the rows on the screen. Repeated ids need no care
// here, because AddIdsToSelection skips those already chosen.
void TfrmList::SelectionAddAll()
{
    TIdArray ids;
    ugItems->setEnabled(false);
    for (int i = 0; m_collection->HasItem(i); ++i)
        if (const TId id = IdOfObject(m_collection->GetItem(i)))
            ids << id;
    ugItems->setEnabled(true);
    AddIdsToSelection(ids);
}

void TfrmList::AddIdsToSelection(const TIdArray &ids)
{
    if (ids.isEmpty())
        return;
    if (PickListKind() == plkMulti)
    {
        for (TId id : ids)
            if (!m_selectionView->HasId(id))
                m_selectionView->AddId(id, m_display ? m_display->GetText(id) : IdToStr(id));
    }
    else
        m_singlePicked = ids.first();
    // The delegate paints picked rows silver by asking for the present choice, so the visible rows
    // have to be painted again after each change.
    ugItems->viewport()->update();
}

void TfrmList::RemoveIdsFromSelection(const TIdArray &ids)
{
    if (PickListKind() == plkMulti)
    {
        for (TId id : ids)
            m_selectionView->RemoveId(id);
    }
    else if (ids.contains(m_singlePicked))
        m_singlePicked = 0;
    ugItems->viewport()->update();
}

// ---- list action

TListAction::TListAction(QObject *parent, TFormManager *manager)
    : QAction(parent)
    , m_manager(manager)
{
    connect(this, &QAction::triggered, this, Guarded([this] { Run(); }));
    Update();
}

void TListAction::SetFormId(const QString &formId)
{
    m_formId = formId;
    // Update sets a picture only where there is none, so the old form's picture must go before the
    // new form's can appear.
    setIcon(QIcon());
    Update();
}

// Takes state, text and picture from the form's registration. An unknown form id disables the
// action and leaves its text as it was, so call this again once the registrations are complete.
void TListAction::Update()
{
    TFormManager &manager = m_manager ? *m_manager : GetFormManager();
    const auto *reg = dynamic_cast<const TListRegInfo *>(manager.FindRegInfo(m_formId));
    setEnabled(reg != nullptr);
    if (!reg || !reg->GetObjectClass())
        return;
    TRegistryItem *item = GetRegistryItemOfClass(reg->GetObjectClass());
    if (!item)
        return;
    setText(item->RepositoryCaption);
    // The class's small picture, once; a picture set on the action stays.
    if (icon().isNull() && !item->ObjectSmallIcon.isEmpty())
        setIcon(ImageListIcon(GetKernelImages().Find(item->ObjectSmallIcon)));
}

void TListAction::Run()
{
    TFormManager &manager = m_manager ? *m_manager : GetFormManager();
    manager.OpenForm(m_formId);
}

// ---- settings

void TListSettings::SetForm(TfrmUnique *form)
{
    TUniqueFormSizePosSettings::SetForm(form);
    // The list makes the filter itself, so the settings hold one of the same class as the form's
    // own and Assign can copy between the two.
    if (auto *list = dynamic_cast<TfrmList *>(form))
        Filter = list->CreateFilter();
}

void TListSettings::ApplyToForm()
{
    TUniqueFormSizePosSettings::ApplyToForm();
    auto *list = dynamic_cast<TfrmList *>(Form());
    if (!list)
        return;
    // Without stored settings the form keeps its own fresh filter, and the same goes for the
    // splitter below.
    if (list->Filter() && Found())
        list->Filter()->Assign(*Filter);
    if (Found() && !IsAttrNull(QStringLiteral("SelectionPanelHeight")) && list->PickListKind() == plkMulti)
    {
        // The chosen objects get their stored height and the grid the rest: of 400 pixels and a
        // stored 150 the grid gets 250. When the stored height exceeds the whole, the grid's share
        // stops at 0 and does not go negative.
        const int total = list->spSelection->height();
        list->spSelection->setSizes({qMax(0, total - SelectionPanelHeight), SelectionPanelHeight});
    }
    Items->ApplyToGrid(list->ugItems);
    // Tells FitColumns that the widths come from the user's layout; with no stored columns the
    // list goes on fitting them to the contents.
    list->SetColumnLayoutApplied(Items->Columns->Count() > 0);
}

void TListSettings::ReadFromForm()
{
    TUniqueFormSizePosSettings::ReadFromForm();
    auto *list = dynamic_cast<TfrmList *>(Form());
    if (!list)
        return;
    if (list->Filter())
        Filter->Assign(*list->Filter());
    // The panel exists just in a multi-pick list; for other lists the height is not written, and
    // ApplyToForm tests for the missing value.
    if (list->pnlSelection)
        SetAttrValue(QStringLiteral("SelectionPanelHeight"), list->pnlSelection->height());
    Items->ReadFromGrid(list->ugItems);
}

#include "moc_UKList.cpp"
