#pragma once
// The user's "System" settings: tool bar and task bar shown, the input
// language switched on at start, how often the program looks for updates and
// through which proxy; and the list of input languages the page offers.

#include "UKDefaultSettings.h"
#include "UKSysTypes.h"
#include "UVLInternetRequest.h"

#include <functional>

enum TAppUpdatePeriodicity : qint32 { aupNever = 0, aupEachLaunch = 1, aupDaily = 2, aupWeekly = 3, aupMonthly = 4 };

class TSystemDefaultSettings : public TDefaultSettingsNode
{
    K_COATED(TSystemDefaultSettings, TDefaultSettingsNode)
public:
    TAppUpdatePeriodicity AppUpdatePeriodicity = aupNever;
    std::unique_ptr<TInternetProxyParams> AppUpdateProxyParams = std::make_unique<TInternetProxyParams>();
    bool ShowToolBar = true;
    bool ShowWindowPanel = true;
    qint32 Language = 0;

    static void Published(TPublisher<TSystemDefaultSettings> &p)
    {
        p.Field("AppUpdatePeriodicity", &TSystemDefaultSettings::AppUpdatePeriodicity);
        p.Field("AppUpdateProxyParams", &TSystemDefaultSettings::AppUpdateProxyParams);
        p.Field("ShowToolBar", &TSystemDefaultSettings::ShowToolBar);
        p.Field("ShowWindowPanel", &TSystemDefaultSettings::ShowWindowPanel);
        p.Field("Language", &TSystemDefaultSettings::Language);
    }
    static QString GetNodeName() { return QStringLiteral("System"); }
    QString NodeName() const override { return GetNodeName(); }
    void SetDefaults() override;

    // Whether the silent update check is due at Now after the check at LastCheck.
    bool IsUpdateCheckDue(TDateTime lastCheck, TDateTime now) const;
    bool IsUpdateCheckDue(TDateTime lastCheck) const;
};

// One input language: the decimal locale id and the language's name.
class TSystemLanguage : public TCoatedObject
{
    K_COATED(TSystemLanguage, TCoatedObject)
public:
    QString Id;
    QString Name;
    static void Published(TPublisher<TSystemLanguage> &p)
    {
        p.Field("Id", &TSystemLanguage::Id);
        p.Field("Name", &TSystemLanguage::Name);
    }
};

class TSystemLanguages : public TCoatedCollection
{
    K_COATED_COLLECTION(TSystemLanguages, TCoatedCollection, TSystemLanguage)
public:
    // The desktop gives a program no portable way to list or switch keyboard
    // layouts, so the list stays empty (the stored Language is kept as it is).
    void Fill(bool onlyWithKeyboard);
};

// The update check: with the proxy of the settings, silent at start-up or
// interactive from the settings page. The update-check unit registers it;
// without it no check runs.
using TUpdateCheckRunner = std::function<void(TInternetProxyParams *proxy, bool interactive)>;
void RegisterUpdateCheckRunner(TUpdateCheckRunner runner);
const TUpdateCheckRunner &UpdateCheckRunner();
