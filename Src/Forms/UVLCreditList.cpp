/*
 * Implements the common credit list behind the borrowing and lending forms, which differ in their
 * object name, wizard id, stored class and card id. The constructor builds the filter row, wizard
 * action and totals; InitForm later binds the filter editors to dsFilter, and AfterConstruction
 * binds the totals to the collection. The filter object turns its values into a condition and then
 * into matching parameters. Card and wizard commands are checked against the form manager, so the
 * lists also work when those forms are not registered.
 */
#include "UVLCreditList.h"

#include "UDBEditorLookup.h"
#include "UDBEditors.h"
#include "UKApplication.h"
#include "UKCoatedObjectRegistry.h"
#include "UKKernelImages.h"
#include "UKStoredImage.h"
#include "UKTranslate.h"
#include "UKUtil.h"
#include "UVLCredit.h"
#include "UVLMoneyTypeTotalsGridFrame.h"
#include "UVLOperationList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>

// ---- filter

void TCreditListFilter::GetCondition(QString &condition) const
{
    TListFilter::GetCondition(condition);
    if (UserVL != 0)
        condition = AndConditions(condition, QStringLiteral("UserVL = :FilterUserVL"));
    if (Account != 0)
        condition = AndConditions(condition, QStringLiteral("Account = :FilterAccount"));
    if (ActiveOnly)
        condition = AndConditions(condition, QStringLiteral("IsClosed = 0"));
}

// The tests must mirror GetCondition, so that a parameter is bound exactly when its placeholder is
// in the text. ActiveOnly needs none, as its condition holds a literal.
void TCreditListFilter::SetParams(IQuery &query) const
{
    TListFilter::SetParams(query);
    if (UserVL != 0)
        BindParam(query, QStringLiteral("FilterUserVL"), TVariant(UserVL));
    if (Account != 0)
        BindParam(query, QStringLiteral("FilterAccount"), TVariant(Account));
}

// ---- totals

TfrCreditTotals::TfrCreditTotals(QWidget *parent)
    : TfrHiding(parent)
{
    setObjectName(QStringLiteral("frCreditTotals"));
    frCreditSum = AddTotalsGrid(QStringLiteral("frCreditSum"), KTr("Сумма кредитов"));
    frBalance = AddTotalsGrid(QStringLiteral("frBalance"), KTr("Остаток долга"));
}

// Both grids group by the credit's MoneyType and take the amount with its own sign; only the
// summed property differs.
void FillCreditTotals(TfrCreditTotals *totalsFrame, TCoatedCollection *collection)
{
    const auto getter = [](const char *amount) -> IGetObjectValuePtr {
        return std::make_shared<TGetObjectValue>(QStringLiteral("MoneyType"), false, QLatin1String(amount));
    };
    totalsFrame->frCreditSum->SetSource(collection, {getter("CreditSum")});
    totalsFrame->frBalance->SetSource(collection, {getter("Balance")});
}

// ---- list

TfrmCreditList::TfrmCreditList(const TFormContext &context, QWidget *parent)
    : TfrmList(context, parent)
{
    setObjectName(QStringLiteral("frmCreditList"));
    setMinimumWidth(700);
    resize(1000, 520);
    const TUserAccountFilterRow row = AddUserAccountFilterRow(this);
    pnlFilter = row.Panel;
    lblUserVL = row.lblUserVL;
    edUserVL = row.edUserVL;
    lblAccount = row.lblAccount;
    edAccount = row.edAccount;
    cbActiveOnly = new TDBEditorCheckBox(pnlFilter);
    cbActiveOnly->setObjectName(QStringLiteral("cbActiveOnly"));
    cbActiveOnly->setText(KTr("Только актуальные"));
    row.Layout->addWidget(cbActiveOnly);
    row.Layout->addStretch(1);
    setTabOrder(edAccount, cbActiveOnly);

    aWizard = new QAction(KTr("Мастер..."), alMenu);
    aWizard->setObjectName(QStringLiteral("aWizard"));
    aWizard->setToolTip(KTr("Создать с помощью мастера..."));
    aWizard->setIcon(ImageListIcon(GetKernelImages().Find(QStringLiteral("siWizard20"))));
    QAction *copy = aCopy;
    // Both insertions go directly before the copy action, so the toolbar reads wizard, separator,
    // copy.
    tbMain->insertAction(copy, aWizard);
    tbMain->insertSeparator(copy);
    connect(aWizard, &QAction::triggered, this, Guarded([this] { aWizardExecute(); }));

    pnlGridArea = TfrHiding::NewGridArea(pnlCenter, ugItems);
    frTotals = new TfrCreditTotals(pnlGridArea);
    frTotals->setObjectName(QStringLiteral("frTotals"));
    // The frame captions this grid "Сумма кредитов"; within the list of credits the shorter word
    // is enough. The label is found by object name, and a missing one is tolerated.
    if (auto *caption = frTotals->findChild<QLabel *>(QStringLiteral("lblCreditSum")))
        caption->setText(KTr("Сумма"));
    pnlGridArea->layout()->addWidget(frTotals);
}

