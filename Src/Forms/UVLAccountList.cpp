/*
 * Shows accounts in a classified list with a money type filter, a totals panel beside the grid and
 * a command that opens the current account's transactions. The filter's choice travels through
 * dsFilter into TAccountListFilter, which contributes both a piece of the query text and its
 * parameter. A cell delegate colours negative balances and picked rows. The merge action has its
 * own rules for joining two accounts, and a static initializer at the end registers the list, the
 * merge action and the filter class.
 */
#include "UVLAccountList.h"

#include "UDBEditorLookup.h"
#include "UKApplication.h"
#include "UKException.h"
#include "UKGridTextDelegate.h"
#include "UKCoatedObjectRegistry.h"
#include "UKKernelImages.h"
#include "UKStorage.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLAccount.h"
#include "UVLAccountGroup.h"
#include "UVLDM.h"
#include "UVLHidingFrame.h"
#include "UVLMoneyTypeTotalsFrame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QVBoxLayout>

// ---- filter

void TAccountListFilter::GetCondition(QString &condition) const
{
    // A money type of 0 means no restriction. SetParams must make the same test, or the query
    // would have a parameter without a value or a value without a parameter.
    TListFilter::GetCondition(condition);
    if (MoneyType != 0)
        condition = AndConditions(condition, QStringLiteral("MoneyType = :FilterMoneyType"));
}

void TAccountListFilter::SetParams(IQuery &query) const
{
    TListFilter::SetParams(query);
    if (MoneyType != 0)
        BindParam(query, QStringLiteral("FilterMoneyType"), TVariant(MoneyType));
}

// ---- list

namespace {

// A balance below zero is drawn in red; picked rows keep the list's grey.
class TAccountCellDelegate : public TGridTextDelegate
{
public:
    explicit TAccountCellDelegate(TfrmList *list)
        : TGridTextDelegate(list)
        , m_list(list)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base class fills the option first; the colours below are laid over its result.
        TGridTextDelegate::initStyleOption(option, index);
        auto *account = dynamic_cast<TAccount *>(m_list->Collection()->GetItem(index.row()));
        // A row without an account keeps the ordinary look.
        if (!account)
            return;
        const TField *field = index.column() < m_list->ccdItems->FieldCount() ? m_list->ccdItems->Field(index.column())
                                                                              : nullptr;
        // The small tolerance keeps rounding remainders out of the red: -0.000001 is drawn
        // normally, -0.01 in red.
        if (field && field->FieldName().compare(QLatin1String("Balance"), Qt::CaseInsensitive) == 0
            && account->Balance.ToDouble() < -0.00001)
            option->palette.setColor(QPalette::Text, Qt::red);
        // The grey applies only when the form serves as a pick list, and a selected row keeps its
        // selection colours.
        if (m_list->PickListKind() != plkNone && !(option->state & QStyle::State_Selected)
            && m_list->GetSelectedIds().contains(account->Id()))
            option->backgroundBrush = QColor(0xC0, 0xC0, 0xC0);
    }

private:
    TfrmList *m_list;
};

} // namespace

