#include "UVLInitUserSettings.h"

#include "UKCurrentUser.h"
#include "UKDefaultSettings.h"
#include "UVLUserVL.h"

void TInitUserSettings::AfterSave(TStoredRecord *record, bool wasNew, TStoredRecordState *)
{
    auto *user = dynamic_cast<TUserVL *>(record);
    if (!wasNew || !user || user->Id() == 0)
        return;
    const TId creator = SettingsUserId();
    if (creator == user->Id())
        return;
    auto source = TStoredRecord::CreateInStorage<TDefaultSettings>(record->Storage());
    source->LoadById(GetUserDefaultSettingsId(creator));
    auto target = TStoredRecord::CreateInStorage<TDefaultSettings>(record->Storage());
    target->LoadById(GetUserDefaultSettingsId(user->Id()));
    while (target->Items->HasItem(0))
        target->Items->Delete(0);
    for (int i = 0; source->Items->HasItem(i); ++i)
    {
        const TDefaultSettingsItem *from = source->Items->GetSettingsItem(i);
        auto *to = static_cast<TDefaultSettingsItem *>(target->Items->Add());
        to->SetAttrValue(QStringLiteral("Name"), from->Name);
        to->SetAttrValue(QStringLiteral("Data"), from->Data);
    }
    target->Save();
}

namespace {
const bool UVLInitUserSettingsRegistered = [] {
    GetStoredRecordOperationHandlers()->Register(TUserVL::StaticClass(), std::make_shared<TInitUserSettings>());
    return true;
}();
} // namespace
