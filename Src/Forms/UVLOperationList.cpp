/*
 * Builds the common behaviour of the operation lists. The filter turns the period, user and
 * accounts into an SQL condition and then binds values under the same parameter names. InitForm
 * connects the filter to the editors, adds the initializer that presets new operations from it,
 * and places the totals frame. Lists with several kinds of operation add a menu whose items open
 * different cards through one temporary card id. Row colours are read once per load and looked up
 * by the kind of the row.
 */
#include "UVLOperationList.h"

#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKApplication.h"
#include "UKDefaultSettingsManager.h"
#include "UKRegistryBinding.h"
#include "UKTranslate.h"
#include "UVLAccountAdjust.h"
#include "UVLDM.h"
#include "UVLHidingFrame.h"
#include "UVLTransaction.h"
#include "UVLTransactionColorSettings.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

// ---- filter

TOperationListFilter::TOperationListFilter() = default;

namespace {
// A parameter per account column and id; a column given by a reference path
// ("Income->Account") keeps only its letters and digits in the name.
QString AccountParamName(const QString &field, int index)
{
    // Column "Income->Account" with index 2 gives "FilterIncomeAccount2", since "->" cannot be
    // part of a parameter name. GetCondition and SetParams both take their names from here, so
    // text and values stay in step.
    QString name = QStringLiteral("Filter");
    for (QChar c : field)
        if (c.isLetterOrNumber())
            name += c;
    return name + QString::number(index);
}

const QString UVLOperationListDateBegin = QStringLiteral("FilterDateBegin");
const QString UVLOperationListDateEnd = QStringLiteral("FilterDateEnd");
} // namespace

// Joins up to three parts with AND: period, user and accounts. A part whose filter is empty adds
// nothing. Any parameter named here has to be bound in SetParams under the same test.
void TOperationListFilter::GetCondition(QString &condition) const
{
    condition.clear();
    DateRangeFilter->GetSQLParamCondition(GetDateField(), UVLOperationListDateBegin, UVLOperationListDateEnd, condition);
    if (UserVL != 0)
        condition = AndConditions(condition, GetUserField() + QStringLiteral(" = :FilterUserVL"));
    const TIdArray ids = AccountIds();
    if (!ids.isEmpty())
    {
        QStringList perField;
        for (const QString &field : GetAccountFields())
        {
            QStringList params;
            // Each column gets parameters of its own, although the same ids are bound for every
            // column.
            for (int i = 0; i < ids.size(); ++i)
                params << QLatin1Char(':') + AccountParamName(field, i);
            perField << QStringLiteral("%1 IN (%2)").arg(field, params.join(QStringLiteral(", ")));
        }
        // The outer brackets are needed because AND binds tighter than OR: without them the date
        // and user would restrict only the first column. A list that names no account columns
        // ignores the account filter.
        if (!perField.isEmpty())
            condition = AndConditions(condition, QStringLiteral("(") + perField.join(QStringLiteral(" OR ")) +
                                                     QStringLiteral(")"));
    }
}

void TOperationListFilter::ApplyToQuery(ISelectQueryText &query) const
{
    // Set only while the base works on this query, so overridden column getters can ask Part()
    // which SELECT they serve. The guard clears it on an exception too, so no pointer to a
    // finished query stays behind.
    m_part = &query;
    const auto done = qScopeGuard([this] { m_part = nullptr; });
    TListFilter::ApplyToQuery(query);
}

// Mirrors GetCondition: with UserVL 0 the text has no user parameter, so none is bound. With no
// account ids the inner loop does not run.
void TOperationListFilter::SetParams(IQuery &query) const
{
    DateRangeFilter->BindSQLParams(query, UVLOperationListDateBegin, UVLOperationListDateEnd);
    if (UserVL != 0)
        BindParam(query, QStringLiteral("FilterUserVL"), TVariant(UserVL));
    const TIdArray ids = AccountIds();
    for (const QString &field : GetAccountFields())
        for (int i = 0; i < ids.size(); ++i)
            BindParam(query, AccountParamName(field, i), TVariant(ids.at(i)));
}

// ---- initializer

TOperationInitializer::TOperationInitializer(TOperationListFilter *filter)
    : m_filter(filter)
{
    // Being a consumer of the filter is what brings the ncDestroying call to ObjectChanged.
    if (m_filter)
        m_filter->AddConsumer(this);
}

TOperationInitializer::~TOperationInitializer()
{
    if (m_filter)
        m_filter->RemoveConsumer(this);
}

void TOperationInitializer::ObjectChanged(TEventNotifier *sender, int code, int, const TVariantDynArray &)
{
    // After this the initializer may outlive the filter: Initialize returns at once and the
    // destructor no longer calls RemoveConsumer.
    if (code == ncDestroying && sender == m_filter)
        m_filter = nullptr;
}

