/*
 * Runs HTTP requests through libcurl as tasks and converts between parameter maps and the text the
 * services exchange. A connection copies the proxy settings once and keeps a pool of idle handles;
 * each request it creates shares ownership of it and writes the reply into the caller's stream.
 * When run, a request borrows a handle for its base URL, sets its options afresh, performs the
 * transfer and gives the handle back however it ends. Cancellation is noticed inside libcurl's
 * callbacks, while other failures leave as exceptions. One mutex guards the process-wide settings,
 * another the handle pool of each connection.
 */
#include "UVLInternetRequest.h"

#include "UKException.h"
#include "UKSysUtils.h"
#include "UKTranslate.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QUrl>
#include <curl/curl.h>

namespace {

std::mutex SettingsLock;

// Built on first use. The reference is to shared data, so callers hold SettingsLock for as long as
// they use it.
TInternetSettings &SettingsInstance()
{
    static TInternetSettings s{QStringLiteral(VELMORA_SERVICE_URL)};
    return s;
}

void InitCurl()
{
    static std::once_flag once;
    // If the initialisation throws, call_once leaves the flag unset, so the next connection tries
    // again.
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            RaiseKernelError(QStringLiteral("libcurl"));
    });
}

// Shared by malformed answers and by base URLs of an unsupported scheme. It never returns, so the
// checks that call it need no else branch.
[[noreturn]] void UVLInternetRequestRaiseUnexpectedAnswer()
{
    RaiseGUIError(KTr("Неожиданный ответ сервера"));
}

bool HasScheme(const QString &url, QLatin1StringView scheme)
{
    return url.startsWith(scheme, Qt::CaseInsensitive);
}

// The platform's string list split: CR, LF or CR LF end a line; a break at the
// very end does not start another one.
QList<QByteArray> SplitLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char c = text.at(i);
        if (c == '\r' || c == '\n') {
            lines.append(text.mid(start, i - start));
            // CR LF counts as one break: "a\r\nb\n" gives "a" and "b", without an empty line
            // between them.
            if (c == '\r' && i + 1 < n && text.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // Keeps a last line that has no break after it; after a final break start equals n and nothing
    // is added.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

QString StrictUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end of the bytes an error instead of holding it
    // back for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens in this conversion to QString, so hasError means something only after
    // it.
    QString s = decoder(bytes);
    if (decoder.hasError())
        UVLInternetRequestRaiseUnexpectedAnswer();
    return s;
}

// A failure of the network in the household's words: what could not be done
// with which server and why; libcurl's own text follows for whoever helps.
QString NetworkFailureText(CURLcode code, const QString &baseUrl, const QString &manualProxy,
                           const QString &systemText)
{
    // The user name and password of an address are nobody's business in a message.
    const QUrl url(baseUrl);
    QString server = url.host();
    if (url.port() != -1)
        server += QLatin1Char(':') + QString::number(url.port());
    QString text;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        text = Format(KTr("Не удалось соединиться с сервером \"%s\": его адрес не найден. Проверьте подключение "
                          "к интернету."),
                      {server});
        break;
    case CURLE_COULDNT_RESOLVE_PROXY:
        text = Format(KTr("Не удалось соединиться с сервером \"%s\": не найден адрес прокси-сервера."), {server});
        break;
    case CURLE_COULDNT_CONNECT:
        // With a manual proxy the connection that failed is the one to the proxy, so the message
        // names it as well.
        text = manualProxy.isEmpty()
                   ? Format(KTr("Не удалось соединиться с сервером \"%s\": сервер не отвечает или отклонил "
                                "соединение."),
                            {server})
                   : Format(KTr("Не удалось соединиться с сервером \"%s\": прокси-сервер \"%s\" не отвечает или "
                                "отклонил соединение."),
                            {server, manualProxy});
        break;
    case CURLE_PROXY:
        text = Format(KTr("Не удалось соединиться с сервером \"%s\": прокси-сервер отклонил запрос."), {server});
        break;
    case CURLE_OPERATION_TIMEDOUT:
        text = Format(KTr("Сервер \"%s\" не ответил за отведенное время."), {server});
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        text = Format(KTr("Не удалось установить защищенное соединение с сервером \"%s\": его сертификат не прошел "
                          "проверку."),
                      {server});
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_INVALIDCERTSTATUS:
        text = Format(KTr("Не удалось установить защищенное соединение с сервером \"%s\"."), {server});
        break;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        text = Format(KTr("Соединение с сервером \"%s\" прервано."), {server});
        break;
    case CURLE_TOO_MANY_REDIRECTS:
        text = Format(KTr("Сервер \"%s\" перенаправляет запрос слишком много раз."), {server});
        break;
    default:
        text = Format(KTr("Ошибка при обращении к серверу \"%s\"."), {server});
        break;
    }
    return systemText.isEmpty() ? text : text + QStringLiteral("\r\n") + systemText;
}