TfrmAccountList::TfrmAccountList(const TFormContext &context, QWidget *parent)
    : TfrmNamedObjectListClassified(context, parent)
{
    setObjectName(QStringLiteral("frmAccountList"));
    // The name and money type filters get a row of their own under the tool bar,
    // which at common widths has no room left for them.
    pnlFilterRow = new QFrame(pnlCenter);
    pnlFilterRow->setObjectName(QStringLiteral("pnlFilterRow"));
    auto *row = new QHBoxLayout(pnlFilterRow);
    row->setContentsMargins(0, 2, 4, 4);
    pnlFilter->setParent(pnlFilterRow);
    row->addWidget(pnlFilter, 1);
    pnlAccountFilter = new QFrame(pnlFilterRow);
    pnlAccountFilter->setObjectName(QStringLiteral("pnlAccountFilter"));
    auto *filter = new QHBoxLayout(pnlAccountFilter);
    filter->setContentsMargins(8, 0, 0, 0);
    lblMoneyType = new QLabel(KTr("Валюта:"), pnlAccountFilter);
    lblMoneyType->setObjectName(QStringLiteral("lblMoneyType"));
    edMoneyType = new TDBEditorLookup(pnlAccountFilter);
    edMoneyType->setObjectName(QStringLiteral("edMoneyType"));
    edMoneyType->setMinimumWidth(110);
    lblMoneyType->setBuddy(edMoneyType);
    filter->addWidget(lblMoneyType);
    filter->addWidget(edMoneyType);
    row->addWidget(pnlAccountFilter);
    // Changing a widget's parent hides it in Qt, so the panel moved into the new row has to be
    // shown again.
    pnlFilter->show();
    InsertUnderToolBar(pnlFilterRow);

    aTransactions = new QAction(KTr("Операции по счету..."), alMenu);
    aTransactions->setObjectName(QStringLiteral("aTransactions"));
    pmGrid()->addSeparator();
    pmGrid()->addAction(aTransactions);
    connect(aTransactions, &QAction::triggered, this, Guarded([this] { aTransactionsExecute(); }));

    // The grid shares its place with the totals at its right.
    pnlGridArea = TfrHiding::NewGridArea(pnlCenter, ugItems);
    frTotals = new TfrMoneyTypeTotals(pnlGridArea);
    frTotals->setObjectName(QStringLiteral("frTotals"));
    frTotals->lblTotal->setText(KTr("Остаток"));
    pnlGridArea->layout()->addWidget(frTotals);
    // The delegate reads the collection, the columns and the picked ids through the form, which is
    // why it is given the form and not the grid.
    ugItems->setItemDelegate(new TAccountCellDelegate(this));
}

TfrmAccountList::~TfrmAccountList()
{
    // Child widgets are destroyed only in the QWidget destructor, after the derived parts of the
    // form are gone, so the editor is detached from its data source while the form is still whole.
    edMoneyType->SetDataSource(nullptr);
}

std::unique_ptr<TListFilter> TfrmAccountList::CreateFilter()
{
    // Supplies the derived filter, which carries the MoneyType field that edMoneyType is bound to
    // in InitForm.
    return std::make_unique<TAccountListFilter>();
}

void TfrmAccountList::InitForm()
{
    TfrmNamedObjectListClassified::InitForm();
    edMoneyType->SetDataSource(dsFilter);
    edMoneyType->SetDataField(QStringLiteral("MoneyType"));
    // The text shown when no money type is chosen, which leaves the list unrestricted.
    edMoneyType->SetNullValue(KTr("(Все)"));
    // Without the data module the editor gets no lookup list, but the form still opens.
    if (DM()) {
        edMoneyType->LookupParams().SetDataSource(DM()->dsMoneyTypes);
        edMoneyType->LookupParams().SetKeyField(QStringLiteral("Id"));
        edMoneyType->LookupParams().SetLookupField(QStringLiteral("Name"));
    }
    // A list opened for picking starts with the totals folded away, which leaves the width to the
    // grid.
    if (PickListKind() != plkNone)
        frTotals->SetCollapsed(true);
    // The icon is optional: if the registry item or its image is not found, the action simply has
    // none.
    if (TRegistryItem *item = GetRegistry().FindItem(QStringLiteral("Transaction")))
        if (TStoredImage *image = GetKernelImages().Find(item->ObjectSmallIcon))
            aTransactions->setIcon(ImageListIcon(image, 20));
}

void TfrmAccountList::AfterConstruction()
{
    TfrmNamedObjectListClassified::AfterConstruction();
    // The first name is the field to be totalled, the second the field that separates the totals,
    // since amounts in different currencies cannot be added.
    frTotals->SetSource(Collection(), QStringLiteral("Balance"), QStringLiteral("MoneyType"));
}

