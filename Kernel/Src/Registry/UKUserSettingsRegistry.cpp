/*
 * Describes the UserSettings repository, whose rows hold a user, a key and data. The constructor
 * only fills the inherited item; AfterConstruction binds it, so the attributes are in place by
 * then.
 */
#include "UKUserSettingsRegistry.h"

#include "UKTranslate.h"

TdmUserSettingsRegistry::TdmUserSettingsRegistry()
{
    TRegistryItem &r = *riRepository;
    r.SetRepositoryName(QStringLiteral("UserSettings"));
    r.ObjectName = KTr("Настройки пользователя");
    r.RepositoryCaption = KTr("Настройки пользователя");
    r.Attrs().AddAttr(QStringLiteral("UserID"), KTr("Пользователь"));
    r.Attrs().AddAttr(QStringLiteral("SettingsKey"), KTr("Ключ"));
    r.Attrs().AddAttr(QStringLiteral("Data"), KTr("Данные"));
}

namespace {
const bool UKUserSettingsRegistryRegistered = (RegisterDataModule<TdmUserSettingsRegistry>(), true);
} // namespace
