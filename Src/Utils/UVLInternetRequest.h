#pragma once
// The HTTP client of the program: proxy parameters, a connection that keeps
// one libcurl handle per host, requests that run as background tasks into a
// stream, and the key=Base64 answer format of the maker's services.

#include "UKCoatedObject.h"

enum TInternetProxyMode : qint32 { ipmSystem = 0, ipmNone = 1, ipmManual = 2 };

class TInternetProxyParams : public TCoatedObject
{
    K_COATED(TInternetProxyParams, TCoatedObject)
public:
    TInternetProxyParams() = default;

    TInternetProxyMode Mode = ipmSystem;
    QString Address;
    QString Port;
    QString UserName;
    // Kept in the stored settings as they always were; never logged or shown.
    QString Password;

    static void Published(TPublisher<TInternetProxyParams> &p)
    {
        p.Field("Mode", &TInternetProxyParams::Mode);
        p.Field("Address", &TInternetProxyParams::Address);
        p.Field("Port", &TInternetProxyParams::Port);
        p.Field("UserName", &TInternetProxyParams::UserName);
        p.Field("Password", &TInternetProxyParams::Password);
    }
};
