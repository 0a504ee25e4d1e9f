/*
 * Tests when an update check falls due and what a newly created settings node contains. The rule
 * for being due gets both the last check and the current time as arguments, so the table can fix
 * the two moments and the result does not depend on the clock. Several cases come in pairs, one
 * just before the boundary and one exactly on it.
 */
#include "UVLSystemDefaultSettings.h"

#include "UKSysUtils.h"

#include <gtest/gtest.h>

namespace {
// TDateTime counts in days, so the time of day is added as a fraction: 22:59 is 1379 minutes, and
// 1379 / 1440 is about 0.958.
TDateTime SystemDefaultSettingsAt(int y, int m, int d, int h = 0, int min = 0)
{
    return EncodeDate(y, m, d) + (h * 60 + min) / 1440.0;
}
} // namespace

TEST(SystemDefaultSettings, UpdateCheckIsDueByPeriodicity)
{
    // The boundary itself counts as due: after a weekly check on 2 March at 10:00, 9 March at 9:59
    // is too early and 10:00 is not.
    const struct
    {
        TAppUpdatePeriodicity Periodicity;
        TDateTime LastCheck;
        TDateTime Now;
        bool Due;
    } cases[] = {
        {aupNever, SystemDefaultSettingsAt(2020, 1, 1), SystemDefaultSettingsAt(2026, 1, 1), false},
        {aupEachLaunch, SystemDefaultSettingsAt(2026, 1, 1, 12), SystemDefaultSettingsAt(2026, 1, 1, 12), true},
        {aupEachLaunch, SystemDefaultSettingsAt(2026, 1, 2), SystemDefaultSettingsAt(2026, 1, 1), true}, // a clock set back does not stop it
        // Daily from yesterday 23:00: due from 23:00 today, not in the morning.
        {aupDaily, SystemDefaultSettingsAt(2026, 3, 9, 23), SystemDefaultSettingsAt(2026, 3, 10, 9), false},
        {aupDaily, SystemDefaultSettingsAt(2026, 3, 9, 23), SystemDefaultSettingsAt(2026, 3, 10, 23), true},
        {aupDaily, SystemDefaultSettingsAt(2026, 3, 9, 23), SystemDefaultSettingsAt(2026, 3, 10, 22, 59), false},
        {aupWeekly, SystemDefaultSettingsAt(2026, 3, 2, 10), SystemDefaultSettingsAt(2026, 3, 9, 9, 59), false},
        {aupWeekly, SystemDefaultSettingsAt(2026, 3, 2, 10), SystemDefaultSettingsAt(2026, 3, 9, 10), true},
        // Monthly from 31 January: from the last day of February at the same time.
        {aupMonthly, SystemDefaultSettingsAt(2026, 1, 31, 8), SystemDefaultSettingsAt(2026, 2, 28, 7, 59), false},
        {aupMonthly, SystemDefaultSettingsAt(2026, 1, 31, 8), SystemDefaultSettingsAt(2026, 2, 28, 8), true},
        {aupMonthly, SystemDefaultSettingsAt(2024, 1, 31, 8), SystemDefaultSettingsAt(2024, 2, 28, 8), false}, // leap year: 29 February
        {aupMonthly, SystemDefaultSettingsAt(2024, 1, 31, 8), SystemDefaultSettingsAt(2024, 2, 29, 8), true},
        {aupMonthly, SystemDefaultSettingsAt(2025, 12, 15), SystemDefaultSettingsAt(2026, 1, 15), true},
    };
    for (const auto &c : cases) {
        // A new object for each case, so that no periodicity carries over from the one before.
        TSystemDefaultSettings s;
        s.AppUpdatePeriodicity = c.Periodicity;
        EXPECT_EQ(s.IsUpdateCheckDue(c.LastCheck, c.Now), c.Due)
            << int(c.Periodicity) << " " << c.LastCheck.Value << " " << c.Now.Value;
    }
}

TEST(SystemDefaultSettings, ANewNodeShowsBothBarsAndNeverChecks)
{
    const std::unique_ptr<TSystemDefaultSettings> node = TDefaultSettingsNode::CreateNode<TSystemDefaultSettings>(nullptr);
    EXPECT_TRUE(node->ShowToolBar);
    EXPECT_TRUE(node->ShowWindowPanel);
    EXPECT_EQ(node->AppUpdatePeriodicity, aupNever);
    EXPECT_EQ(node->AppUpdateProxyParams->Mode, ipmSystem);
    // Either form of an unset language is accepted, a null attribute or zero.
    EXPECT_TRUE(node->IsAttrNull(QStringLiteral("Language")) || node->Language == 0);
    TSystemLanguages languages;
    languages.Fill(true);
    // The list is expected to stay empty where the tests run, so a machine on which Fill finds
    // languages fails here.
    EXPECT_EQ(languages.Count(), 0);
}
