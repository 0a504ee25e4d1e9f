/*
 * Numbers the lines of each document from 1 in the order of their ids, then forbids Null in Idx.
 * The rows of a table are read sorted by owner, so one running counter is enough, and a single
 * prepared update writes each number back by Id.
 */
#include "UVLDBUpdate1_4_7.h"

#include "UKTranslate.h"
#include "UVLDBUpdate1_4_6.h"

TDBUpdate1_4_7::TDBUpdate1_4_7()
    : TDBUpdateStep(1, 4, 7, true)
{
}

QString TDBUpdate1_4_7::GetDescription()
{
    return KTr("Инициализация порядкового номера в составе доходов и расходов");
}

void TDBUpdate1_4_7::Execute()
{
    for (const TDocumentLines &lines : DocumentLineTables()) {
        const QString table = QLatin1String(lines.Table), owner = QLatin1String(lines.Owner);
        IQueryPtr rows = RunStepSQL(QStringLiteral("SELECT Id, %1 FROM %2 ORDER BY %1, Id").arg(owner, table));
        IQueryPtr update = PrepareStepSQL(QStringLiteral("UPDATE %1 SET Idx = :Idx WHERE Id = :Id").arg(table));
        QString previousOwner;
        int idx = 0;
        bool first = true;
        while (rows->Next()) {
            const QString rowOwner = rows->GetValue(1).AsString();
            // Lines of owners 3, 3, 8 get 1, 2, 1. The flag forces the start at 1 on the opening
            // row, when previousOwner holds no real owner yet.
            idx = (first || rowOwner != previousOwner) ? 1 : idx + 1;
            first = false;
            previousOwner = rowOwner;
            update->SetParamValueByName(QStringLiteral("Idx"), idx);
            update->SetParamValueByName(QStringLiteral("Id"), rows->GetValue(0));
            update->Execute();
        }
        // By DDL rather than a write to RDB$RELATION_FIELDS, which Firebird 3
        // refuses.
        SetColumnsNotNull(table, {QStringLiteral("Idx")});
    }
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_7> UVLDBUpdate1_4_7Registered;
} // namespace
