/*
 * Builds the pages on which default values for accounts, credits, exchanges and other records are
 * edited. Most pages share a small toolkit that creates a captioned editor bound to dsNode and
 * adds it to a grid; a page's constructor adds its rows and then calls FinishRows. NodeClass and
 * NodeName tie a page to the settings node it edits. The page for reminder life spans works
 * differently: it makes its rows when a node is assigned, with one data set per calendar class.
 * The pages are registered at static initialization.
 */
#include "UVLDefaultSettingsFrames.h"

#include "UDBEditorFixedStates.h"
#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKGUIUtils.h"
#include "UKRegistry.h"
#include "UKRegistryBinding.h"
#include "UKTranslate.h"
#include "UVLAccountDefaultSettings.h"
#include "UVLCalendar.h"
#include "UVLCalendarRemindDefaultSettings.h"
#include "UVLCreditDefaultSettings.h"
#include "UVLCommodityDefaultSettings.h"
#include "UVLDM.h"
#include "UVLExpenseDefaultSettings.h"
#include "UVLIncomeDefaultSettings.h"
#include "UVLIncomeExpensePlanDefaultSettings.h"
#include "UVLMoneyExchangeDefaultSettings.h"
#include "UVLMoneyExchangeRegistry.h"
#include "UVLMoneyTransferDefaultSettings.h"
#include "UVLMoneyTransferRegistry.h"
#include "UVLMoneyTypeDefaultSettings.h"
#include "UVLTransactionColorSettings.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Field "Comm" gives "edComm". AddRow names labels in the same way with "lbl", and
// TfrCreditDefaultSettings relies on that to find them.
QString EditorName(const QString &field)
{
    return QStringLiteral("ed") + field;
}

} // namespace

// Prepares an empty page. The stretch after the grid keeps the rows at the top when the page is
// taller than they need, and column 1, the editors, takes the spare width.
TfrDefaultSettingsEditors::TfrDefaultSettingsEditors(QWidget *parent)
    : TfrDefaultSettingsNode(parent)
{
    auto *outer = new QVBoxLayout(this);
    const int gap = ScaleToScreenDPI(8);
    outer->setContentsMargins(gap, gap, gap, gap);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(gap);
    m_grid->setColumnStretch(1, 1);
    outer->addLayout(m_grid);
    outer->addStretch(1);
}

// Adds a label and an editor as a new last row. The editor must already have its data field,
// because both object names are derived from it. The grid may be a nested one: a widget added to a
// layout becomes a child of the widget that the layout manages.
void TfrDefaultSettingsEditors::AddRow(QGridLayout *grid, const QString &caption, TDBEditor *editor)
{
    editor->setObjectName(EditorName(editor->DataField()));
    auto *label = new QLabel(caption, this);
    label->setObjectName(QStringLiteral("lbl") + editor->DataField());
    label->setBuddy(editor);
    // rowCount() counts the rows in existence, so it is the index of the next free one. A new Qt
    // grid already reports one row: the first pair goes to row 1, the next to row 2, and row 0
    // stays empty without taking up height.
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(editor, row, 1);
}

// The field stores the Id of the chosen record while the user sees its Name.
TDBEditorLookup *TfrDefaultSettingsEditors::AddLookup(const QString &caption, const QString &field,
                                                      TDataSource *list)
{
    auto *editor = new TDBEditorLookup(this);
    editor->SetDataSource(dsNode);
    editor->SetDataField(field);
    // The list is null when there is no data module. The editor is still created and bound, just
    // without a list to choose from.
    if (list) {
        editor->LookupParams().SetDataSource(list);
        editor->LookupParams().SetKeyField(QStringLiteral("Id"));
        editor->LookupParams().SetLookupField(QStringLiteral("Name"));
    }
    editor->SetDropDownButton(true);
    AddRow(m_grid, caption, editor);
    return editor;
}

// Leaves the list of states empty; the caller fills it with InitFixedStatesByEnumType, as the
// exchange and transfer pages do.
TDBEditorFixedStates *TfrDefaultSettingsEditors::AddStates(const QString &caption, const QString &field)
{
    auto *editor = new TDBEditorFixedStates(this);
    editor->SetDataSource(dsNode);
    editor->SetDataField(field);
    editor->SetDropDownButton(true);
    AddRow(m_grid, caption, editor);
    return editor;
}