// One transfer. It shares ownership of the connection, so the handle pool outlives the task even
// if the caller drops the connection; the target stream is only borrowed and must live until the
// task has ended.
class TInternetRequest : public TParallelTask
{
public:
    TInternetRequest(std::shared_ptr<TInternetConnection> connection, QString baseUrl, QString objectPath,
                     TInternetVerb verb, QByteArray body, QIODevice *target)
        : m_connection(std::move(connection)), m_baseUrl(std::move(baseUrl)), m_objectPath(std::move(objectPath)),
          m_verb(verb), m_body(std::move(body)), m_target(target)
    {
    }

protected:
    void Execute() override;

private:
    static size_t WriteData(char *data, size_t size, size_t count, void *self);
    static int Progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    std::shared_ptr<TInternetConnection> m_connection;
    QString m_baseUrl;
    QString m_objectPath;
    TInternetVerb m_verb;
    // A member because libcurl does not copy the POST data and reads it from here during the
    // transfer.
    QByteArray m_body;
    QIODevice *m_target;
    // Set only while Execute runs; WriteData asks it for the response status.
    CURL *m_handle = nullptr;
};

// Called by libcurl for each piece of the body. Returning a count other than the one offered
// aborts the transfer with CURLE_WRITE_ERROR, which serves here for cancellation, for a status
// other than 200 and for a short write to the target.
size_t TInternetRequest::WriteData(char *data, size_t size, size_t count, void *self)
{
    auto *r = static_cast<TInternetRequest *>(self);
    if (r->Cancelled())
        return 0;
    long status = 0;
    curl_easy_getinfo(r->m_handle, CURLINFO_RESPONSE_CODE, &status);
    // The body of an error page is not the answer; the status is reported instead.
    if (status != 200)
        return 0;
    const qint64 n = qint64(size * count);
    return r->m_target->write(data, n) == n ? size_t(n) : 0;
}

// A non-zero result makes libcurl abort. It is also called while no data arrives, so a waiting
// request can still be cancelled.
int TInternetRequest::Progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<TInternetRequest *>(self)->Cancelled() ? 1 : 0;
}

