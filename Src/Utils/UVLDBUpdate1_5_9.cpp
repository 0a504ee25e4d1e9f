#include "UVLDBUpdate1_5_9.h"

#include "UKTranslate.h"

TDBUpdate1_5_9::TDBUpdate1_5_9()
    : TDBUpdateStep(1, 5, 9, true)
{
}

QString TDBUpdate1_5_9::GetDescription()
{
    return KTr("Индексы дат переводов и обменов");
}

void TDBUpdate1_5_9::Execute()
{
    // A list filtered to a period reads that period only, not the whole table.
    RunStepSQL(QStringLiteral("CREATE INDEX MoneyTransfer_TransferDate ON MoneyTransfer (TransferDate)"));
    RunStepSQL(QStringLiteral("CREATE INDEX MoneyExchange_ExchangeDate ON MoneyExchange (ExchangeDate)"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_5_9> UVLDBUpdate1_5_9Registered;
} // namespace