// A null grid means the page's own one. The colour page passes the grid of its group box instead.
TDBEditorColor *TfrDefaultSettingsEditors::AddColor(const QString &caption, const QString &field, QGridLayout *grid)
{
    auto *editor = new TDBEditorColor(this);
    editor->SetDataSource(dsNode);
    editor->SetDataField(field);
    // No colour is a choice of its own: the list then keeps its plain rows.
    AddDBEditorClearButton(editor);
    AddRow(grid ? grid : m_grid, caption, editor);
    return editor;
}

// Call it after the last row, since sizeHint() depends on what has been added. The scaled 380 is a
// lower limit for the width: if it comes to 380, a hint of 300 gives 380 and a hint of 450 stays
// 450.
void TfrDefaultSettingsEditors::FinishRows()
{
    resize(std::max(ScaleToScreenDPI(380), sizeHint().width()), sizeHint().height());
}

// ---------------------------------------------------------------------------

namespace {

// This and the four functions below return a list of the shared data module, or null when the
// module doesn't exist, which AddLookup accepts.
TDataSource *Accounts()
{
    return DM() ? DM()->dsAccounts : nullptr;
}
TDataSource *Commodities()
{
    return DM() ? DM()->dsCommodities : nullptr;
}
TDataSource *Organizations()
{
    return DM() ? DM()->dsOrganizations : nullptr;
}
TDataSource *MoneyTypes()
{
    return DM() ? DM()->dsMoneyTypes : nullptr;
}
TDataSource *UVLDefaultSettingsFramesCalendarLabels()
{
    return DM() ? DM()->dsCalendarLabels : nullptr;
}

} // namespace

// Typical of the simple pages: object name, rows, then FinishRows. Field names must match
// attributes of the class returned by NodeClass, because the editors find their values by them.
TfrAccountDefaultSettings::TfrAccountDefaultSettings(QWidget *parent)
    : TfrDefaultSettingsEditors(parent)
{
    setObjectName(QStringLiteral("frAccountDefaultSettings"));
    edComm = AddLookup(KTr("Статья нач. остатков:"), QStringLiteral("Comm"), Commodities());
    FinishRows();
}

// NodeClass and NodeName come from the same settings class and have to stay a pair, here and in
// the other pages.
const TClass *TfrAccountDefaultSettings::NodeClass() const
{
    return TAccountDefaultSettings::StaticClass();
}

QString TfrAccountDefaultSettings::NodeName() const
{
    return TAccountDefaultSettings::GetNodeName();
}

TfrCommodityDefaultSettings::TfrCommodityDefaultSettings(QWidget *parent)
    : TfrDefaultSettingsEditors(parent)
{
    setObjectName(QStringLiteral("frCommodityDefaultSettings"));
    edDefaultTradePlace = AddLookup(KTr("Организация:"), QStringLiteral("DefaultTradePlace"), Organizations());
    FinishRows();
}

const TClass *TfrCommodityDefaultSettings::NodeClass() const
{
    return TCommodityDefaultSettings::StaticClass();
}

QString TfrCommodityDefaultSettings::NodeName() const
{
    return TCommodityDefaultSettings::GetNodeName();
}

// Both rows choose from the same list of money types but store to separate fields.
TfrMoneyTypeDefaultSettings::TfrMoneyTypeDefaultSettings(QWidget *parent)
    : TfrDefaultSettingsEditors(parent)
{
    setObjectName(QStringLiteral("frMoneyTypeDefaultSettings"));
    edMoneyType = AddLookup(KTr("Основная валюта:"), QStringLiteral("MoneyType"), MoneyTypes());
    edCrossRateMoneyType = AddLookup(KTr("Расчет кросс-курсов:"), QStringLiteral("CrossRateMoneyType"), MoneyTypes());
    // Without a money type of its own the rates go through whichever one links them.
    edCrossRateMoneyType->SetNullValue(KTr("(Авто)"));
    FinishRows();
}

