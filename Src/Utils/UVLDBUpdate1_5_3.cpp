/*
 * Drops the price table and creates it anew with the date and the line id (Ref) of the last price,
 * then adds descending indexes over income and expense lines. The old prices are lost here; step
 * 1.5.4 fills the table again from the document lines.
 */
#include "UVLDBUpdate1_5_3.h"

#include "UKTranslate.h"

TDBUpdate1_5_3::TDBUpdate1_5_3()
    : TDBUpdateStep(1, 5, 3, true)
{
}

QString TDBUpdate1_5_3::GetDescription()
{
    return KTr("Дата последней цены статьи");
}

// The drop goes first because the new table takes the same name. Price is NOT NULL, which
// FillCommPrices has to respect. Id ends both index keys, so several lines of one commodity, place
// and day do not break uniqueness.
void TDBUpdate1_5_3::Execute()
{
    // No unique key on (Comm, TradePlace, MoneyType): databases upgraded before
    // have none, so the price cache must bear a second row for one triple.
    RunStepStatements({
        QStringLiteral("DROP TABLE CommPrice"),
        QStringLiteral("CREATE TABLE CommPrice (Comm INTEGER NOT NULL REFERENCES "
                       "Commodity (Id) ON DELETE CASCADE ON "
                       "UPDATE CASCADE, TradePlace INTEGER NOT NULL REFERENCES "
                       "Organization (Id) ON DELETE CASCADE ON "
                       "UPDATE CASCADE, MoneyType INTEGER NOT NULL REFERENCES "
                       "MoneyType (Id) ON DELETE CASCADE ON "
                       "UPDATE CASCADE, PriceDate DATE NOT NULL, Ref INTEGER NOT "
                       "NULL, Price DOUBLE PRECISION NOT NULL)"),
        QStringLiteral("CREATE UNIQUE DESCENDING INDEX INCOME_ITEM_LAST_PRICE ON "
                       "IncomeItem (Comm, TradePlace, "
                       "TransferDate, Id)"),
        QStringLiteral("CREATE UNIQUE DESCENDING INDEX EXPENSE_ITEM_LAST_PRICE "
                       "ON ExpenseItem (Comm, TradePlace, "
                       "TransferDate, Id)"),
    });
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_5_3> UVLDBUpdate1_5_3Registered;
} // namespace
