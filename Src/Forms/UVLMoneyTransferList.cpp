/*
 * Lists transfers of money between accounts, with turnover and fees totalled per money type. The
 * form creates its totals frame on request and binds it to the listed collection. The details
 * display translates a transfer into the common details structure. The filter, the list and the
 * display are registered during static initialisation.
 */
#include "UVLMoneyTransferList.h"

#include "UKCoatedObjectRegistry.h"
#include "UKTranslate.h"
#include "UVLMoneyTransfer.h"
#include "UVLMoneyTypeTotalsGridFrame.h"

namespace {
const TCoatedClassRegistrar<TMoneyTransferListFilter> UVLMoneyTransferListMoneyTransferListFilterRegistered;
}

TfrMoneyTransferTotals::TfrMoneyTransferTotals(QWidget *parent)
    : TfrHiding(parent)
{
    setObjectName(QStringLiteral("frMoneyTransferTotals"));
    frAmount = AddTotalsGrid(QStringLiteral("frAmount"), KTr("Обороты"));
    frFee = AddTotalsGrid(QStringLiteral("frFee"), KTr("Комиссия"));
}

// Both sums are grouped by the transfer's single MoneyType. The fee is kept apart from the
// turnover: a transfer with Amount 100 and Fee 2 adds 100 to the first grid and 2 to the second.
void TfrMoneyTransferTotals::SetSource(TCoatedCollection *collection)
{
    frAmount->SetSource(collection, {std::make_shared<TGetObjectValue>(QStringLiteral("MoneyType"), false,
                                                                       QStringLiteral("Amount"))});
    frFee->SetSource(collection, {std::make_shared<TGetObjectValue>(QStringLiteral("MoneyType"), false,
                                                                    QStringLiteral("Fee"))});
}

TfrHiding *TfrmMoneyTransferList::CreateTotals()
{
    auto *frame = new TfrMoneyTransferTotals(pnlGridArea);
    frame->SetSource(Collection());
    return frame;
}

void TMoneyTransferDetailsDisplay::FillDetails(TCoatedObject *object, TTransferDetails &details)
{
    auto *t = dynamic_cast<TMoneyTransfer *>(object);
    // Objects that are not money transfers are skipped and the details stay unchanged.
    if (!t)
        return;
    details.Source = t->Source();
    details.Dest = t->Dest;
    details.Amount = t->Amount.ToDouble();
    details.Fee = t->Fee.ToDouble();
    details.DestAmount = t->DestAmount.ToDouble();
}

void RegisterMoneyTransferList(TFormManager &manager)
{
    RegisterOperationList(manager, QStringLiteral("MoneyTransferList"), FormClassOf<TfrmMoneyTransferList>(),
                          TMoneyTransfer::StoredClass(), QStringLiteral("MoneyTransferCard"),
                          QStringLiteral("TransferDate;Amount;Fee;DestAmount;MoneyType;Source;Dest;UserVL"),
                          QStringLiteral("TransferDate DESC, Id DESC"));
}

namespace {
// The list and its details display are registered together, the display being keyed by the same
// stored class that the list shows.
const bool UVLMoneyTransferListRegistered = [] {
    RegisterMoneyTransferList(GetFormManager());
    GetTransactionDisplayRegistry().Register(TMoneyTransfer::StoredClass(),
                                             std::make_shared<TMoneyTransferDetailsDisplay>());
    return true;
}();
} // namespace

#include "moc_UVLMoneyTransferList.cpp"
