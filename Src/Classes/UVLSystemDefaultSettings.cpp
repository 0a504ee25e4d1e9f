/*
 * Decides whether an update check is due from the chosen period and the last check's time, and
 * holds the function that performs it. That function is registered from elsewhere and fetched
 * through UpdateCheckRunner.
 */
#include "UVLSystemDefaultSettings.h"

#include "UKCoatedObjectRegistry.h"
#include "UKSysUtils.h"

namespace {

const TCoatedClassRegistrar<TSystemDefaultSettings> UVLSystemDefaultSettingsRegisteredNode;
const TCoatedClassRegistrar<TSystemLanguage> UVLSystemDefaultSettingsRegisteredLanguage;

// Empty until a runner is registered, so callers must test it before calling; an empty
// std::function throws.
TUpdateCheckRunner &Runner()
{
    static TUpdateCheckRunner runner;
    return runner;
}

} // namespace

void TSystemDefaultSettings::SetDefaults()
{
    ShowToolBar = true;
    ShowWindowPanel = true;
}

bool TSystemDefaultSettings::IsUpdateCheckDue(TDateTime lastCheck, TDateTime now) const
{
    TDateTime due = now;
    // Dates count in days: a daily check last made at 10.5 is due at 11.5.
    switch (AppUpdatePeriodicity) {
    case aupEachLaunch:
        due = now;
        break;
    case aupDaily:
        due = lastCheck + 1;
        break;
    case aupWeekly:
        due = lastCheck + 7;
        break;
    case aupMonthly:
        due = IncMonth(lastCheck, 1);
        break;
    case aupNever:
    default:
        // A due time one day ahead is never reached, so unknown values also mean no check.
        due = now + 1;
        break;
    }
    // Sums of day fractions may differ in the last bit from the same moment encoded directly.
    return now.Value >= due.Value - 1e-9;
}

bool TSystemDefaultSettings::IsUpdateCheckDue(TDateTime lastCheck) const
{
    return IsUpdateCheckDue(lastCheck, Now());
}

void TSystemLanguages::Fill(bool)
{
    Clear();
}

void RegisterUpdateCheckRunner(TUpdateCheckRunner runner)
{
    Runner() = std::move(runner);
}

const TUpdateCheckRunner &UpdateCheckRunner()
{
    return Runner();
}
