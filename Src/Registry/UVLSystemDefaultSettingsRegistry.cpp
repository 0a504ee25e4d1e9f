/*
 * Gives the system settings node its name and captions. The attributes are listed as name and
 * caption pairs and added in a loop, without display types. The node name comes from
 * TSystemDefaultSettings, so the two cannot drift apart.
 */
#include "UVLSystemDefaultSettingsRegistry.h"

#include "UKTranslate.h"
#include "UVLSystemDefaultSettings.h"

TdmSystemDefaultSettingsRegistry::TdmSystemDefaultSettingsRegistry()
{
    riNode->SetRepositoryName(TSystemDefaultSettings::GetNodeName());
    riNode->ObjectName = KTr("Система");
    // A new setting needs one more pair here; the pairs are added in the order written.
    const QList<QPair<const char *, QString>> captions{
        {"Language", KTr("Раскладка клавиатуры")},
        {"AppUpdatePeriodicity", KTr("Частота проверки обновлений")},
        {"AppUpdateProxyAddress", KTr("Адрес прокси проверки обновлений")},
        {"AppUpdateProxyMode", KTr("Режим прокси проверки обновлений")},
        {"AppUpdateProxyPassword", KTr("Пароль прокси проверки обновлений")},
        {"AppUpdateProxyPort", KTr("Порт прокси проверки обновлений")},
        {"AppUpdateProxyUserName", KTr("Логин прокси проверки обновлений")},
        {"ShowToolBar", KTr("Отображать панель инструментов")},
        {"ShowWindowPanel", KTr("Отображать панель окон")},
    };
    // Calling AddAttr directly does the same as AddRegistryAttr without a type. QLatin1String
    // reads the names as Latin-1, so keep them to plain ASCII.
    for (const auto &[name, caption] : captions)
        riNode->Attrs().AddAttr(QLatin1String(name), caption);
}

namespace {
const bool UVLSystemDefaultSettingsRegistryRegistered = (RegisterDataModule<TdmSystemDefaultSettingsRegistry>(), true);
} // namespace
