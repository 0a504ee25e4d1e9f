/*
 * Describes the DefaultSettingsItem repository by filling the inherited riRepository with its
 * name, captions and the Name and Data attributes, and registers the module during static
 * initialization; objects are displayed by their Name.
 */
#include "UKDefaultSettingsItemRegistry.h"

#include "UKTranslate.h"

TdmDefaultSettingsItemRegistry::TdmDefaultSettingsItemRegistry()
{
    TRegistryItem &r = *riRepository;
    r.SetRepositoryName(QStringLiteral("DefaultSettingsItem"));
    r.ObjectDisplayStr = QStringLiteral("[Name]");
    r.ObjectName = KTr("Элемент значений по умолчанию");
    r.RepositoryCaption = KTr("Элементы значений по умолчанию");
    r.Attrs().AddAttr(QStringLiteral("Name"), KTr("Название"));
    r.Attrs().AddAttr(QStringLiteral("Data"), KTr("Данные"));
}

namespace {
const bool UKDefaultSettingsItemRegistryRegistered = (RegisterDataModule<TdmDefaultSettingsItemRegistry>(), true);
} // namespace
