#pragma once
// The user's defaults for accounts: the article a balance correction goes under.

#include "UKDefaultSettings.h"
#include "UVLType.h"

class TAccountDefaultSettings : public TDefaultSettingsNode
{
    K_COATED(TAccountDefaultSettings, TDefaultSettingsNode)
public:
    TId Comm = 0;
    static void Published(TPublisher<TAccountDefaultSettings> &p)
    {
        p.Field<pt::TCommodityId>("Comm", &TAccountDefaultSettings::Comm);
    }
    static QString GetNodeName() { return QStringLiteral("Account"); }
    QString NodeName() const override { return GetNodeName(); }
};