const TClass *TfrMoneyTypeDefaultSettings::NodeClass() const
{
    return TMoneyTypeDefaultSettings::StaticClass();
}

QString TfrMoneyTypeDefaultSettings::NodeName() const
{
    return TMoneyTypeDefaultSettings::GetNodeName();
}

// Common page with a single account row. The subclass passes in its settings class and node name,
// which are stored here, so income and expense need no layout code of their own.
TfrIncomeExpenseDefaultSettings::TfrIncomeExpenseDefaultSettings(QWidget *parent, const TClass *nodeClass,
                                                                 const QString &nodeName,
                                                                 const QString &pageClassName)
    : TfrDefaultSettingsEditors(parent)
    , m_nodeClass(nodeClass)
    , m_nodeName(nodeName)
{
    // Named by the caller, so that pages built by this one constructor can still be told apart.
    setObjectName(pageClassName);
    edAccount = AddLookup(KTr("Счет:"), QStringLiteral("Account"), Accounts());
    FinishRows();
}

TfrIncomeDefaultSettings::TfrIncomeDefaultSettings(QWidget *parent)
    : TfrIncomeExpenseDefaultSettings(parent, TIncomeDefaultSettings::StaticClass(),
                                      TIncomeDefaultSettings::GetNodeName(), QStringLiteral("TfrIncomeDefaultSettings"))
{
}

TfrExpenseDefaultSettings::TfrExpenseDefaultSettings(QWidget *parent)
    : TfrIncomeExpenseDefaultSettings(parent, TExpenseDefaultSettings::StaticClass(),
                                      TExpenseDefaultSettings::GetNodeName(),
                                      QStringLiteral("TfrExpenseDefaultSettings"))
{
}

TfrIncomePlanDefaultSettings::TfrIncomePlanDefaultSettings(QWidget *parent)
    : TfrIncomeExpensePlanDefaultSettings(parent, TIncomePlanDefaultSettings::StaticClass(),
                                          TIncomePlanDefaultSettings::GetNodeName(),
                                          QStringLiteral("TfrIncomePlanDefaultSettings"))
{
}

TfrExpensePlanDefaultSettings::TfrExpensePlanDefaultSettings(QWidget *parent)
    : TfrIncomeExpensePlanDefaultSettings(parent, TExpensePlanDefaultSettings::StaticClass(),
                                          TExpensePlanDefaultSettings::GetNodeName(),
                                          QStringLiteral("TfrExpensePlanDefaultSettings"))
{
}

// Three lookups and a choice of the field to be calculated. The place of exchange is picked from
// the organizations, and both commodity fields use the same list.
TfrMoneyExchangeDefaultSettings::TfrMoneyExchangeDefaultSettings(QWidget *parent)
    : TfrDefaultSettingsEditors(parent)
{
    setObjectName(QStringLiteral("frMoneyExchangeDefaultSettings"));
    edExchangePlace = AddLookup(KTr("Место обмена:"), QStringLiteral("ExchangePlace"), Organizations());
    edComm = AddLookup(KTr("Статья:"), QStringLiteral("Comm"), Commodities());
    edFeeComm = AddLookup(KTr("Статья комиссии:"), QStringLiteral("FeeComm"), Commodities());
    edCalcField = AddStates(KTr("Вычислимое поле:"), QStringLiteral("CalcField"));
    // The states come from the enum type held by the registry data module. get() passes a plain
    // pointer, so the module keeps ownership and has to exist when the page is created.
    InitFixedStatesByEnumType(edCalcField, DataModule<TdmMoneyExchangeRegistry>()->retMoneyExchangeCalcField.get());
    FinishRows();
}

const TClass *TfrMoneyExchangeDefaultSettings::NodeClass() const
{
    return TMoneyExchangeDefaultSettings::StaticClass();
}

QString TfrMoneyExchangeDefaultSettings::NodeName() const
{
    return TMoneyExchangeDefaultSettings::GetNodeName();
}

