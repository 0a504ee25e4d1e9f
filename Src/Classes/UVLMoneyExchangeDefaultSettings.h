/*
 * Holds the starting values as published attributes of a settings node. GetNodeName is static, so
 * the node's name can be had without an object, and NodeName returns the same string.
 */
#pragma once
// What a new money exchange starts from.

#include "UKDefaultSettings.h"
#include "UVLMoneyExchange.h"

class TMoneyExchangeDefaultSettings : public TDefaultSettingsNode
{
    K_COATED(TMoneyExchangeDefaultSettings, TDefaultSettingsNode)
public:
    // The same initial value as TMoneyExchange::CalcField, so both begin with the rate as the
    // computed figure.
    TMoneyExchangeCalcField CalcField = mecfRate;
    TId Comm = 0;
    TId ExchangePlace = 0;
    TId FeeComm = 0;
    static void Published(TPublisher<TMoneyExchangeDefaultSettings> &p)
    {
        p.Field("CalcField", &TMoneyExchangeDefaultSettings::CalcField);
        p.Field<pt::TCommodityId>("Comm", &TMoneyExchangeDefaultSettings::Comm);
        p.Field<pt::TOrganizationId>("ExchangePlace", &TMoneyExchangeDefaultSettings::ExchangePlace);
        p.Field<pt::TCommodityId>("FeeComm", &TMoneyExchangeDefaultSettings::FeeComm);
    }
    static QString GetNodeName() { return QStringLiteral("MoneyExchange"); }
    QString NodeName() const override { return GetNodeName(); }
};