void TfrmAccountList::UpdateActionState()
{
    TfrmNamedObjectListClassified::UpdateActionState();
    aTransactions->setEnabled(ccdItems->RecordCount() > 0);
}

void TfrmAccountList::aTransactionsExecute()
{
    // The action is enabled by the record count alone, so the case of no current record is still
    // handled here.
    const TId id = GetCurrentId();
    if (id == 0)
        return;
    // A form without a manager of its own falls back to the global one. The account id is passed
    // on as text.
    TFormManager *manager = Manager() ? Manager() : &GetFormManager();
    manager->OpenForm(QStringLiteral("TransactionForAccountList"), QString::number(id));
}

// ---- merge

TAccountMergeAction::TAccountMergeAction(QObject *owner)
    : TMergeAction(owner, MergedClass())
{
}

// Static, because the constructor passes its result to the base class before the object itself is
// built.
const TStoredRecordClass *TAccountMergeAction::MergedClass()
{
    return TAccount::StoredClass();
}

bool TAccountMergeAction::IsReferenceExcluded(const QString &tableName, const QString &attrName) const
{
    // This one reference is left out of the merge, because BeforeMerge deletes the removed
    // account's rows in that table itself.
    return SameName(tableName, QStringLiteral("AccountTotalByDate")) && SameName(attrName, QStringLiteral("Account"));
}

void TAccountMergeAction::BeforeMerge(const TMergeParams &params)
{
    // MergeSource is the account that stays and MergeWith the one that goes; swapping them would
    // delete the wrong totals.
    TAccount kept;
    kept.LoadById(params.MergeSource);
    TAccount removed;
    removed.LoadById(params.MergeWith);
    // A balance is a single number in one currency, so two currencies cannot be added. The check
    // stands before the first change to the data.
    if (kept.MoneyType() != removed.MoneyType())
        RaiseGUIError(KTr("Нельзя объединять счета с разными валютами"));
    // The totals by date of both are counted again from the beginning; the removed
    // account's rows would also keep its row from being deleted.
    IQueryPtr q = GetStorage()->CreateQuery(QStringLiteral("DELETE FROM AccountTotalByDate WHERE Account = :Account"));
    q->SetParamValueByName(QStringLiteral("Account"), qint64(params.MergeWith));
    q->Execute();
    // The rows were deleted by a direct query, so the change to the table is announced separately.
    TableChanged(QStringLiteral("AccountTotalByDate"));
    kept.SetAttrValue(QStringLiteral("TotalInvalidDate"), TVariant::Null());
    // The kept account takes over both amounts at once: 150.00 and -30.00 give 120.00.
    kept.SetAttrValue(QStringLiteral("Balance"), (kept.Balance + removed.Balance).ToDouble());
    kept.Save();
}

// ---- registration

void RegisterAccountList(TFormManager &manager)
{
    // Accounts are the items and account groups the classification; each kind names its own card
    // form by id.
    TListClassifiedRegInfo reg;
    reg.Id = QStringLiteral("AccountList");
    reg.FormClass = FormClassOf<TfrmAccountList>();
    reg.ItemClass = TAccount::StoredClass();
    reg.GroupClass = TAccountGroup::StoredClass();
    reg.CardFormId = QStringLiteral("AccountCard");
    reg.GroupCardFormId = QStringLiteral("AccountGroupCard");
    reg.DefaultColumnsOrder = QStringLiteral("Name;Balance;MoneyType;Notes");
    reg.OrderBy = QStringLiteral("Name_mir");
    reg.RegisterWithPickLists(manager);
}

namespace {
// The constant exists for its initializer, which runs while the program is loading, before main.
// The registrar is a local object that is gone when the lambda returns, so its constructor does
// the work.
const bool UVLAccountListRegistered = [] {
    RegisterAccountList(GetFormManager());
    RegisterMergeAction<TAccountMergeAction>();
    const TCoatedClassRegistrar<TAccountListFilter> filter;
    return true;
}();
} // namespace

#include "moc_UVLAccountList.cpp"
