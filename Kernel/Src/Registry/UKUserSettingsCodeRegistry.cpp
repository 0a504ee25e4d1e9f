/*
 * Describes the UserSettingsCode repository and its one attribute, RegCode, by filling the
 * inherited item; a static initializer registers the module, so CreateAll can build it later.
 */
#include "UKUserSettingsCodeRegistry.h"

#include "UKTranslate.h"

TdmUserSettingsCodeRegistry::TdmUserSettingsCodeRegistry()
{
    TRegistryItem &r = *riRepository;
    r.SetRepositoryName(QStringLiteral("UserSettingsCode"));
    r.ObjectName = KTr("Используемый класс в настройках пользователя");
    r.RepositoryCaption = KTr("Используемые классы в настройках пользователя");
    r.Attrs().AddAttr(QStringLiteral("RegCode"), KTr("Код"));
}

namespace {
const bool UKUserSettingsCodeRegistryRegistered = (RegisterDataModule<TdmUserSettingsCodeRegistry>(), true);
} // namespace
