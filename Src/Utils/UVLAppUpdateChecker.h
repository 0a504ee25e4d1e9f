#pragma once
// The update check: asks the maker's update service on a task thread of its
// own whether a newer version exists, and tells a handler on the main thread.

#include "UKObject.h"
#include "UKProgress.h"
#include "UVLInternetRequest.h"

#include <QString>
#include <array>
#include <memory>

struct TAppVersion
{
    std::array<qint32, 4> Parts{0, 0, 0, 0};

    // Exactly four integers separated by ".".
    static bool Parse(const QString &text, TAppVersion &version);
    QString Text() const;
    friend bool operator<(const TAppVersion &a, const TAppVersion &b) { return a.Parts < b.Parts; }
    friend bool operator==(const TAppVersion &a, const TAppVersion &b) { return a.Parts == b.Parts; }
};

// Both calls come on the main thread.
class IAppUpdateHandler : public IInterface
{
public:
    virtual void Found(const TAppVersion &version, const QString &lastChanges, const QString &downloadUrl) = 0;
    virtual void Error(const QString &text) = 0;
};
using IAppUpdateHandlerPtr = std::shared_ptr<IAppUpdateHandler>;

class TAppUpdateChecker
{
public:
    // With a progress the caller waits for each step (the user may interrupt);
    // without one the check runs on by itself and reports through the handler.
    void Check(const IProgressPtr &progress, const TInternetProxyParams *proxyParams,
               const IAppUpdateHandlerPtr &handler);
};

// Only http and https addresses are opened.
bool IsWebAddress(const QString &url);