// Built like the exchange page, but the states of CalcField come from the transfer registry, whose
// enum type is a separate one.
TfrMoneyTransferDefaultSettings::TfrMoneyTransferDefaultSettings(QWidget *parent)
    : TfrDefaultSettingsEditors(parent)
{
    setObjectName(QStringLiteral("frMoneyTransferDefaultSettings"));
    edOrganization = AddLookup(KTr("Организация:"), QStringLiteral("Organization"), Organizations());
    edComm = AddLookup(KTr("Статья:"), QStringLiteral("Comm"), Commodities());
    edFeeComm = AddLookup(KTr("Статья комиссии:"), QStringLiteral("FeeComm"), Commodities());
    edCalcField = AddStates(KTr("Вычислимое поле:"), QStringLiteral("CalcField"));
    InitFixedStatesByEnumType(edCalcField, DataModule<TdmMoneyTransferRegistry>()->retMoneyTransferCalcField.get());
    FinishRows();
}

const TClass *TfrMoneyTransferDefaultSettings::NodeClass() const
{
    return TMoneyTransferDefaultSettings::StaticClass();
}

QString TfrMoneyTransferDefaultSettings::NodeName() const
{
    return TMoneyTransferDefaultSettings::GetNodeName();
}

// Common page of borrowings and lendings. The captions given here are starting values;
// NodeAssigned replaces those of Comm and Account when the registry has its own.
TfrCreditDefaultSettings::TfrCreditDefaultSettings(QWidget *parent, const TClass *nodeClass,
                                                   const QString &nodeName, const QString &pageClassName)
    : TfrDefaultSettingsEditors(parent)
    , m_nodeClass(nodeClass)
    , m_nodeName(nodeName)
{
    setObjectName(pageClassName);
    edComm = AddLookup(KTr("Статья:"), QStringLiteral("Comm"), Commodities());
    edInterestComm = AddLookup(KTr("Статья обслуживания:"), QStringLiteral("InterestComm"), Commodities());
    edPrincipalComm = AddLookup(KTr("Статья погашения:"), QStringLiteral("PrincipalComm"), Commodities());
    edCalendarLabel =
        AddLookup(KTr("Метка:"), QStringLiteral("CalendarLabel"), UVLDefaultSettingsFramesCalendarLabels());
    edAccount = AddLookup(KTr("Счет:"), QStringLiteral("Account"), Accounts());
    // Works because AddRow has just named the labels after their fields. Renaming the field or the
    // prefix would make findChild return null, and NodeAssigned uses both pointers without a test.
    lblComm = findChild<QLabel *>(QStringLiteral("lblComm"));
    lblAccount = findChild<QLabel *>(QStringLiteral("lblAccount"));
    FinishRows();
}

// Runs when the page gets its node and takes the two captions from that node's registry item, so
// one layout can word them differently for borrowings and lendings.
void TfrCreditDefaultSettings::NodeAssigned()
{
    TfrDefaultSettingsEditors::NodeAssigned();
    const TRegistryItem *item = NodeRegistryItem();
    for (QLabel *label : {lblComm, lblAccount})
    {
        // mid(3) cuts off the "lbl" prefix: "lblAccount" becomes "Account", the attribute looked
        // up. If the item or attribute is missing, the caption from the constructor stays.
        const TRegistryAttr *attr = item ? item->FindAttr(label->objectName().mid(3)) : nullptr;
        if (attr)
            label->setText(attr->Caption + QStringLiteral(":"));
    }
}

TfrBorrowingDefaultSettings::TfrBorrowingDefaultSettings(QWidget *parent)
    : TfrCreditDefaultSettings(parent, TBorrowingDefaultSettings::StaticClass(),
                               TBorrowingDefaultSettings::GetNodeName(), QStringLiteral("TfrBorrowingDefaultSettings"))
{
}

TfrLendingDefaultSettings::TfrLendingDefaultSettings(QWidget *parent)
    : TfrCreditDefaultSettings(parent, TLendingDefaultSettings::StaticClass(), TLendingDefaultSettings::GetNodeName(),
                               QStringLiteral("TfrLendingDefaultSettings"))
{
}