// Looks up the account adjuster for the object's class to learn which attributes hold the date and
// the account, then fills them from the filter. An object whose class has no adjuster is left as
// it was.
void TOperationInitializer::Initialize(TCoatedObject *obj)
{
    if (!m_filter || !obj)
        return;
    TAccountAdjust &adjust = GetAccountAdjust();
    TAccountAdjuster *found = nullptr;
    TAccountAdjuster *first = nullptr;
    for (int i = 0; i < adjust.GetCount(); ++i)
    {
        TAccountAdjuster *a = adjust.GetItem(i);
        // The class must match exactly; an adjuster for a base class does not count.
        if (a->RecordClass->Class() != obj->ClassType())
            continue;
        if (!first)
            first = a;
        // A subtracting adjuster is preferred to the first match. The loop does not stop here, so
        // the last of several subtracting ones wins.
        if (a->Subtract)
            found = a;
    }
    if (!found)
        found = first;
    if (!found)
        return;
    TVariant begin, end;
    m_filter->DateRangeFilter->GetBounds(begin, end);
    // Only a period of one day names a date: 5 May to 5 May presets 5 May, while 1 May to 31 May
    // or an open end presets nothing.
    if (!begin.IsNull() && !end.IsNull() && begin.AsDateTime() == end.AsDateTime())
        obj->SetAttrValue(found->DateAttr, begin);
    // With several accounts no one of them is the obvious choice.
    const TIdArray ids = m_filter->AccountIds();
    if (ids.size() == 1)
        obj->SetAttrValue(found->AccountAttr, TVariant(ids.first()));
}

// ---- the user and account filter row

TUserAccountFilterRow AddUserAccountFilterRow(TfrmList *list)
{
    TUserAccountFilterRow row;
    row.Panel = new QFrame(list->pnlCenter);
    row.Panel->setObjectName(QStringLiteral("pnlFilter"));
    row.Layout = new QHBoxLayout(row.Panel);
    row.Layout->setContentsMargins(4, 2, 4, 4);
    row.Layout->setSpacing(4);
    row.lblUserVL = new QLabel(KTr("Пользователь:"), row.Panel);
    row.lblUserVL->setObjectName(QStringLiteral("lblUserVL"));
    row.edUserVL = new TDBEditorLookup(row.Panel);
    row.edUserVL->setObjectName(QStringLiteral("edUserVL"));
    row.edUserVL->setMinimumWidth(110);
    row.lblAccount = new QLabel(KTr("Счет:"), row.Panel);
    row.lblAccount->setObjectName(QStringLiteral("lblAccount"));
    row.edAccount = new TDBEditorLookup(row.Panel);
    row.edAccount->setObjectName(QStringLiteral("edAccount"));
    row.edAccount->setMinimumWidth(110);
    row.lblUserVL->setBuddy(row.edUserVL);
    row.lblAccount->setBuddy(row.edAccount);
    row.Layout->addWidget(row.lblUserVL);
    row.Layout->addWidget(row.edUserVL);
    row.Layout->addSpacing(6);
    row.Layout->addWidget(row.lblAccount);
    row.Layout->addWidget(row.edAccount);
    row.Layout->addSpacing(6);
    list->InsertUnderToolBar(row.Panel);
    QWidget::setTabOrder(row.edUserVL, row.edAccount);
    return row;
}

namespace {
void OperationListBindFilterLookup(TDBEditorLookup *editor, const QString &field, TDataSource *filter,
                                   TDataSource *lookup)
{
    editor->SetDataSource(filter);
    editor->SetDataField(field);
    editor->SetNullValue(KTr("(Все)"));
    // Without the data module there is no lookup source; the editor is still bound to the filter
    // field but gets no list to choose from.
    if (lookup)
    {
        editor->LookupParams().SetDataSource(lookup);
        editor->LookupParams().SetKeyField(QStringLiteral("Id"));
        editor->LookupParams().SetLookupField(QStringLiteral("Name"));
    }
}
} // namespace

void BindUserAccountFilter(TDBEditorLookup *edUserVL, TDBEditorLookup *edAccount, TDataSource *filter)
{
    BindUserFilter(edUserVL, filter);
    BindAccountFilter(edAccount, filter);
}

void BindAccountFilter(TDBEditorLookup *edAccount, TDataSource *filter)
{
    OperationListBindFilterLookup(edAccount, QStringLiteral("Account"), filter, DM() ? DM()->dsAccounts : nullptr);
}

void BindUserFilter(TDBEditorLookup *edUserVL, TDataSource *filter)
{
    OperationListBindFilterLookup(edUserVL, QStringLiteral("UserVL"), filter, DM() ? DM()->dsUserVL : nullptr);
}

