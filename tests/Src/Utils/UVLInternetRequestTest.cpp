// The HTTP client and the service answer format, against local stub servers.
#include "HttpStubServer.h"
#include "UKException.h"
#include "UKObjectAsString.h"
#include "UVLInternetRequest.h"

#include <QBuffer>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(InternetProxyParamsTest, AttributesInStoredOrderSurviveXml)
{
    TInternetProxyParams p;
    const TAttrsInfo &attrs = p.AttrsInfo();
    const QStringList expected{"Mode", "Address", "Port", "UserName", "Password"};
    ASSERT_EQ(attrs.AttrCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(attrs.AttrInfo(i)->Name, expected[i]);

    p.SetAttrValue(QStringLiteral("Mode"), qint32(ipmManual));
    p.SetAttrValue(QStringLiteral("Address"), QStringLiteral("proxy.local"));
    p.SetAttrValue(QStringLiteral("Port"), QStringLiteral("3128"));
    p.SetAttrValue(QStringLiteral("UserName"), QStringLiteral("иван"));
    p.SetAttrValue(QStringLiteral("Password"), QStringLiteral("p&<w>"));
    TInternetProxyParams back;
    XmlTextToObject(ObjectToXmlText(&p), &back);
    EXPECT_EQ(back.Mode, ipmManual);
    EXPECT_EQ(back.Address, p.Address);
    EXPECT_EQ(back.Port, p.Port);
    EXPECT_EQ(back.UserName, p.UserName);
    EXPECT_EQ(back.Password, p.Password);
}

TEST(InternetEncodingTest, UrlEncodeKeepsOnlyUnreservedCharacters)
{
    EXPECT_EQ(UrlEncode(QStringLiteral("a b&c")), QStringLiteral("a%20b%26c"));
    EXPECT_EQ(UrlEncode(QStringLiteral("AZaz09-._~+=/")), QStringLiteral("AZaz09-._%7E%2B%3D%2F"));
    // UTF-8 bytes, upper-case hexadecimal.
    EXPECT_EQ(UrlEncode(QStringLiteral("ё")), QStringLiteral("%D1%91"));
    EXPECT_EQ(UrlEncode(QString()), QString());

    const TInternetParams params{{QStringLiteral("version"), QStringLiteral("1")},
                                 {QStringLiteral("action"), QStringLiteral("get_rates")},
                                 {QStringLiteral("source code"), QStringLiteral("a b&c")}};
    EXPECT_EQ(EncodeParams(params), QStringLiteral("action=get_rates&source%20code=a%20b%26c&version=1"));
    EXPECT_EQ(EncodeParams({}), QString());
}

TEST(InternetEncodingTest, BaseUrlIsHttpsUnlessTheHostSaysHttp)
{
    EXPECT_EQ(InternetBaseUrl(QStringLiteral("rates.example")), QStringLiteral("https://rates.example"));
    EXPECT_EQ(InternetBaseUrl(QStringLiteral("http://rates.example/")), QStringLiteral("http://rates.example"));
    EXPECT_EQ(InternetBaseUrl(QStringLiteral("HTTPS://rates.example:8443")),
              QStringLiteral("HTTPS://rates.example:8443"));
    EXPECT_THROW(InternetBaseUrl(QStringLiteral("ftp://rates.example")), EGUIException);
}

TEST(ServiceAnswerTest, ParsesKeyBase64LinesUpToEnd)
{
    const QString unexpected = QStringLiteral("Неожиданный ответ сервера");
    const struct
    {
        const char *Text;
        QString Error; // empty: parses
        TInternetParams Result;
    } cases[] = {
        {"end", {}, {}},
        {"end\r\n", {}, {}},
        {"", unexpected, {}},
        {"END", unexpected, {}},
        {"a=YQ==\nEND", unexpected, {}},
        {"a=YQ==\r\nend", {}, {{"a", "a"}}},
        // the key ends at the first "="; a later key replaces an earlier value; CR alone breaks lines too
        {"k=eA==\rk=eT0=\nb=\nend", {}, {{"k", "y="}, {"b", ""}}},
        {"novalue\nend", unexpected, {}},
        {"a=Y!==\nend", unexpected, {}},
        {"a=YQ\nend", unexpected, {}},
        // 0x80 alone is no UTF-8
        {"a=gA==\nend", unexpected, {}},
        {"a=YQ==\nend\nmore", unexpected, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        if (c.Error.isEmpty()) {
            EXPECT_EQ(TInternetConnection::ParseAnswer(QByteArray(c.Text)), c.Result);
        } else {
            try {
                TInternetConnection::ParseAnswer(QByteArray(c.Text));
                ADD_FAILURE() << "no error";
            } catch (const EGUIException &e) {
                EXPECT_EQ(e.Message(), c.Error);
            }
        }
    }
    // The services separate list items by the character 0.
    const TInternetParams lists = TInternetConnection::ParseAnswer(
        THttpStubServer::ServiceAnswer({{"codes", QByteArray("USD\0EUR", 7)}, {"names", "Доллар"}}));
    EXPECT_EQ(SplitServiceList(lists.value(QStringLiteral("codes"))), (QStringList{"USD", "EUR"}));
    EXPECT_EQ(lists.value(QStringLiteral("names")), QStringLiteral("Доллар"));
    EXPECT_EQ(SplitServiceList(QString()), QStringList());
}

class InternetRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = GetInternetSettings();
        TInternetSettings s = m_saved;
        s.ConnectTimeoutMs = 3000;
        s.StallTimeoutSec = 1;
        SetInternetSettings(s);
        Direct.Mode = ipmNone;
    }
    void TearDown() override { SetInternetSettings(m_saved); }

    // The request's message, or empty when it succeeded.
    static QString Run(const IParallelTaskPtr &task)
    {
        try {
            RunTaskServingEvents(task);
            return {};
        } catch (const Exception &e) {
            return e.Message();
        }
    }

    TInternetProxyParams Direct;

private:
    TInternetSettings m_saved;
};

