/*
 * Holds the trade place preset for commodities as a settings node named "Commodity".
 */
#pragma once
// The user's defaults for new commodities.

#include "UKDefaultSettings.h"
#include "UVLType.h"

class TCommodityDefaultSettings : public TDefaultSettingsNode
{
    K_COATED(TCommodityDefaultSettings, TDefaultSettingsNode)
public:
    TId DefaultTradePlace = 0;
    static void Published(TPublisher<TCommodityDefaultSettings> &p)
    {
        p.Field<pt::TOrganizationId>("DefaultTradePlace", &TCommodityDefaultSettings::DefaultTradePlace);
    }
    // NodeName returns this same text, so the static and the virtual name cannot drift apart.
    static QString GetNodeName() { return QStringLiteral("Commodity"); }
    QString NodeName() const override { return GetNodeName(); }
};