// ---- list

TfrmOperationList::TfrmOperationList(const TFormContext &context, QWidget *parent)
    : TfrmList(context, parent)
{
    setMinimumWidth(832);
    resize(1100, 560);
    const TUserAccountFilterRow row = AddUserAccountFilterRow(this);
    pnlFilter = row.Panel;
    lblUserVL = row.lblUserVL;
    edUserVL = row.edUserVL;
    lblAccount = row.lblAccount;
    edAccount = row.edAccount;
    frDateRange = new TfrDateRangeFilter(pnlFilter);
    frDateRange->setObjectName(QStringLiteral("frDateRange"));
    row.Layout->addWidget(frDateRange);
    row.Layout->addStretch(1);
    // Continues the tab chain begun in AddUserAccountFilterRow: user, account, period.
    setTabOrder(edAccount, frDateRange->edDateRangeType);

    // The grid shares its place with the totals frame at its right.
    pnlGridArea = TfrHiding::NewGridArea(pnlCenter, ugItems);
}

TfrmOperationList::~TfrmOperationList()
{
    // The cell handler captures this, so the grid lets go of it before the form is torn down.
    ugItems->OnGetCellParams = nullptr;
    // Empty when the list never called SubscribeTables.
    if (!m_tables.isEmpty())
        GetNotifier().UnsubscribeMany(m_tables, TNotificationHandler::Of(this, &TfrmOperationList::TableChanged));
    // The period frame and both editors are detached from the filter here, while the form still
    // exists in full.
    frDateRange->SetDateRange(nullptr);
    edUserVL->SetDataSource(nullptr);
    edAccount->SetDataSource(nullptr);
}

void TfrmOperationList::InitForm()
{
    TfrmList::InitForm();
    // GetFilter casts without a check, so CreateFilter of a derived list must return a
    // TOperationListFilter.
    TOperationListFilter *filter = GetFilter();
    frDateRange->SetDateRange(filter->DateRangeFilter.get());
    BindUserAccountFilter(edUserVL, edAccount, dsFilter);
    Initializers()->Add(std::make_shared<TOperationInitializer>(filter));
    // A virtual call, which is why it is made here: from the constructor it would not reach the
    // derived list's override.
    m_totals = CreateTotals();
    if (m_totals)
        pnlGridArea->layout()->addWidget(m_totals);
    ugItems->OnGetCellParams = [this](int row, const TGridColumn *, TGridCellParams &params) {
        if (const QColor color = RowColor(row); color.isValid())
            params.Background = color;
    };
}

QFrame *TfrmOperationList::AddDetailsPanel(const QString &splitterName, const QString &panelName, QSplitter *&splitter)
{
    auto *center = static_cast<QVBoxLayout *>(pnlCenter->layout());
    // The position is taken before the grid area leaves the layout, so that the splitter can go
    // into the same place.
    const int at = center->indexOf(pnlGridArea);
    center->removeWidget(pnlGridArea);
    splitter = new QSplitter(Qt::Vertical, pnlCenter);
    splitter->setObjectName(splitterName);
    splitter->setChildrenCollapsible(true);
    splitter->addWidget(pnlGridArea);
    auto *panel = new QFrame(splitter);
    panel->setObjectName(panelName);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(KTr("(нет данных)"), panel);
    // Replaces the three-letter prefix of the panel's name: "pnlDetails" gives
    // "lblDetailsCaption".
    caption->setObjectName(QStringLiteral("lbl") + panelName.mid(3) + QStringLiteral("Caption"));
    caption->setAlignment(Qt::AlignCenter);
    layout->addWidget(caption);
    splitter->addWidget(panel);
    // Extra height goes to the grid; the panel keeps its size when the form grows.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({330, 120});
    center->insertWidget(at, splitter, 1);
    return panel;
}

void TfrmOperationList::CreateAddMenu()
{
    pmAdd = new QMenu(this);
    pmAdd->setObjectName(QStringLiteral("pmAdd"));
    // If the tool bar has no tool button for the action, the menu still exists and aAddExecute can
    // pop it up.
    if (auto *button = qobject_cast<QToolButton *>(tbMain->widgetForAction(aAdd)))
    {
        tlbNew = button;
        tlbNew->setObjectName(QStringLiteral("tlbNew"));
        tlbNew->setMenu(pmAdd);
        // With InstantPopup a press opens the menu and does not trigger the button's own action.
        tlbNew->setPopupMode(QToolButton::InstantPopup);
    }
}