// Two groups of colours on one node: the four kinds of operations in the page's grid and the two
// credit colours in a framed grid of their own.
TfrTransactionColorSettings::TfrTransactionColorSettings(QWidget *parent)
    : TfrDefaultSettingsEditors(parent)
{
    setObjectName(QStringLiteral("frTransactionColorSettings"));
    // The operations are named as their lists are.
    const TRegistryItem *item = NodeRegistryItem();
    // Falls back to the bare field name, so a missing registry entry gives "IncomeColor:" and not
    // an empty label.
    auto caption = [item](const QString &field) {
        const TRegistryAttr *attr = item ? item->FindAttr(field) : nullptr;
        return (attr ? attr->Caption : field) + QStringLiteral(":");
    };
    edIncomeColor = AddColor(caption(QStringLiteral("IncomeColor")), QStringLiteral("IncomeColor"));
    edExpenseColor = AddColor(caption(QStringLiteral("ExpenseColor")), QStringLiteral("ExpenseColor"));
    edMoneyTransferColor =
        AddColor(caption(QStringLiteral("MoneyTransferColor")), QStringLiteral("MoneyTransferColor"));
    edMoneyExchangeColor =
        AddColor(caption(QStringLiteral("MoneyExchangeColor")), QStringLiteral("MoneyExchangeColor"));

    gbCredits = new QGroupBox(KTr(" Кредиты и займы "), this);
    gbCredits->setObjectName(QStringLiteral("gbCredits"));
    // Passing the group box to the layout makes it the parent of the rows added there, although
    // AddColor creates them on the page.
    auto *credits = new QGridLayout(gbCredits);
    credits->setHorizontalSpacing(ScaleToScreenDPI(8));
    credits->setColumnStretch(1, 1);
    // Spans both columns in the next free row, below the four colours added above.
    Grid()->addWidget(gbCredits, Grid()->rowCount(), 0, 1, 2);
    edCreditPrincipalColor = AddColor(KTr("Основной долг:"), QStringLiteral("CreditPrincipalColor"), credits);
    edCreditInterestColor = AddColor(KTr("Обслуживание:"), QStringLiteral("CreditInterestColor"), credits);
    FinishRows();
}

const TClass *TfrTransactionColorSettings::NodeClass() const
{
    return TTransactionColorSettings::StaticClass();
}

QString TfrTransactionColorSettings::NodeName() const
{
    return TTransactionColorSettings::GetNodeName();
}

// ---------------------------------------------------------------------------

TfrCalendarRemindDefaultSettings::TfrCalendarRemindDefaultSettings(QWidget *parent)
    : TfrDefaultSettingsNode(parent)
{
    // The rows aren't made here, because they depend on the node and the registered calendar
    // classes; NodeAssigned adds them. That is also why the size is fixed and not taken from
    // sizeHint().
    setObjectName(QStringLiteral("frCalendarRemindDefaultSettings"));
    auto *outer = new QVBoxLayout(this);
    const int gap = ScaleToScreenDPI(8);
    outer->setContentsMargins(gap, gap, gap, gap);
    gbLifeSpan = new QGroupBox(KTr(" Время жизни напоминаний, дней "), this);
    gbLifeSpan->setObjectName(QStringLiteral("gbLifeSpan"));
    // Captions take the room their texts need; the editors the rest.
    m_lifeSpanGrid = new QGridLayout(gbLifeSpan);
    m_lifeSpanGrid->setColumnStretch(1, 1);
    outer->addWidget(gbLifeSpan);
    outer->addStretch(1);
    resize(ScaleToScreenDPI(380), ScaleToScreenDPI(120));
}

// Removes the editors in a set order, before the base class destroys the remaining children in the
// order of its child list.
TfrCalendarRemindDefaultSettings::~TfrCalendarRemindDefaultSettings()
{
    ClearEditors();
}

const TClass *TfrCalendarRemindDefaultSettings::NodeClass() const
{
    return TCalendarRemindDefaultSettings::StaticClass();
}

QString TfrCalendarRemindDefaultSettings::NodeName() const
{
    return TCalendarRemindDefaultSettings::GetNodeName();
}

