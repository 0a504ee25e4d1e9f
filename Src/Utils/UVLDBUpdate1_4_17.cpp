/*
 * Rewrites the Data text of UserSettings rows, putting the group's numeric id where its old key
 * stood. GroupKeyAsId does the text edit and is used again by step 1.4.19.
 */
#include "UVLDBUpdate1_4_17.h"

#include "UKTranslate.h"
#include "UVLDBUpdate1_0_2.h"

QString GroupKeyAsId(QString data)
{
    // A plain text replacement that knows nothing of XML: the key is replaced wherever it occurs.
    return data.replace(TCommGroups::RootKey(), QStringLiteral("-12345"));
}

TDBUpdate1_4_17::TDBUpdate1_4_17()
    : TDBUpdateStep(1, 4, 17, false)
{
}

QString TDBUpdate1_4_17::GetDescription()
{
    return KTr("Идентификатор группы \"Неклассифицированные\" в настройках "
               "пользователя");
}

void TDBUpdate1_4_17::Execute()
{
    IQueryPtr rows = RunStepSQL(QStringLiteral("SELECT Id, Data FROM UserSettings"));
    IQueryPtr update = PrepareStepSQL(QStringLiteral("UPDATE UserSettings SET Data = :Data WHERE Id = :Id"));
    while (rows->Next()) {
        const QString data = rows->GetValue(1).AsString();
        const QString changed = GroupKeyAsId(data);
        // Rows without the key are not written back.
        if (changed == data)
            continue;
        update->SetParamValueByName(QStringLiteral("Data"), changed);
        update->SetParamValueByName(QStringLiteral("Id"), rows->GetValue(0));
        update->Execute();
    }
}

namespace {
const TDBUpdateRegistrar<TDBUpdate1_4_17> UVLDBUpdate1_4_17Registered;
} // namespace
