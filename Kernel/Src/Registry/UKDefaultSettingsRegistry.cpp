/*
 * Describes the DefaultSettings repository by filling the inherited riRepository with its name,
 * captions, small icon and UserId attribute, and registers the module during static
 * initialization.
 */
#include "UKDefaultSettingsRegistry.h"

#include "UKTranslate.h"

TdmDefaultSettingsRegistry::TdmDefaultSettingsRegistry()
{
    TRegistryItem &r = *riRepository;
    r.SetRepositoryName(QStringLiteral("DefaultSettings"));
    r.ObjectName = KTr("Значения по умолчанию");
    r.RepositoryCaption = KTr("Значения по умолчанию");
    r.ObjectSmallIcon = QStringLiteral("siDefaultSettings");
    r.Attrs().AddAttr(QStringLiteral("UserId"), KTr("Пользователь"));
}

namespace {
const bool UKDefaultSettingsRegistryRegistered = (RegisterDataModule<TdmDefaultSettingsRegistry>(), true);
} // namespace
