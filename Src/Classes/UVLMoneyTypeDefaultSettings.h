/*
 * Holds the user's money type choices as published attributes of a settings node. TCrossRatesQuery
 * fetches the node by its class each time it opens.
 */
#pragma once
// The user's default money types: the main one and the one cross rates go through.

#include "UKDefaultSettings.h"
#include "UVLType.h"

class TMoneyTypeDefaultSettings : public TDefaultSettingsNode
{
    K_COATED(TMoneyTypeDefaultSettings, TDefaultSettingsNode)
public:
    // 0 lets cross rates go through any third money type; another id restricts them to that one.
    TId CrossRateMoneyType = 0;
    TId MoneyType = 0;
    TId ExchangePlace = 0;
    static void Published(TPublisher<TMoneyTypeDefaultSettings> &p)
    {
        p.Field<pt::TMoneyTypeId>("CrossRateMoneyType", &TMoneyTypeDefaultSettings::CrossRateMoneyType);
        p.Field<pt::TMoneyTypeId>("MoneyType", &TMoneyTypeDefaultSettings::MoneyType);
        p.Field<pt::TOrganizationId>("ExchangePlace", &TMoneyTypeDefaultSettings::ExchangePlace);
    }
    static QString GetNodeName() { return QStringLiteral("MoneyType"); }
    QString NodeName() const override { return GetNodeName(); }
};
