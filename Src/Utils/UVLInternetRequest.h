#pragma once
// The HTTP client of the program: proxy parameters, a connection that keeps
// one libcurl handle per host, requests that run as background tasks into a
// stream, and the key=Base64 answer format of the maker's services.

#include "UKCoatedObject.h"
#include "UKParallelTask.h"

#include <QMap>
#include <QString>
#include <memory>
#include <mutex>

class QIODevice;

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

// Request fields and decoded answers; the map's key order is the order sent.
using TInternetParams = QMap<QString, QString>;

enum TInternetVerb : qint32 { ivGet = 0, ivPost = 1 };

// Where the maker's services live and how long a request may hang. The base
// URL is https unless it names http:// itself.
struct TInternetSettings
{
    QString ServiceUrl;
    int ConnectTimeoutMs = 15000;
    // A transfer that moves no byte for this long is given up.
    int StallTimeoutSec = 30;
};
TInternetSettings GetInternetSettings();
void SetInternetSettings(const TInternetSettings &settings);

// "https://host" for a bare host name; a host that names its scheme keeps it.
QString InternetBaseUrl(const QString &host);

class IInternetConnection : public IInterface
{
public:
    // Host: a bare name (https) or a URL base with its scheme. The task is not
    // started; Target is written on the task's thread and not owned.
    virtual IParallelTaskPtr CreateRequest(const QString &host, const QString &objectPath, TInternetVerb verb,
                                           const TInternetParams &parameters, QIODevice *target) = 0;
};
using IInternetConnectionPtr = std::shared_ptr<IInternetConnection>;


class TInternetConnection : public IInternetConnection, public std::enable_shared_from_this<TInternetConnection>
{
public:
    static std::shared_ptr<TInternetConnection> Create(const TInternetProxyParams *proxyParams,
                                                       const QString &agentName);
    ~TInternetConnection() override;

    IParallelTaskPtr CreateRequest(const QString &host, const QString &objectPath, TInternetVerb verb,
                                   const TInternetParams &parameters, QIODevice *target) override;

    // Lines of key=Base64 ending with "end"; anything else is "Неожиданный ответ сервера".
    static TInternetParams ParseAnswer(const QByteArray &text);

    const QString &AgentName() const { return m_agentName; }

    // For the requests: a handle of the host (reused for its open connections)
    // and its return once the request is done.
    void *TakeHandle(const QString &baseUrl);
    void ReturnHandle(const QString &baseUrl, void *handle);
    // The proxy options of this connection on a handle.
    void ApplyProxy(void *handle) const;
    // The proxy's address and port the user gave, empty unless the proxy is set by hand.
    QString ManualProxy() const;

private:
    TInternetConnection() = default;

    QString m_agentName;
    TInternetProxyMode m_proxyMode = ipmSystem;
    QByteArray m_proxy;
    QByteArray m_proxyUser;
    QByteArray m_proxyPassword;
    std::mutex m_lock;
    QMultiMap<QString, void *> m_handles;
};

QString UrlEncode(const QString &text);
QString EncodeParams(const TInternetParams &params);
// The values of a list answer, which the services separate by the character 0.
QStringList SplitServiceList(const QString &value);
