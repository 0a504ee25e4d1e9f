/*
 * Supplies the income list with its totals and registers it together with a details display.
 * Incomes need only one sum per money type, so the ready-made totals frame is used.
 */
#include "UVLIncomeList.h"

#include "UVLIncome.h"
#include "UVLMoneyTypeTotalsFrame.h"
#include "UVLTransactionDetailsDisplay.h"

TfrHiding *TfrmIncomeList::CreateTotals()
{
    auto *frame = new TfrMoneyTypeTotals(pnlGridArea);
    frame->SetSource(Collection(), QStringLiteral("Total"), QStringLiteral("MoneyType"));
    return frame;
}

void RegisterIncomeList(TFormManager &manager)
{
    RegisterOperationList(manager, QStringLiteral("IncomeList"), FormClassOf<TfrmIncomeList>(),
                          TIncome::StoredClass(), QStringLiteral("IncomeCard"),
                          QStringLiteral("TransferDate;UserVL;Total;MoneyType;Account"));
}

namespace {
const bool UVLIncomeListRegistered = [] {
    RegisterIncomeList(GetFormManager());
    // The general transfer items display is registered as it is, with no subclass for incomes.
    GetTransactionDisplayRegistry().Register(TIncome::StoredClass(), std::make_shared<TTransferItemsDetailsDisplay>());
    return true;
}();
} // namespace

#include "moc_UVLIncomeList.cpp"
