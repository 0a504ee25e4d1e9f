/*
 * Shows incomes, expenses, transfers, exchanges and credits as one list of signed money movements.
 * BuildQuery joins the entries of UnionParts into one union, whose TransactionType number is the
 * index into the table of kinds; from that number come the card, the stored class and the date
 * field. A row is only a view of some stored object, so deleting and opening first go through
 * RowKind to find what lies behind it. Credit payments take a separate path: they open through the
 * registry of payment cards and are deleted through the credit that holds them.
 */
#include "UVLTransactionList.h"

#include "UKApplication.h"
#include "UKAttrInfo.h"
#include "UKCoatedObjectRegistry.h"
#include "UKGUIUtils.h"
#include "UKRegistryBinding.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"
#include "UVLCredit.h"
#include "UVLExpense.h"
#include "UVLIncome.h"
#include "UVLMoneyExchange.h"
#include "UVLMoneyTransfer.h"
#include "UVLMoneyTypeTotalsFrame.h"
#include "UVLPaymentCardRegistry.h"
#include "UVLTransaction.h"
#include "UVLTransactionRegistry.h"

#include <QLabel>

namespace {
const TCoatedClassRegistrar<TTransactionListFilter> UVLTransactionListTransactionListFilterRegistered;

// The index is the TransactionType number selected in UnionParts, so the order here and the
// numbers there must change together. Numbers 5 to 7 are three movements of a borrowing payment
// and 9 to 11 those of a lending payment, hence the repeated entries. As a static inside the
// function the table is built at the first call, not at some point of static initialization.
const std::array<TTransactionKind, TransactionTypeCount> &Kinds()
{
    static const std::array<TTransactionKind, TransactionTypeCount> kinds = {{
        {TIncome::StoredClass(), QStringLiteral("IncomeCard"), QStringLiteral("TransferDate"), false},
        {TExpense::StoredClass(), QStringLiteral("ExpenseCard"), QStringLiteral("TransferDate"), false},
        {TMoneyTransfer::StoredClass(), QStringLiteral("MoneyTransferCard"), QStringLiteral("TransferDate"), false},
        {TMoneyExchange::StoredClass(), QStringLiteral("MoneyExchangeCard"), QStringLiteral("ExchangeDate"), false},
        {TBorrowing::StoredClass(), QStringLiteral("BorrowingCard"), QStringLiteral("CreditDate"), false},
        {TBorrowingPayment::StoredClass(), QStringLiteral("BorrowingCard"), QStringLiteral("PaymentDate"), true},
        {TBorrowingPayment::StoredClass(), QStringLiteral("BorrowingCard"), QStringLiteral("PaymentDate"), true},
        {TBorrowingPayment::StoredClass(), QStringLiteral("BorrowingCard"), QStringLiteral("PaymentDate"), true},
        {TLending::StoredClass(), QStringLiteral("LendingCard"), QStringLiteral("CreditDate"), false},
        {TLendingPayment::StoredClass(), QStringLiteral("LendingCard"), QStringLiteral("PaymentDate"), true},
        {TLendingPayment::StoredClass(), QStringLiteral("LendingCard"), QStringLiteral("PaymentDate"), true},
        {TLendingPayment::StoredClass(), QStringLiteral("LendingCard"), QStringLiteral("PaymentDate"), true},
    }};
    return kinds;
}

// One SELECT of the union: the table, its columns in the union's order, its own condition.
struct TUnionPart
{
    const char *Table;
    const char *Fields;
    const char *Where;
};

// The executed state of a payment (TCreditPaymentStatus cpsExecuted).
#define VL_EXECUTED "1"
// Each part gives the same eight columns in the same order, as a union needs. Amount is signed
// from the account's side: a transfer of 100 with a fee of 2 gives -100 and -2 on the source and
// 100 on the destination. In an exchange the source amount includes the fee: 100 with a fee of 5
// gives -95 and -5, together -100. The conditions on fees and payment sums keep out rows of zero.
const TUnionPart UnionParts[] = {
    {"Income", "Id,Account,TotalItems Amount,MoneyType,TransferDate TransactionDate,CAST (0 AS INTEGER) TransactionType,UserVL,Remarks", ""},
    {"Expense", "Id,Account,-Total Amount,MoneyType,TransferDate TransactionDate,CAST (1 AS INTEGER) TransactionType,UserVL,Remarks", ""},
    {"MoneyTransfer", "Id,Source Account,-DestAmount Amount,MoneyType,TransferDate TransactionDate,CAST (2 AS INTEGER) TransactionType,UserVL,Remarks", ""},
    {"MoneyTransfer", "Id,Source Account,-Fee Amount,MoneyType,TransferDate TransactionDate,CAST (2 AS INTEGER) TransactionType,UserVL,Remarks", "Fee <> 0"},
    {"MoneyTransfer", "Id,Dest Account,DestAmount Amount,MoneyType,TransferDate TransactionDate,CAST (2 AS INTEGER) TransactionType,UserVL,Remarks", ""},
    {"MoneyExchange", "Id,Source Account,-SourceAmount + Fee Amount,SourceMoneyType MoneyType,ExchangeDate TransactionDate,CAST (3 AS INTEGER) TransactionType,UserVL,Remarks", ""},
    {"MoneyExchange", "Id,Source Account,-Fee Amount,SourceMoneyType MoneyType,ExchangeDate TransactionDate,CAST (3 AS INTEGER) TransactionType,UserVL,Remarks", "Fee <> 0"},
    {"MoneyExchange", "Id,Dest Account,DestAmount Amount,DestMoneyType MoneyType,ExchangeDate TransactionDate,CAST (3 AS INTEGER) TransactionType,UserVL,Remarks", ""},
    {"Borrowing", "Id,Account,CreditSum Amount,MoneyType,CreditDate TransactionDate,CAST (4 AS INTEGER) TransactionType,UserVL,Remarks", ""},
    {"BorrowingPayment", "Id,Account,-Principal Amount,Credit->MoneyType,PaymentDate TransactionDate,CAST (5 AS INTEGER) TransactionType,UserVL,Remarks", "Principal <> 0.0 AND Status = " VL_EXECUTED},
    {"BorrowingPayment", "Id,Account,-Interest Amount,Credit->MoneyType,PaymentDate TransactionDate,CAST (6 AS INTEGER) TransactionType,UserVL,Remarks", "Interest <> 0.0 AND Status = " VL_EXECUTED},
    {"BorrowingPayment", "Id,Account,Increase Amount,Credit->MoneyType,PaymentDate TransactionDate,CAST (7 AS INTEGER) TransactionType,UserVL,Remarks", "Increase <> 0.0 AND Status = " VL_EXECUTED},
    {"Lending", "Id,Account,-CreditSum Amount,MoneyType,CreditDate TransactionDate,CAST (8 AS INTEGER) TransactionType,UserVL,Remarks", ""},
    {"LendingPayment", "Id,Account,Principal Amount,Credit->MoneyType,PaymentDate TransactionDate,CAST (9 AS INTEGER) TransactionType,UserVL,Remarks", "Principal <> 0.0 AND Status = " VL_EXECUTED},
    {"LendingPayment", "Id,Account,Interest Amount,Credit->MoneyType,PaymentDate TransactionDate,CAST (10 AS INTEGER) TransactionType,UserVL,Remarks", "Interest <> 0.0 AND Status = " VL_EXECUTED},
    {"LendingPayment", "Id,Account,-Increase Amount,Credit->MoneyType,PaymentDate TransactionDate,CAST (11 AS INTEGER) TransactionType,UserVL,Remarks", "Increase <> 0.0 AND Status = " VL_EXECUTED},
};
#undef VL_EXECUTED
// Ties the literal in the conditions above to the enum: a renumbered status stops the build
// instead of silently listing other payments.
static_assert(cpsExecuted == 1);

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

const TTransactionKind &TransactionKind(int type)
{
    // The kind must be checked before coming here, as RowKind gives -1 for a row without one.
    KernelAssert(type >= 0 && type < TransactionTypeCount, QStringLiteral("No kind of transaction %1").arg(type));
    return Kinds()[size_t(type)];
}

// ---- filter

QStringList TTransactionListFilter::GetAccountFields() const
{
    // Without a part the answer holds every name an account column can have; with one it is the
    // single column that part reads.
    if (!Part())
        return {QStringLiteral("Account"), QStringLiteral("Source"), QStringLiteral("Dest")};
    const QString table = Part()->From().trimmed();
    for (const char *t : {"Income", "Expense", "Borrowing", "BorrowingPayment", "Lending", "LendingPayment"})
        if (SameName(table, QString::fromLatin1(t)))
            return {QStringLiteral("Account")};
    // Transfers and exchanges have parts for both sides, and the table name cannot tell these
    // apart, so the column text decides. UnionParts must therefore keep the exact wording "Source
    // Account", with one space.
    if (Part()->Fields().contains(QStringLiteral("Source Account"), Qt::CaseInsensitive))
        return {QStringLiteral("Source")};
    return {QStringLiteral("Dest")};
}

QString TTransactionListFilter::GetDateField() const
{
    if (!Part())
        return QString();
    const QString table = Part()->From().trimmed();
    // Kinds that share a table also share the date field, so the direction of the search does not
    // alter the result: BorrowingPayment is met at 7 and gives PaymentDate, as 5 would.
    for (int type = TransactionTypeCount - 1; type >= 0; --type)
        if (SameName(TransactionKind(type).Class->GetTableName(), table))
            return TransactionKind(type).DateField;
    KernelAssert(false, QStringLiteral("No kind of transaction is kept in ") + table);
    return QString();
}

// ---- list

TfrmTransactionList::TfrmTransactionList(const TFormContext &context, QWidget *parent)
    : TfrmOperationList(context, parent)
{
    pnlTransactionDetails = AddDetailsPanel(QStringLiteral("nsTransactionDetails"),
                                            QStringLiteral("pnlTransactionDetails"), nsTransactionDetails);
    CreateAddMenu();
    ColorsRows = true;
}

TfrmTransactionList::~TfrmTransactionList()
{
    // The display works on a panel of this window, so it goes while the panel still exists.
    m_details.reset();
}

void TfrmTransactionList::InitForm()
{
    TfrmOperationList::InitForm();
    QStringList tables;
    // The twelve kinds come from eight classes; the check keeps each table to one subscription.
    for (const TTransactionKind &kind : Kinds())
        if (!tables.contains(kind.Class->GetTableName()))
            tables << kind.Class->GetTableName();
    SubscribeTables(tables);
    // Payments share the card of their credit, so without this test the borrowing card and the
    // lending card would each be offered four times.
    for (const TTransactionKind &kind : Kinds())
        if (!kind.IsPayment)
            AddNewCardItem(kind.CardFormId, kind.Class);
    m_details = std::make_unique<TTransactionDetailsDisplay>(pnlTransactionDetails);
}

TfrHiding *TfrmTransactionList::CreateTotals()
{
    frTotals = new TfrMoneyTypeTotals(pnlGridArea);
    frTotals->setObjectName(QStringLiteral("frTotals"));
    frTotals->lblTotal->setText(KTr("Баланс"));
    frTotals->SetSource(Collection(), QStringLiteral("Amount"), QStringLiteral("MoneyType"));
    return frTotals;
}

IQueryTextPtr TfrmTransactionList::BuildQuery()
{
    // UNION ALL: two movements of one object may be equal in every column
    // (a fee as large as the credited amount), and each is a row of its own.
    auto text = std::make_shared<TUnionSelectQueryText>();
    for (const TUnionPart &part : UnionParts)
    {
        auto select = std::make_shared<TSelectQueryText>(QString::fromLatin1(part.Table));
        select->SetFields(QString::fromLatin1(part.Fields));
        select->SetWhere(QString::fromLatin1(part.Where));
        text->AddPart(select, ukUnionAll);
    }
    // Rows of one object share date and id, so Amount settles their order: a transfer of 100 with
    // a fee of 2 is listed as 100, -2, -100.
    text->SetOrderBy(QStringLiteral("TransactionDate DESC, Id DESC, Amount DESC"));
    return text;
}

// A row that is no transaction, or whose type is null or out of range, gives -1, so a result of 0
// or more is a valid index for TransactionKind.
int TfrmTransactionList::RowKind(TCoatedObject *row) const
{
    const auto *t = dynamic_cast<TTransaction *>(row);
    if (!t || t->IsAttrNull(QStringLiteral("TransactionType")) || t->TransactionType < 0 ||
        t->TransactionType >= TransactionTypeCount)
        return -1;
    return t->TransactionType;
}

int TfrmTransactionList::CurrentKind() const
{
    return RowKind(ccdItems->CurrentObject());
}

QString TfrmTransactionList::GetCardFormId() const
{
    // An id from the base wins, and only without one does the current row decide the card.
    const QString adding = TfrmOperationList::GetCardFormId();
    if (!adding.isEmpty())
        return adding;
    const int kind = CurrentKind();
    return kind < 0 ? QString() : TransactionKind(kind).CardFormId;
}

TRegistryItem *TfrmTransactionList::GetRegistryItem() const
{
    // The rows have no table, so their item is the module's own rather than a repository's.
    return DataModule<TdmTransactionRegistry>()->riRepository.get();
}

QString TfrmTransactionList::GetDeleteQuestion(int count) const
{
    QString question = TfrmOperationList::GetDeleteQuestion(count);
    for (TCoatedObject *row : GridSelectedObjects())
    {
        const int kind = RowKind(row);
        if (kind == ttBorrowing || kind == ttLending)
        {
            question += QStringLiteral("\r\n") +
                        KTr("Внимание! Удаление кредитов и займов приводит к удалению всех платежей по ним.");
            // One warning is enough however many credits are selected, so the loop ends at the
            // first.
            break;
        }
    }
    return question;
}

const TStoredRecordClass *TfrmTransactionList::RowClass(TCoatedObject *row) const
{
    const int kind = RowKind(row);
    return kind < 0 ? nullptr : TransactionKind(kind).Class;
}

void TfrmTransactionList::DeleteRow(TCoatedObject *row)
{
    const int kind = RowKind(row);
    KernelAssert(kind >= 0, QStringLiteral("A transaction row without a kind"));
    const TTransactionKind &k = TransactionKind(kind);
    const TId id = IdOfObject(row);
    // The whole object goes, not just the movement in this row: deleting the fee row of a transfer
    // removes its other two rows as well.
    if (!k.IsPayment)
    {
        DeleteById(k.Class, Collection()->Storage(), id);
        return;
    }
    // Only payments get this far, and their numbers fall into two runs: 5 to 7 for borrowings, 9
    // to 11 for lendings.
    const bool borrowing = kind <= ttBorrowingIncrease;
    DeleteCreditPayment(k.Class, borrowing ? TBorrowing::StoredClass() : TLending::StoredClass(), id);
}

// Looks up the credit's id with a small query, loads that credit, takes the payment out of its
// list and saves the credit. The change thus goes through the object that owns the payments
// instead of a DELETE issued here.
void DeleteCreditPayment(const TStoredRecordClass *paymentClass, const TStoredRecordClass *creditClass, TId paymentId)
{
    const IStoragePtr storage = GetStorage();
    const IQueryPtr query =
        storage->CreateQuery(QStringLiteral("SELECT Credit FROM %1 WHERE Id = :Id").arg(paymentClass->GetTableName()));
    query->SetParamValueByName(QStringLiteral("Id"), TVariant(paymentId));
    query->Execute();
    // Null covers both a payment that is no longer stored and one without a credit; either ends in
    // the exception below.
    const TVariant credit = query->Next() ? query->GetValue(0) : TVariant::Null();
    const auto missing = [paymentId] {
        return EGUIException(Format(KTr("Кредит платежа с идентификатором %d не найден"), {TVariant(paymentId)}));
    };
    if (credit.IsNull())
        throw missing();
    // The concrete class is known only at run time, so its own factory makes the object. The
    // unique_ptr takes over ownership, and the dynamic cast below checks that the object really is
    // a credit.
    const std::unique_ptr<TStoredObject> object(static_cast<TStoredObject *>(creditClass->Coated()->Create().release()));
    auto *c = dynamic_cast<TCredit *>(object.get());
    KernelAssert(c != nullptr, QStringLiteral("Not a credit: ") + creditClass->ClassName());
    c->LoadById(credit.AsInt64());
    TCreditPayments *payments = c->Payments();
    int index = -1;
    for (int i = 0; payments->HasItem(i); ++i)
        if (IdOfObject(payments->GetItem(i)) == paymentId)
        {
            index = i;
            break;
        }
    // A payment no longer in its credit: the credit does not hold it.
    if (index < 0)
        throw missing();
    // The payment leaves the list in memory first; Save then stores the credit without it.
    payments->Delete(index);
    c->Save();
}

void TfrmTransactionList::OpenCard(int mode)
{
    const int kind = CurrentKind();
    // Mode 0 adds, 1 edits, and what reaches the end of the method copies. Adding does not depend
    // on the current row, so it goes to the base even when a payment is selected.
    if (mode == 0 || kind < 0 || !TransactionKind(kind).IsPayment)
    {
        TfrmOperationList::OpenCard(mode);
        return;
    }
    // Payments open in their credit's card, once it offers that.
    const TPaymentCardEntries *entries = GetPaymentCardRegistry().Find(TransactionKind(kind).CardFormId);
    // Without a registered entry nothing opens; UpdateActionState disables editing and copying in
    // the same case.
    if (!entries)
        return;
    if (mode == 1)
        entries->EditPaymentById(GetCurrentId(), this);
    else
        entries->CopyPaymentById(GetCurrentId(), this);
}

void TfrmTransactionList::UpdateActionState()
{
    TfrmOperationList::UpdateActionState();
    const int kind = CurrentKind();
    // Has to follow the base call, which would otherwise have the last word on these two actions.
    if (kind >= 0 && TransactionKind(kind).IsPayment && !GetPaymentCardRegistry().Find(TransactionKind(kind).CardFormId))
    {
        aEdit->setEnabled(false);
        aCopy->setEnabled(false);
    }
    dsItemsDataChange();
}

void TfrmTransactionList::dsItemsDataChange()
{
    // The display is null until InitForm has made it. Further down, a row without a valid kind
    // leaves the details as they were.
    if (!m_details)
        return;
    const int kind = CurrentKind();
    if (kind >= 0)
        m_details->ShowObject(TransactionKind(kind).Class, GetCurrentId());
}

QString TransactionListColumns()
{
    return QStringLiteral("TransactionDate;TransactionType;Amount;MoneyType;Account;UserVL");
}

void RegisterTransactionList(TFormManager &manager)
{
    RegisterOperationList(manager, QStringLiteral("TransactionList"), FormClassOf<TfrmTransactionList>(),
                          TTransaction::StoredClass(), QString(), TransactionListColumns(), QString(), false);
}

namespace {
// Registers the list as a side effect of initializing this constant.
const bool UVLTransactionListRegistered = [] {
    RegisterTransactionList(GetFormManager());
    return true;
}();
} // namespace

#include "moc_UVLTransactionList.cpp"