// Blocks the task's thread until the transfer ends. Returns silently when cancelled and raises on
// a network failure or a status other than 200.
void TInternetRequest::Execute()
{
    CURL *h = static_cast<CURL *>(m_connection->TakeHandle(m_baseUrl));
    m_handle = h;
    curl_slist *headers = nullptr;
    // Frees the headers and returns the handle on every exit, exceptions included. It refers to
    // the list variable itself, so it sees the head as it stands at the end.
    struct TCleanup
    {
        TInternetRequest *r;
        curl_slist *&headers;
        ~TCleanup()
        {
            curl_slist_free_all(headers);
            r->m_connection->ReturnHandle(r->m_baseUrl, r->m_handle);
            r->m_handle = nullptr;
        }
    } cleanup{this, headers};

    // A copy taken once, so a change of settings during the transfer does not affect this request.
    const TInternetSettings settings = GetInternetSettings();
    const bool https = HasScheme(m_baseUrl, QLatin1StringView("https://"));
    const QByteArray url = (m_baseUrl + m_objectPath).toUtf8();
    const QByteArray agent = m_connection->AgentName().toUtf8();
    char errorText[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect never leaves https once there.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    // A sixth redirect ends with CURLE_TOO_MANY_REDIRECTS.
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate match the host name, in addition to the chain check
    // above.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Requests run on several threads, where libcurl's signal-based timeouts must not be used.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, long(settings.ConnectTimeoutMs));
    // Together with the next option: a transfer slower than 1 byte per second for the whole stall
    // time fails as timed out. A time of 0 would switch the check off, hence the minimum of 1.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, long(qMax(1, settings.StallTimeoutSec)));
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);
    for (const char *line : {"Accept: */*", "Content-Type: application/x-www-form-urlencoded",
                             "Accept-Language: ru-ru,ru;q=0.8,en-us;q=0.5,en;q=0.3", "Pragma: no-cache",
                             "Cache-Control: no-cache"}) {
        // On failure the append returns null and leaves the old list intact, so headers is
        // replaced only after the check and the cleanup can still free the old list.
        curl_slist *next = curl_slist_append(headers, line);
        if (!next)
            RaiseKernelError(QStringLiteral("Out of memory"));
        headers = next;
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    if (m_verb == ivPost) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        // The explicit length lets libcurl send the body without looking for a terminating zero.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, long(m_body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, m_body.constData());
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TInternetRequest::WriteData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, this);
    // Progress reporting is off by default; without this the Progress callback, and cancellation
    // through it, would not run.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &TInternetRequest::Progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
    m_connection->ApplyProxy(h);

    const CURLcode rc = curl_easy_perform(h);
    // Comes before the error checks because a cancelled transfer also ends with an error code,
    // which must not be reported as a network failure.
    if (Cancelled())
        return;
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // WriteData refuses the body of an error page, so a 404 page gives CURLE_WRITE_ERROR with
    // status 404 and is reported by its status below. A write error under status 200 is a failure
    // of the target and stays an error here.
    const bool refusedBody = rc == CURLE_WRITE_ERROR && status != 0 && status != 200;
    if (rc != CURLE_OK && !refusedBody)
        RaiseKernelError(NetworkFailureText(
            rc, m_baseUrl, m_connection->ManualProxy(),
            QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(rc)).trimmed()));
    // Also reached when an error reply has no body: then rc is CURLE_OK and only the status tells
    // of the failure.
    if (status != 200)
        RaiseGUIErrorFmt(KTr("Ошибка при обращении серверу. Код ошибки: %d"), {qint32(status)});
}

} // namespace

TInternetSettings GetInternetSettings()
{
    std::lock_guard<std::mutex> guard(SettingsLock);
    return SettingsInstance();
}

void SetInternetSettings(const TInternetSettings &settings)
{
    std::lock_guard<std::mutex> guard(SettingsLock);
    SettingsInstance() = settings;
}

QString InternetBaseUrl(const QString &host)
{
    QString base = host.trimmed();
    if (!base.contains(QLatin1StringView("://")))
        base.prepend(QLatin1StringView("https://"));
    else if (!HasScheme(base, QLatin1StringView("https://")) && !HasScheme(base, QLatin1StringView("http://")))
        UVLInternetRequestRaiseUnexpectedAnswer();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

// Without proxy parameters the system mode stays. The values are copied, so later edits of the
// parameters do not reach this connection.
std::shared_ptr<TInternetConnection> TInternetConnection::Create(const TInternetProxyParams *proxyParams,
                                                                 const QString &agentName)
{
    InitCurl();
    // The constructor is private, which rules out make_shared; shared ownership is required
    // because CreateRequest calls shared_from_this.
    std::shared_ptr<TInternetConnection> c(new TInternetConnection());
    c->m_agentName = agentName;
    if (proxyParams) {
        c->m_proxyMode = proxyParams->Mode;
        if (c->m_proxyMode == ipmManual) {
            c->m_proxy = proxyParams->Address.trimmed().toUtf8();
            // Address "proxy" with port "3128" becomes "proxy:3128"; a blank port leaves the
            // address alone.
            if (!proxyParams->Port.trimmed().isEmpty())
                c->m_proxy += ':' + proxyParams->Port.trimmed().toUtf8();
            c->m_proxyUser = proxyParams->UserName.toUtf8();
            c->m_proxyPassword = proxyParams->Password.toUtf8();
        }
    }
    return c;
}

// Requests hold the connection, so none is still using a handle by now and the pool contains those
// they returned.
TInternetConnection::~TInternetConnection()
{
    for (void *h : std::as_const(m_handles))
        curl_easy_cleanup(static_cast<CURL *>(h));
}

// Takes the handle out of the pool, since a libcurl handle must not serve two threads at once. A
// second request to the same host at that moment gets a new one, and the multimap later keeps
// both.
void *TInternetConnection::TakeHandle(const QString &baseUrl)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_handles.find(baseUrl);
        if (it != m_handles.end()) {
            void *h = it.value();
            m_handles.erase(it);
            // Clears the previous request's options, including pointers to its buffers, but keeps
            // the open connections that make reuse worthwhile.
            curl_easy_reset(static_cast<CURL *>(h));
            return h;
        }
    }
    CURL *h = curl_easy_init();
    if (!h)
        RaiseKernelError(QStringLiteral("libcurl: curl_easy_init"));
    return h;
}

