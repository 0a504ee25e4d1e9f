/*
 * Keeps the default account in a common base, from which the income and expense settings differ
 * only in the name of their node.
 */
#pragma once
// What a new income or expense plan starts from, one node per kind.

#include "UKDefaultSettings.h"
#include "UVLType.h"

class TIncomeExpensePlanDefaultSettings : public TDefaultSettingsNode
{
    K_COATED(TIncomeExpensePlanDefaultSettings, TDefaultSettingsNode)
public:
    TId Account = 0;
    static void Published(TPublisher<TIncomeExpensePlanDefaultSettings> &p)
    {
        p.Field<pt::TAccountId>("Account", &TIncomeExpensePlanDefaultSettings::Account);
    }
};

class TIncomePlanDefaultSettings : public TIncomeExpensePlanDefaultSettings
{
    K_COATED(TIncomePlanDefaultSettings, TIncomeExpensePlanDefaultSettings)
public:
    // Static, so that the name can be had without an object; NodeName returns the same string when
    // the settings are reached through the base class.
    static QString GetNodeName() { return QStringLiteral("IncomePlan"); }
    QString NodeName() const override { return GetNodeName(); }
};

class TExpensePlanDefaultSettings : public TIncomeExpensePlanDefaultSettings
{
    K_COATED(TExpensePlanDefaultSettings, TIncomeExpensePlanDefaultSettings)
public:
    static QString GetNodeName() { return QStringLiteral("ExpensePlan"); }
    QString NodeName() const override { return GetNodeName(); }
};
