// The update check against a stub of the update service.
#include "../../editors/MdiTestHost.h"
#include "HttpStubServer.h"
#include "UVLAppUpdateCheckerForm.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QLabel>
#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// Progress sink that keeps the event loop turning while an interactive check is still running:
// each Step handles pending events for up to 5 ms. The other members do nothing, so a check is
// never interrupted from here.
class TServingProgress : public IProgress
{
public:
    void Start(int, const QString &) override {}
    void SetText(const QString &) override {}
    void Step(int) override { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); }
    void SetPosition(int) override {}
    void Finish() override {}
    void CheckInterrupt() override {}
};

// Fixture that points the program's internet settings at a local stub and registers the update
// window under the same id that Check hands to the handler and the tests search for.
class AppUpdateCheckTest : public ::testing::Test, protected TMdiTestHost
{
protected:
    void SetUp() override
    {
        ShowMdiHost(900, 700);
        TRegInfo info;
        info.Id = QStringLiteral("AppUpdateChecker");
        info.FormClass = FormClassOf<TfrmAppUpdateChecker>();
        info.Register(manager);
        // Taken before the change, because the settings outlive the test and TearDown puts this
        // copy back. Only the service address differs in the copy that is installed.
        m_saved = GetInternetSettings();
        TInternetSettings s = m_saved;
        s.ServiceUrl = Stub.BaseUrl();
        SetInternetSettings(s);
        Direct.Mode = ipmNone;
    }
    void TearDown() override
    {
        CloseAllForms();
        SetInternetSettings(m_saved);
    }

    // Runs a check the way CheckForUpdates does, with our own version and window manager.
    std::shared_ptr<TAppUpdateCheckHandler> Check(const QString &ownVersion, bool interactive)
    {
        // The version is passed in, so a test can play an older, equal or newer program without
        // touching the real one.
        auto handler = std::make_shared<TAppUpdateCheckHandler>(interactive, QStringLiteral("AppUpdateChecker"),
                                                                ownVersion, &manager);
        TAppUpdateChecker checker;
        // Only an interactive check gets a progress object; a silent one runs with none.
        checker.Check(interactive ? std::make_shared<TServingProgress>() : nullptr, &Direct, handler);
        // The silent check reports later, through the main thread.
        QElapsedTimer waited;
        waited.start();
        // Ends on completion or after 20 seconds, so a lost report fails the test instead of
        // hanging it. Both calls inside are needed: one delivers Qt events, the other runs work
        // queued for the main thread.
        while (!handler->Finished() && waited.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            CheckSynchronize();
            QThread::msleep(1);
        }
        // Tells completion from a timeout. It cannot be an ASSERT, since those need a function
        // returning void.
        EXPECT_TRUE(handler->Finished());
        return handler;
    }

    // Read by the stub at each request, so a test may replace it between checks. It is declared
    // before Stub and therefore outlives it.
    QByteArray Offered = THttpStubServer::ServiceAnswer(
        {{"version", "2.1.0.10"}, {"last_changes", "Исправлены ошибки.\nНовые отчеты."},
         {"download_url", "https://velmora.example/download"}});
    // Answers only the exact path and body; anything else gets a 404, so a changed request shows
    // up as a failed check.
    THttpStubServer Stub{[this](const THttpStubRequest &r) {
        return r.Target() == "/services/version_info.php" && r.Body == "version=1"
                   ? THttpStubServer::Response(200, Offered)
                   : THttpStubServer::Response(404, {});
    }};
    TInternetProxyParams Direct;

private:
    TInternetSettings m_saved;
};

TEST_F(AppUpdateCheckTest, ANewerVersionOpensTheWindowWithItsFourParameters)
{
    Check(QStringLiteral("2.1.0.5"), false);
    const QList<TfrmUnique *> forms = manager.FindInstances(QStringLiteral("AppUpdateChecker"), QString());
    // Fatal, because forms[0] is read next.
    ASSERT_EQ(forms.size(), 1);
    auto *form = qobject_cast<TfrmAppUpdateChecker *>(forms[0]);
    ASSERT_TRUE(form);
    ASSERT_EQ(form->GetParamCount(), 4);
    EXPECT_EQ(form->GetParam(0).AsString(), "2.1.0.5");
    EXPECT_EQ(form->GetParam(1).AsString(), "2.1.0.10");
    EXPECT_EQ(form->GetParam(2).AsString(), "Исправлены ошибки.\nНовые отчеты.");
    EXPECT_EQ(form->GetParam(3).AsString(), "https://velmora.example/download");
    EXPECT_EQ(form->lblCurrentVersion->text(), "2.1.0.5");
    EXPECT_EQ(form->lblNewVersion->text(), "2.1.0.10");
    EXPECT_TRUE(form->lblNewVersion->font().bold());
    EXPECT_EQ(form->memLastChanges->toPlainText(), "Исправлены ошибки.\nНовые отчеты.");
    EXPECT_TRUE(form->memLastChanges->isReadOnly());
    WindowTest::PumpEvents();
    const QString png = WindowTest::ShotPath(QStringLiteral("velmora-AppUpdateChecker.png"));
    EXPECT_TRUE(WindowTest::GrabToPng(form, png));
}

