/*
 * Asks the update service for the latest version through three chained tasks: connect, download
 * and finish. They share one TAppUpdateData, and each later task holds its predecessor, so a
 * failure travels down the chain until the finish task turns it into a call of the handler's
 * Error; otherwise Found gets the parsed answer. Check queues the tasks in that order on one
 * thread and, given a progress, waits for each before adding the next. An interrupted check calls
 * neither handler method.
 */
#include "UVLAppUpdateChecker.h"

#include "UKException.h"
#include "UKTranslate.h"
#include "UKUtil.h"

#include <QBuffer>
#include <QUrl>

namespace {

[[noreturn]] void RaiseUnexpectedAnswer()
{
    RaiseGUIError(KTr("Неожиданный ответ сервера"));
}

// What the tasks of one check share; written by one task at a time.
struct TAppUpdateData
{
    IAppUpdateHandlerPtr Handler;
    std::shared_ptr<TInternetConnection> Connection;
    QBuffer Answer;
    TAppVersion Version;
    QString LastChanges;
    QString DownloadUrl;
};
using TAppUpdateDataPtr = std::shared_ptr<TAppUpdateData>;

class TAppUpdateTask : public TParallelTask
{
public:
    TAppUpdateTask(TAppUpdateDataPtr data, IParallelTaskPtr predecessor)
        : Data(std::move(data)), Predecessor(std::move(predecessor))
    {
    }

protected:
    // Rethrows the failure of the preceding task as this task's own. Without it the download would
    // go on with a null Connection after a failed connect.
    void RaisePredecessorError()
    {
        if (Predecessor)
            if (std::exception_ptr e = Predecessor->GetException())
                std::rethrow_exception(e);
    }

    TAppUpdateDataPtr Data;
    IParallelTaskPtr Predecessor;
};

class TAppUpdateConnectTask : public TAppUpdateTask
{
public:
    TAppUpdateConnectTask(TAppUpdateDataPtr data, const TInternetProxyParams *proxy)
        : TAppUpdateTask(std::move(data), nullptr)
    {
        // Keeps the parameters in the task itself, because without a progress Check may return to
        // its caller before the task runs. A null pointer leaves m_proxy at its defaults.
        if (proxy)
            m_proxy.Assign(*proxy);
    }

protected:
    void Execute() override { Data->Connection = TInternetConnection::Create(&m_proxy, QStringLiteral("Velmora")); }

private:
    TInternetProxyParams m_proxy;
};

class TAppUpdateDownloadTask : public TAppUpdateTask
{
public:
    using TAppUpdateTask::TAppUpdateTask;

protected:
    void Execute() override
    {
        RaisePredecessorError();
        Data->Answer.open(QIODevice::WriteOnly);
        m_request = Data->Connection->CreateRequest(GetInternetSettings().ServiceUrl,
                                                    QStringLiteral("/services/version_info.php"), ivPost,
                                                    {{QStringLiteral("version"), QStringLiteral("1")}}, &Data->Answer);
        // Covers a cancel that came before m_request was set, when DoCancel had nothing to pass
        // on.
        if (Cancelled())
            return;
        m_request->Run();
        // The request is run directly as a nested task and keeps its exception, so it has to be
        // taken out and rethrown here to become this task's failure.
        if (std::exception_ptr e = m_request->TakeException())
            std::rethrow_exception(e);
        if (Cancelled())
            return;
        const TInternetParams answer = TInternetConnection::ParseAnswer(Data->Answer.data());
        // All three values must be present and usable before the texts are stored. An empty
        // last_changes is accepted, but a missing one is not; a version such as "1.2.3" or a
        // download address of another scheme raises the error.
        if (!answer.contains(QStringLiteral("last_changes")) || !answer.contains(QStringLiteral("download_url")) ||
            !TAppVersion::Parse(answer.value(QStringLiteral("version")), Data->Version) ||
            !IsWebAddress(answer.value(QStringLiteral("download_url"))))
            RaiseUnexpectedAnswer();
        Data->LastChanges = answer.value(QStringLiteral("last_changes"));
        Data->DownloadUrl = answer.value(QStringLiteral("download_url"));
    }
    void DoCancel() override
    {
        if (m_request)
            m_request->Cancel();
    }

private:
    IParallelTaskPtr m_request;
};

class TAppUpdateFinishTask : public TAppUpdateTask
{
public:
    using TAppUpdateTask::TAppUpdateTask;

protected:
    void Execute() override
    {
        // An interrupted check tells nobody.
        if (Cancelled())
            return;
        // The lambdas capture this shared pointer rather than the task, so the handler and the
        // results stay alive for the call on the main thread.
        const TAppUpdateDataPtr data = Data;
        // Looking at the download alone is enough, since it rethrows a connect failure as its own.
        if (std::exception_ptr e = Predecessor->GetException()) {
            const QString text = GetExceptionMessage(e);
            Synchronize([data, text] { data->Handler->Error(text); });
        } else {
            Synchronize([data] { data->Handler->Found(data->Version, data->LastChanges, data->DownloadUrl); });
        }
    }
};

void WaitWithProgress(const IProgressPtr &progress, const IParallelTaskPtr &task)
{
    // Each time the wait runs out, queued main-thread calls are run, among them the handler call
    // of the finish task, and the user gets a chance to interrupt. The task's own exception is not
    // examined here; the next task picks it up.
    while (!task->WaitFor(50)) {
        CheckSynchronize();
        progress->Step(0);
        progress->CheckInterrupt();
    }
}

} // namespace

bool TAppVersion::Parse(const QString &text, TAppVersion &version)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    TAppVersion v;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v.Parts[size_t(i)] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return false;
    }
    version = v;
    return true;
}

QString TAppVersion::Text() const
{
    return QStringLiteral("%1.%2.%3.%4").arg(Parts[0]).arg(Parts[1]).arg(Parts[2]).arg(Parts[3]);
}

bool IsWebAddress(const QString &url)
{
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    // The host check matters because an address can be valid with a scheme alone.
    return u.isValid() && (scheme == QLatin1StringView("http") || scheme == QLatin1StringView("https")) &&
           !u.host().isEmpty();
}

void TAppUpdateChecker::Check(const IProgressPtr &progress, const TInternetProxyParams *proxyParams,
                              const IAppUpdateHandlerPtr &handler)
{
    auto thread = std::make_unique<TParallelTaskThread>();
    auto data = std::make_shared<TAppUpdateData>();
    data->Handler = handler;
    QList<IParallelTaskPtr> tasks;
    try {
        tasks.append(std::make_shared<TAppUpdateConnectTask>(data, proxyParams));
        tasks.append(std::make_shared<TAppUpdateDownloadTask>(data, tasks.last()));
        tasks.append(std::make_shared<TAppUpdateFinishTask>(data, tasks.last()));
        for (const IParallelTaskPtr &task : tasks) {
            thread->AddTask(task);
            if (progress)
                WaitWithProgress(progress, task);
        }
    } catch (...) {
        // Reached when the user interrupts the wait. Every task is cancelled, including those not
        // yet added, so the finish task stays silent if it still runs.
        for (const IParallelTaskPtr &task : tasks)
            task->Cancel();
        StopAndRelease(std::move(thread), data);
        throw;
    }
    StopAndRelease(std::move(thread), data);
}
