#include "UVLDBUpdate1_5_8.h"

#include "UKTranslate.h"

TDBUpdate1_5_8::TDBUpdate1_5_8()
    : TDBUpdateStep(1, 5, 8, true)
{
}

QString TDBUpdate1_5_8::GetDescription()
{
    return KTr("Индекс даты доходов");
}

void TDBUpdate1_5_8::Execute()
{
    // A list filtered to a period reads that period only, not the whole table.
    RunStepSQL(QStringLiteral("CREATE INDEX Income_TransferDate ON Income (TransferDate)"));
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_5_8> UVLDBUpdate1_5_8Registered;
} // namespace