TEST_F(InternetRequestTest, PostSendsTheFormAndItsHeadersAndReadsTheBody)
{
    QByteArray page(70000, 'x'); // several reads
    page[0] = 'a';
    THttpStubServer stub([&](const THttpStubRequest &) { return THttpStubServer::Response(200, page); });
    auto connection = TInternetConnection::Create(&Direct, QStringLiteral("Velmora"));
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const TInternetParams params{{QStringLiteral("version"), QStringLiteral("1")},
                                 {QStringLiteral("v"), QStringLiteral("a b&c")}};
    EXPECT_EQ(Run(connection->CreateRequest(stub.BaseUrl(), QStringLiteral("/services/version_info.php"), ivPost,
                                            params, &target)),
              QString());
    EXPECT_EQ(target.data(), page);
    ASSERT_EQ(stub.Requests.size(), 1);
    const THttpStubRequest &r = stub.Requests[0];
    EXPECT_EQ(r.RequestLine, "POST /services/version_info.php HTTP/1.1");
    EXPECT_EQ(r.Body, "v=a%20b%26c&version=1");
    EXPECT_EQ(r.Header("Accept"), "*/*");
    EXPECT_EQ(r.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(r.Header("Accept-Language"), "ru-ru,ru;q=0.8,en-us;q=0.5,en;q=0.3");
    EXPECT_EQ(r.Header("User-Agent"), "Velmora");

    // A GET on the same connection sends no body, whatever the parameters.
    QBuffer second;
    second.open(QIODevice::WriteOnly);
    EXPECT_EQ(Run(connection->CreateRequest(stub.BaseUrl(), QStringLiteral("/p?d=1"), ivGet, params, &second)),
              QString());
    ASSERT_EQ(stub.Requests.size(), 2);
    EXPECT_EQ(stub.Requests[1].RequestLine, "GET /p?d=1 HTTP/1.1");
    EXPECT_TRUE(stub.Requests[1].Body.isEmpty());
    EXPECT_EQ(second.data(), page);
}

TEST_F(InternetRequestTest, FailuresComeBackAsMessages)
{
    auto connection = TInternetConnection::Create(&Direct, QStringLiteral("Velmora"));
    QBuffer target;
    target.open(QIODevice::WriteOnly);

    THttpStubServer missing([](const THttpStubRequest &) { return THttpStubServer::Response(404, "not here"); });
    EXPECT_EQ(Run(connection->CreateRequest(missing.BaseUrl(), QStringLiteral("/x"), ivGet, {}, &target)),
              QStringLiteral("Ошибка при обращении серверу. Код ошибки: 404"));
    EXPECT_TRUE(target.data().isEmpty());

    THttpStubServer silent([](const THttpStubRequest &) { return QByteArray(); });
    const QStringList timeout =
        Run(connection->CreateRequest(silent.BaseUrl(), QStringLiteral("/x"), ivGet, {}, &target)).split("\r\n");
    ASSERT_EQ(timeout.size(), 2) << timeout.join(" / ").toStdString();
    EXPECT_EQ(timeout[0], QStringLiteral("Сервер \"127.0.0.1:%1\" не ответил за отведенное время.").arg(silent.Port()));
    EXPECT_TRUE(timeout[1].contains(QStringLiteral("too slow")) || timeout[1].contains(QStringLiteral("timed out")))
        << timeout[1].toStdString();
    EXPECT_EQ(silent.Requests.size(), 1);
}

// No network here: a name that no resolver knows (".invalid" is reserved for it) and
// a port nobody listens on. Each failure says in Russian what failed with which server
// and why, and libcurl's own words follow on a line of their own.
TEST_F(InternetRequestTest, NetworkFailuresAreToldInRussianWithLibcurlsTextAfter)
{
    quint16 closedPort;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    const QString closed = QStringLiteral("127.0.0.1:%1").arg(closedPort);
    struct TCase
    {
        const char *Name;
        TInternetProxyMode Mode;
        QString Proxy; // address:port of a proxy set by hand
        QString Host;
        QString Told;
        QString Libcurl; // what libcurl's line begins with
    };
    const TCase cases[] = {
        {"an unknown server", ipmNone, {}, "https://services.quorvane.invalid",
         "Не удалось соединиться с сервером \"services.quorvane.invalid\": его адрес не найден. Проверьте "
         "подключение к интернету.",
         "Could not resolve host: services.quorvane.invalid"},
        {"a refused connection", ipmNone, {}, "http://" + closed,
         "Не удалось соединиться с сервером \"" + closed + "\": сервер не отвечает или отклонил соединение.",
         "Failed to connect to 127.0.0.1 port " + QString::number(closedPort)},
        // The address's user name and password stay out of the message.
        {"an address with a password", ipmNone, {}, "https://user:secret@services.quorvane.invalid:8443",
         "Не удалось соединиться с сервером \"services.quorvane.invalid:8443\": его адрес не найден. Проверьте "
         "подключение к интернету.",
         "Could not resolve host: services.quorvane.invalid"},
        {"an unknown proxy", ipmManual, "proxy.quorvane.invalid:3128", "http://rates.quorvane.invalid",
         "Не удалось соединиться с сервером \"rates.quorvane.invalid\": не найден адрес прокси-сервера.",
         "Could not resolve proxy: proxy.quorvane.invalid"},
        {"a proxy that refuses", ipmManual, closed, "http://rates.quorvane.invalid",
         "Не удалось соединиться с сервером \"rates.quorvane.invalid\": прокси-сервер \"" + closed
             + "\" не отвечает или отклонил соединение.",
         "Failed to connect to 127.0.0.1 port " + QString::number(closedPort)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TInternetProxyParams proxy;
        proxy.Mode = c.Mode;
        proxy.Address = c.Proxy.section(u':', 0, 0);
        proxy.Port = c.Proxy.section(u':', 1, 1);
        auto connection = TInternetConnection::Create(&proxy, QStringLiteral("Velmora"));
        QBuffer target;
        target.open(QIODevice::WriteOnly);
        const QString message =
            Run(connection->CreateRequest(c.Host, QStringLiteral("/services/version_info.php"), ivPost,
                                          {{QStringLiteral("version"), QStringLiteral("1")}}, &target));
        const QStringList lines = message.split(QStringLiteral("\r\n"));
        ASSERT_EQ(lines.size(), 2) << message.toStdString();
        EXPECT_EQ(lines[0], c.Told);
        EXPECT_TRUE(lines[1].startsWith(c.Libcurl)) << lines[1].toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("secret")));
        EXPECT_TRUE(target.data().isEmpty());
    }
}