// The editors are child widgets and are deleted only by the QWidget base destructor, after the
// TfrmList part is gone. They must let go of the data source while it still exists.
TfrmCreditList::~TfrmCreditList()
{
    edUserVL->SetDataSource(nullptr);
    edAccount->SetDataSource(nullptr);
    cbActiveOnly->SetDataSource(nullptr);
}

void TfrmCreditList::InitForm()
{
    TfrmList::InitForm();
    BindUserAccountFilter(edUserVL, edAccount, dsFilter);
    cbActiveOnly->SetDataSource(dsFilter);
    // The name must match the one given in TCreditListFilter::Published.
    cbActiveOnly->SetDataField(QStringLiteral("ActiveOnly"));
    // A form opened for picking starts with its totals collapsed, leaving the room to the rows.
    if (PickListKind() != plkNone)
        frTotals->SetCollapsed(true);
}

void TfrmCreditList::AfterConstruction()
{
    FillCreditTotals(frTotals, Collection());
    TfrmList::AfterConstruction();
}

// An empty id counts as not registered. The form's own manager is asked first, and the global one
// only when the form has none.
bool TfrmCreditList::IsRegistered(const QString &formId) const
{
    const TFormManager &manager = Manager() ? *Manager() : GetFormManager();
    return !formId.isEmpty() && manager.FindRegInfo(formId);
}

// The base class sets the states first; the card actions are then only ever switched off, so its
// own reasons for disabling them stay in force. GetWizardFormId is pure virtual in this class, so
// this must not run from its constructor or destructor.
void TfrmCreditList::UpdateActionState()
{
    TfrmList::UpdateActionState();
    // The cards and the wizard come in other units; until they are registered
    // their commands would only fail.
    if (!IsRegistered(GetCardFormId()))
        for (QAction *a : {aAdd, aCopy, aEdit})
            a->setEnabled(false);
    aWizard->setEnabled(IsRegistered(GetWizardFormId()));
}

// Repeats the registration test for callers that do not go through the disabled actions; without a
// card the call does nothing.
void TfrmCreditList::OpenCard(int mode)
{
    if (IsRegistered(GetCardFormId()))
        TfrmList::OpenCard(mode);
}

void TfrmCreditList::aWizardExecute()
{
    if (!IsRegistered(GetWizardFormId()))
        return;
    // The same choice of manager as in IsRegistered, so the form is opened where it was found.
    TFormManager &manager = Manager() ? *Manager() : GetFormManager();
    manager.OpenForm(GetWizardFormId(), QString(), this);
}

TfrmBorrowingList::TfrmBorrowingList(const TFormContext &context, QWidget *parent)
    : TfrmCreditList(context, parent)
{
    setObjectName(QStringLiteral("frmBorrowingList"));
}

TfrmLendingList::TfrmLendingList(const TFormContext &context, QWidget *parent)
    : TfrmCreditList(context, parent)
{
    setObjectName(QStringLiteral("frmLendingList"));
}

// ---- registration

namespace {
void UVLCreditListRegister(TFormManager &manager, const QString &id, const TFormFactory &form,
                           const TStoredRecordClass *itemClass, const QString &cardFormId)
{
    TListRegInfo reg;
    reg.Id = id;
    reg.FormClass = form;
    reg.ItemClass = itemClass;
    reg.CardFormId = cardFormId;
    // Credits have no payment type of their own: their interest type is captioned so.
    reg.DefaultColumnsOrder =
        QStringLiteral("CreditDate;Name;CreditSum;Organization;InterestRate;InterestType;PaymentBaseSum;CloseDate");
    // Id settles the order of credits with the same date: the higher one comes first.
    reg.OrderBy = QStringLiteral("CreditDate DESC,Id DESC");
    // The flags ask for the multiple pick list and leave out the single one.
    reg.RegisterWithPickLists(manager, true, false);
}
} // namespace

void RegisterCreditLists(TFormManager &manager)
{
    UVLCreditListRegister(manager, QStringLiteral("BorrowingList"), FormClassOf<TfrmBorrowingList>(),
                          TBorrowing::StoredClass(), QStringLiteral("BorrowingCard"));
    UVLCreditListRegister(manager, QStringLiteral("LendingList"), FormClassOf<TfrmLendingList>(),
                          TLending::StoredClass(), QStringLiteral("LendingCard"));
}

namespace {
const TCoatedClassRegistrar<TCreditListFilter> UVLCreditListFilterRegistered;
const bool UVLCreditListRegistered = [] {
    RegisterCreditLists(GetFormManager());
    // The list constructor looks this image up by the same name, so the two must be changed
    // together.
    RegisterKernelImage(QStringLiteral("siWizard20"), QStringLiteral(":/vl/icons/<size>/system-installer.png"));
    return true;
}();
} // namespace

#include "moc_UVLCreditList.cpp"