void TInternetConnection::ReturnHandle(const QString &baseUrl, void *handle)
{
    if (!handle)
        return;
    std::lock_guard<std::mutex> guard(m_lock);
    m_handles.insert(baseUrl, handle);
}

QString TInternetConnection::ManualProxy() const
{
    return m_proxyMode == ipmManual ? QString::fromUtf8(m_proxy) : QString();
}

// Reads the proxy fields without the lock because only Create writes them.
void TInternetConnection::ApplyProxy(void *handle) const
{
    CURL *h = static_cast<CURL *>(handle);
    switch (m_proxyMode) {
    case ipmSystem:
        // libcurl takes the environment's proxies (http_proxy, https_proxy, no_proxy) by itself.
        break;
    case ipmNone:
        // An empty string turns proxies off altogether; leaving the option unset would let the
        // environment's ones apply.
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        break;
    case ipmManual:
        curl_easy_setopt(h, CURLOPT_PROXY, m_proxy.constData());
        if (!m_proxyUser.isEmpty() || !m_proxyPassword.isEmpty()) {
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, m_proxyUser.constData());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, m_proxyPassword.constData());
        }
        break;
    }
}

IParallelTaskPtr TInternetConnection::CreateRequest(const QString &host, const QString &objectPath,
                                                    TInternetVerb verb, const TInternetParams &parameters,
                                                    QIODevice *target)
{
    // Parameters travel only in a POST body; a GET ignores them, so its query has to be in the
    // object path. The encoded text is pure ASCII, so Latin-1 loses nothing.
    const QByteArray body = verb == ivPost ? EncodeParams(parameters).toLatin1() : QByteArray();
    return std::make_shared<TInternetRequest>(shared_from_this(), InternetBaseUrl(host), objectPath, verb, body,
                                              target);
}

TInternetParams TInternetConnection::ParseAnswer(const QByteArray &text)
{
    const QList<QByteArray> lines = SplitLines(text);
    // The closing "end" proves that the answer arrived whole; a truncated one is refused.
    if (lines.isEmpty() || lines.last() != "end")
        UVLInternetRequestRaiseUnexpectedAnswer();
    TInternetParams result;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        // Splits at the first sign, since padding at the end of the Base64 value uses the same
        // character.
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            UVLInternetRequestRaiseUnexpectedAnswer();
        const QByteArray encoded = line.mid(eq + 1);
        // Strict: the padding is part of the format.
        const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
        // The decoder accepts missing padding, so the length is checked separately: 6 characters
        // fail because 6 % 4 is 2. An empty value passes.
        if (encoded.size() % 4 != 0 || !decoded)
            UVLInternetRequestRaiseUnexpectedAnswer();
        // A repeated key replaces the earlier value.
        result.insert(StrictUtf8(line.left(eq)), StrictUtf8(*decoded));
    }
    return result;
}

// Works on UTF-8 bytes, so one character may give several escapes: "я" becomes "%D1%8F". A space
// becomes "%20", not a plus.
QString UrlEncode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    for (const char ch : text.toUtf8()) {
        // Unsigned, so that bytes above 127 give table indexes from 0 to 15 in the shifts below.
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
            c == '_') {
            out += QLatin1Char(char(c));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 15]);
        }
    }
    return out;
}

// The map sorts by key: b=2 and a="x y" give "a=x%20y&b=2". Separators inside keys and values are
// escaped, so the joined text stays unambiguous.
QString EncodeParams(const TInternetParams &params)
{
    QStringList pairs;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        pairs.append(UrlEncode(it.key()) + QLatin1Char('=') + UrlEncode(it.value()));
    return pairs.join(QLatin1Char('&'));
}

QStringList SplitServiceList(const QString &value)
{
    // Splitting an empty text would give a list with one empty entry instead of an empty list.
    if (value.isEmpty())
        return {};
    return value.split(QChar(0));
}