TEST_F(InternetRequestTest, CancelledRequestStopsWithoutError)
{
    THttpStubServer silent([](const THttpStubRequest &) { return QByteArray(); });
    auto connection = TInternetConnection::Create(&Direct, QStringLiteral("Velmora"));
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    IParallelTaskPtr task = connection->CreateRequest(silent.BaseUrl(), QStringLiteral("/x"), ivGet, {}, &target);
    TParallelTaskThread thread;
    thread.AddTask(task);
    while (silent.Requests.isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    task->Cancel();
    EXPECT_TRUE(task->WaitFor(2000));
    EXPECT_FALSE(task->TakeException());
}

TEST_F(InternetRequestTest, SelfSignedHttpsServerIsRefused)
{
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.setStandardErrorFile(QProcess::nullDevice());
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0);
    QFile keyFile(key), certFile(cert);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly) && certFile.open(QIODevice::ReadOnly));
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(certFile.readAll()));
    config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(config);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    bool gotRequest = false;
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, &server, [&] {
        while (QTcpSocket *s = server.nextPendingConnection())
            QObject::connect(s, &QTcpSocket::readyRead, s, [&gotRequest] { gotRequest = true; });
    });

    auto connection = TInternetConnection::Create(&Direct, QStringLiteral("Velmora"));
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    const QString error = Run(connection->CreateRequest(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()),
                                                        QStringLiteral("/services/rates.php"), ivPost,
                                                        {{QStringLiteral("version"), QStringLiteral("1")}}, &target));
    const QStringList lines = error.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2) << error.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Не удалось установить защищенное соединение с сервером \"127.0.0.1:%1\": его "
                                       "сертификат не прошел проверку.")
                            .arg(server.serverPort()));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("certificate"), Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_FALSE(gotRequest);
    EXPECT_TRUE(target.data().isEmpty());
}

TEST_F(InternetRequestTest, ManualProxySeesTheRequestsWithItsCredentials)
{
    THttpStubServer proxy([](const THttpStubRequest &) { return THttpStubServer::Response(200, "via proxy"); });
    TInternetProxyParams manual;
    manual.Mode = ipmManual;
    manual.Address = QStringLiteral("127.0.0.1");
    manual.Port = QString::number(proxy.Port());
    manual.UserName = QStringLiteral("user");
    manual.Password = QStringLiteral("p@ss:word");
    auto connection = TInternetConnection::Create(&manual, QStringLiteral("Velmora"));
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    EXPECT_EQ(Run(connection->CreateRequest(QStringLiteral("http://rates.invalid"), QStringLiteral("/day?d=1"), ivGet,
                                            {}, &target)),
              QString());
    EXPECT_EQ(target.data(), "via proxy");
    ASSERT_EQ(proxy.Requests.size(), 1);
    EXPECT_EQ(proxy.Requests[0].RequestLine, "GET http://rates.invalid/day?d=1 HTTP/1.1");
    EXPECT_EQ(proxy.Requests[0].Header("Proxy-Authorization"), "Basic " + QByteArray("user:p@ss:word").toBase64());
}

} // namespace
