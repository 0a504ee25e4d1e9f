/*
 * Adds the discount to what the transfer list shows for expenses. The totals frame sums Total and
 * Disc per money type, and the details display appends the discount as a line of its own after the
 * document's items. Static initialisation registers the list and then the display for the TExpense
 * class.
 */
#include "UVLExpenseList.h"

#include "UKTranslate.h"
#include "UVLExpense.h"
#include "UVLMoneyItemListGrid.h"
#include "UVLMoneyTypeTotalsGridFrame.h"

#include <cmath>

TfrExpenseTotals::TfrExpenseTotals(QWidget *parent)
    : TfrHiding(parent)
{
    setObjectName(QStringLiteral("frExpenseTotals"));
    frTotal = AddTotalsGrid(QStringLiteral("frTotal"), KTr("Сумма"));
    frDisc = AddTotalsGrid(QStringLiteral("frDisc"), KTr("Скидка"));
}

void TfrExpenseTotals::SetSource(TCoatedCollection *collection)
{
    frTotal->SetSource(collection, {std::make_shared<TGetObjectValue>(QStringLiteral("MoneyType"), false,
                                                                      QStringLiteral("Total"))});
    frDisc->SetSource(collection, {std::make_shared<TGetObjectValue>(QStringLiteral("MoneyType"), false,
                                                                     QStringLiteral("Disc"))});
}

// The frame becomes a child of pnlGridArea, which owns it, so that panel must exist before this is
// called.
TfrHiding *TfrmExpenseList::CreateTotals()
{
    auto *frame = new TfrExpenseTotals(pnlGridArea);
    frame->SetSource(Collection());
    return frame;
}

void TExpenseDetailsDisplay::FillItems(TTransfer *document, TMoneyItemListData *items)
{
    TTransferItemsDetailsDisplay::FillItems(document, items);
    auto *expense = dynamic_cast<TExpense *>(document);
    // No line is added when the prices already include the discount, or when it is within 0.00001
    // of zero.
    if (!expense || expense->DiscInPrice || std::fabs(expense->Disc.ToDouble()) <= 0.00001)
        return;
    TMoneyItemData *item = items->Add();
    item->ImageIndex = 0;
    item->SetText(KTr("Скидка"));
    // Negative, because a discount lowers the sum: items of 100 and 200 with a discount of 30 give
    // lines that add up to 270.
    item->SetAmount(-expense->Disc.ToDouble());
}

void RegisterExpenseList(TFormManager &manager)
{
    RegisterOperationList(manager, QStringLiteral("ExpenseList"), FormClassOf<TfrmExpenseList>(),
                          TExpense::StoredClass(), QStringLiteral("ExpenseCard"),
                          QStringLiteral("TransferDate;UserVL;Total;Disc;MoneyType;Account"));
}

namespace {
const bool UVLExpenseListRegistered = [] {
    RegisterExpenseList(GetFormManager());
    GetTransactionDisplayRegistry().Register(TExpense::StoredClass(), std::make_shared<TExpenseDetailsDisplay>());
    return true;
}();
} // namespace

#include "moc_UVLExpenseList.cpp"
