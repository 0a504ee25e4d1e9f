/*
 * Lists money exchanges, in which one amount leaves in one money type and another arrives in a
 * second. Three totals grids read the same collection through getters that pair a money type
 * property with an amount property. The details display copies an exchange into the common
 * transfer details, and static initialisation registers the filter, the list and the display.
 */
#include "UVLMoneyExchangeList.h"

#include "UKCoatedObjectRegistry.h"
#include "UKTranslate.h"
#include "UVLMoneyExchange.h"
#include "UVLMoneyTypeTotalsGridFrame.h"

namespace {
const TCoatedClassRegistrar<TMoneyExchangeListFilter> UVLMoneyExchangeListMoneyExchangeListFilterRegistered;

// With negative set, the amount counts against the total of its money type.
IGetObjectValuePtr Getter(const char *moneyType, bool negative, const char *amount)
{
    return std::make_shared<TGetObjectValue>(QLatin1String(moneyType), negative, QLatin1String(amount));
}
} // namespace

TfrMoneyExchangeTotals::TfrMoneyExchangeTotals(QWidget *parent)
    : TfrHiding(parent)
{
    setObjectName(QStringLiteral("frMoneyExchangeTotals"));
    frSource = AddTotalsGrid(QStringLiteral("frSource"), KTr("Отдано"));
    frDest = AddTotalsGrid(QStringLiteral("frDest"), KTr("Получено"));
    frTotals = AddTotalsGrid(QStringLiteral("frTotals"), KTr("Итог"));
}

void TfrMoneyExchangeTotals::SetSource(TCoatedCollection *collection)
{
    frSource->SetSource(collection, {Getter("SourceMoneyType", false, "SourceAmount")});
    frDest->SetSource(collection, {Getter("DestMoneyType", false, "DestAmount")});
    // Two getters feed one grid: giving 100 USD for 90 EUR adds 90 to EUR and takes 100 from USD,
    // while the two grids above show both amounts as positive.
    frTotals->SetSource(collection,
                        {Getter("DestMoneyType", false, "DestAmount"), Getter("SourceMoneyType", true, "SourceAmount")});
}

TfrHiding *TfrmMoneyExchangeList::CreateTotals()
{
    auto *frame = new TfrMoneyExchangeTotals(pnlGridArea);
    frame->SetSource(Collection());
    return frame;
}

void TMoneyExchangeDetailsDisplay::FillDetails(TCoatedObject *object, TTransferDetails &details)
{
    auto *e = dynamic_cast<TMoneyExchange *>(object);
    // An object of another class leaves the details as they were passed in.
    if (!e)
        return;
    details.Source = e->Source();
    details.Dest = e->Dest();
    // Amount is the given side, in the source money type; DestAmount below is in the
    // destination's.
    details.Amount = e->SourceAmount.ToDouble();
    details.Fee = e->Fee.ToDouble();
    details.DestAmount = e->DestAmount.ToDouble();
}

void RegisterMoneyExchangeList(TFormManager &manager)
{
    // The exchange has no fee of the trade place, so that column is left out of the order.
    RegisterOperationList(manager, QStringLiteral("MoneyExchangeList"), FormClassOf<TfrmMoneyExchangeList>(),
                          TMoneyExchange::StoredClass(), QStringLiteral("MoneyExchangeCard"),
                          QStringLiteral("ExchangeDate;UserVL;TradePlace;Source;SourceAmount;SourceMoneyType;Rate;"
                                         "InvRate;Dest;DestAmount;DestMoneyType"),
                          QStringLiteral("ExchangeDate DESC, Id DESC"));
}

namespace {
const bool UVLMoneyExchangeListRegistered = [] {
    RegisterMoneyExchangeList(GetFormManager());
    GetTransactionDisplayRegistry().Register(TMoneyExchange::StoredClass(),
                                             std::make_shared<TMoneyExchangeDetailsDisplay>());
    return true;
}();
} // namespace

#include "moc_UVLMoneyExchangeList.cpp"