TEST_F(AppUpdateCheckTest, NoNewerVersionIsSilentUnlessAskedFor)
{
    // An equal version, one higher in its third number although its last is lower, and one that
    // cannot be parsed: all three end in the same message.
    for (const char *own : {"2.1.0.10", "2.1.1.0", "not a version"}) {
        SCOPED_TRACE(own);
        Check(QString::fromUtf8(own), false);
        // Created after the silent check, so the texts it has seen come from the interactive one
        // alone.
        WindowTest::TDialogAnswerer answerer;
        answerer.ThenClick(QMessageBox::Ok);
        Check(QString::fromUtf8(own), true);
        EXPECT_EQ(answerer.SeenTexts(), QStringList{"Обновлений не обнаружено"});
    }
    EXPECT_TRUE(manager.FindInstances(QStringLiteral("AppUpdateChecker"), QString()).isEmpty());
}

TEST_F(AppUpdateCheckTest, BadAnswersAreErrorsShownOnlyWhenAskedFor)
{
    const QList<QByteArray> answers = {
        THttpStubServer::ServiceAnswer({{"version", "2.1"}, {"last_changes", ""}, {"download_url", "https://x.example/"}}),
        THttpStubServer::ServiceAnswer({{"version", "9.0.0.0"}, {"download_url", "https://x.example/"}}),
        THttpStubServer::ServiceAnswer({{"version", "9.0.0.0"}, {"last_changes", ""}, {"download_url", "file:///etc/passwd"}}),
    };
    for (const QByteArray &answer : answers) {
        Offered = answer;
        Check(QStringLiteral("2.1.0.5"), false);
        WindowTest::TDialogAnswerer answerer;
        answerer.ThenClick(QMessageBox::Ok);
        Check(QStringLiteral("2.1.0.5"), true);
        EXPECT_EQ(answerer.SeenTexts(), QStringList{"Неожиданный ответ сервера"});
    }
    EXPECT_TRUE(manager.FindInstances(QStringLiteral("AppUpdateChecker"), QString()).isEmpty());
}

// No network here: the maker's service under a name nobody resolves. The person who asked
// reads what failed in Russian, libcurl's words after it; the silent check says nothing.
TEST_F(AppUpdateCheckTest, AnUnreachableServiceIsToldInRussianWhenAskedFor)
{
    // Replaces the stub address set by SetUp; TearDown still restores the settings saved before
    // both changes.
    TInternetSettings s = GetInternetSettings();
    s.ServiceUrl = QStringLiteral("https://services.quorvane.invalid");
    SetInternetSettings(s);
    {
        // No click is prepared, as no dialog is expected. The block ends this answerer's life
        // before the next one is created.
        WindowTest::TDialogAnswerer answerer;
        Check(QStringLiteral("2.1.0.5"), false);
        EXPECT_TRUE(answerer.SeenTexts().isEmpty()) << answerer.SeenTexts().join(" / ").toStdString();
    }
    WindowTest::TDialogAnswerer answerer;
    answerer.ThenClick(QMessageBox::Ok);
    Check(QStringLiteral("2.1.0.5"), true);
    EXPECT_EQ(answerer.SeenTexts(),
              QStringList{"Не удалось соединиться с сервером \"services.quorvane.invalid\": его адрес не найден. "
                          "Проверьте подключение к интернету.\r\nCould not resolve host: services.quorvane.invalid"});
    // The stub belongs to this test's own fixture object, so an empty list shows that neither
    // check fell back to it.
    EXPECT_TRUE(Stub.Requests.isEmpty());
    EXPECT_TRUE(manager.FindInstances(QStringLiteral("AppUpdateChecker"), QString()).isEmpty());
}

TEST(AppVersionTest, FourNumbersCompareAsNumbers)
{
    TAppVersion a, b;
    ASSERT_TRUE(TAppVersion::Parse("2.1.0.5", a));
    // Surrounding spaces are accepted and do not come back in Text.
    ASSERT_TRUE(TAppVersion::Parse(" 2.1.0.10 ", b));
    EXPECT_TRUE(a < b);
    EXPECT_EQ(b.Text(), "2.1.0.10");
    // Too few numbers, too many, a letter, an empty string and an empty part are each refused. The
    // variable a is reused as the target, which is fine only because the comparison is already
    // done.
    for (const char *bad : {"2.1", "2.1.0", "2.1.0.5.1", "2.1.x.5", "", "2..0.5"})
        EXPECT_FALSE(TAppVersion::Parse(QString::fromUtf8(bad), a)) << bad;
    EXPECT_TRUE(IsWebAddress("http://a.example/x"));
    EXPECT_FALSE(IsWebAddress("javascript:alert(1)"));
    EXPECT_FALSE(IsWebAddress("file:///etc/passwd"));
    // A web scheme alone is not enough: with no host the address is refused.
    EXPECT_FALSE(IsWebAddress("https://"));
}

} // namespace