// Takes down the rows of the previous node; with empty lists it does nothing. The data sets are
// closed first, so they let go of the node's items. Editors are deleted before the data sets
// because their sources are children of those data sets. The lists must be cleared afterwards:
// qDeleteAll leaves the pointers in place, and a second call would delete them again.
void TfrCalendarRemindDefaultSettings::ClearEditors()
{
    for (TCoatedObjDataSet *d : std::as_const(m_items))
        d->Close();
    qDeleteAll(m_editors);
    qDeleteAll(m_labels);
    m_editors.clear();
    m_labels.clear();
    qDeleteAll(m_items);
    m_items.clear();
}

// Rebuilds the rows from scratch, one for each registered calendar class, so a repeated call
// doesn't double them. The node must be a TCalendarRemindDefaultSettings, the class NodeClass
// names, since the cast isn't checked.
void TfrCalendarRemindDefaultSettings::NodeAssigned()
{
    ClearEditors();
    auto *node = static_cast<TCalendarRemindDefaultSettings *>(Node());
    const QList<ICalendarObjectClassPtr> classes = GetCalendarClassesRegistry().GetItems();
    for (int i = 0; i < classes.size(); ++i) {
        const QString name = classes.at(i)->GetName();
        // A class without a registry item is listed under its internal name.
        const TRegistryItem *item = GetRegistry().FindItem(name);
        auto *label = new QLabel((item ? item->ObjectName : name) + QLatin1Char(':'), gbLifeSpan);
        label->setObjectName(QStringLiteral("lbl") + name);
        // The life spans are separate objects that share the field name "LifeSpan", so one data
        // set can't serve all rows and each gets its own.
        auto *data = new TCoatedObjDataSet(this);
        data->SetObject(node->GetLifeSpanItem(name));
        data->Open();
        // Owned by the data set and deleted with it, which is why ClearEditors keeps no list of
        // sources.
        auto *source = new TDataSource(data);
        source->SetDataSet(data);
        auto *editor = new TDBEditorNumeric(gbLifeSpan);
        // The class name is added because the field is the same in all rows and would otherwise
        // give equal object names.
        editor->setObjectName(EditorName(QStringLiteral("LifeSpan") + name));
        editor->SetDataSource(source);
        editor->SetDataField(QStringLiteral("LifeSpan"));
        editor->RangeOptions = nroUseMinValue;
        label->setBuddy(editor);
        // Rows are numbered by i and not by rowCount(), which doesn't shrink when widgets are
        // deleted. A second node thus fills rows 0, 1, 2 again and doesn't start below the old
        // ones.
        m_lifeSpanGrid->addWidget(label, i, 0);
        m_lifeSpanGrid->addWidget(editor, i, 1);
        m_items << data;
        m_editors << editor;
        m_labels << label;
    }
}

namespace {
// Runs during static initialization. A new page has to be added to this list to be registered; the
// shared base pages are left out, as they need a node class and name from a subclass.
const bool UVLDefaultSettingsFramesRegistered = [] {
    TDefaultSettingsNodeFrameRegistry &frames = GetDefaultSettingsNodeFrameRegistry();
    frames.RegisterFrameClass<TfrAccountDefaultSettings>();
    frames.RegisterFrameClass<TfrCommodityDefaultSettings>();
    frames.RegisterFrameClass<TfrMoneyTypeDefaultSettings>();
    frames.RegisterFrameClass<TfrIncomeDefaultSettings>();
    frames.RegisterFrameClass<TfrExpenseDefaultSettings>();
    frames.RegisterFrameClass<TfrIncomePlanDefaultSettings>();
    frames.RegisterFrameClass<TfrExpensePlanDefaultSettings>();
    frames.RegisterFrameClass<TfrMoneyExchangeDefaultSettings>();
    frames.RegisterFrameClass<TfrMoneyTransferDefaultSettings>();
    frames.RegisterFrameClass<TfrBorrowingDefaultSettings>();
    frames.RegisterFrameClass<TfrLendingDefaultSettings>();
    frames.RegisterFrameClass<TfrTransactionColorSettings>();
    frames.RegisterFrameClass<TfrCalendarRemindDefaultSettings>();
    return true;
}();
} // namespace

#include "moc_UVLDefaultSettingsFrames.cpp"