void TfrmOperationList::AddNewCardItem(const QString &cardFormId, const TStoredRecordClass *objectClass)
{
    // A card that is not there (yet) offers nothing to add.
    TFormManager &manager = Manager() ? *Manager() : GetFormManager();
    // CreateAddMenu has to come first; without pmAdd the call adds nothing.
    if (!pmAdd || !manager.FindRegInfo(cardFormId))
        return;
    // A card id gets one item. A second call with the same id changes nothing, even for another
    // class.
    for (const QAction *a : pmAdd->actions())
        if (a->objectName() == QStringLiteral("miAdd") + cardFormId)
            return;
    TRegistryItem *item = GetRegistryItemOfClass(objectClass);
    QAction *action = pmAdd->addAction(item ? item->ObjectName : objectClass->ClassName());
    action->setObjectName(QStringLiteral("miAdd") + cardFormId);
    connect(action, &QAction::triggered, this, Guarded([this, cardFormId] { OpenNewCard(cardFormId); }));
}

// Lends the base another card id for one call: GetCardFormId returns m_newCardFormId while it is
// set. The base's OpenCard is named explicitly because the override would answer mode 0 with the
// menu again.
void TfrmOperationList::OpenNewCard(const QString &cardFormId)
{
    m_newCardFormId = cardFormId;
    try
    {
        TfrmList::OpenCard(0);
    }
    catch (...)
    {
        // If the id stayed set after a failure, GetCardFormId would go on returning this card for
        // later calls.
        m_newCardFormId.clear();
        throw;
    }
    m_newCardFormId.clear();
}

QString TfrmOperationList::GetCardFormId() const
{
    return m_newCardFormId.isEmpty() ? TfrmList::GetCardFormId() : m_newCardFormId;
}

void TfrmOperationList::OpenCard(int mode)
{
    // Mode 0 is a new record. With a menu the kind must be chosen first, so the menu opens instead
    // of a card.
    if (mode == 0 && pmAdd)
        aAddExecute();
    else
        TfrmList::OpenCard(mode);
}

void TfrmOperationList::UpdateActionState()
{
    TfrmList::UpdateActionState();
    // An empty menu means that no card was registered for adding, so the action is disabled
    // whatever the base decided.
    if (pmAdd)
        aAdd->setEnabled(!pmAdd->isEmpty());
}

void TfrmOperationList::aAddExecute()
{
    if (pmAdd)
        pmAdd->popup(QCursor::pos());
}

void TfrmOperationList::SubscribeTables(const QStringList &tables)
{
    // Meant to be called once per list: m_tables keeps only the latest names, and the destructor
    // unsubscribes just those.
    m_tables = tables;
    GetNotifier().SubscribeMany(m_tables, TNotificationHandler::Of(this, &TfrmOperationList::TableChanged));
}

void TfrmOperationList::TableChanged(const TNotification &)
{
    RunGuarded(nullptr, [this] { FilterChanged(); });
}

void TfrmOperationList::AfterLoadItems()
{
    TfrmList::AfterLoadItems();
    // Read once per load: the grid asks for every painted cell.
    m_colors.clear();
    // With the list left empty, RowColor finds every kind out of range and gives no colour.
    if (!ColorsRows)
        return;
    const TTransactionColorSettings *colors = GetDefaultSettingsManager()->GetNode<TTransactionColorSettings>();
    // Appended in order of kind, so the index in m_colors is the kind itself. RowColor relies on
    // this.
    for (int kind = 0; kind < TransactionTypeCount; ++kind)
        m_colors << colors->ColorOf(kind);
}

QColor TfrmOperationList::RowColor(int row) const
{
    // The grid may ask for a row that is not loaded; an invalid colour leaves its background
    // alone.
    if (!Collection()->HasItem(row))
        return QColor();
    const int kind = RowKind(Collection()->GetItem(row));
    // Covers the default kind -1, colours that were not loaded, and a kind for which no colour is
    // set.
    if (kind < 0 || kind >= m_colors.size() || !m_colors.at(kind))
        return QColor();
    return ColorFromBGR(*m_colors.at(kind));
}

void RegisterOperationList(TFormManager &manager, const QString &id, const TFormFactory &formClass,
                           const TStoredRecordClass *itemClass, const QString &cardFormId, const QString &columns,
                           const QString &orderBy, bool pickLists)
{
    TListRegInfo reg;
    reg.Id = id;
    reg.FormClass = formClass;
    reg.ItemClass = itemClass;
    reg.CardFormId = cardFormId;
    reg.DefaultColumnsOrder = columns;
    reg.OrderBy = orderBy;
    // Sets the paging: rows are loaded 100 at a time.
    reg.LoadFrameSize = OperationListFrameSize;
    reg.RegisterWithPickLists(manager, pickLists, pickLists);
}

#include "moc_UVLOperationList.cpp"
