/*
 * Lets tests exercise rate updates against a local HTTP stub instead of real servers. SetUp points
 * the service address in the internet settings at the stub, and TearDown restores the saved
 * settings. A test fills SourcesAnswer and Pages, creates money types and sources, and starts an
 * update; Answer then serves the requests from those members.
 */
#pragma once
// A database with the rate service and its pages stubbed on this machine:
// "get_sources" answers SourcesAnswer, "get_rates" of the source "CB" answers
// FormatAnswer (pages in windows-1251, "/daily?d=yyyymmdd"), other sources 404.

#include "../Classes/FinanceTestEnv.h"
#include "HttpStubServer.h"
#include "UVLInternetRequest.h"
#include "UVLMoneyType.h"
#include "UVLMoneyTypeRateSource.h"

#include <QHash>
#include <QUrlQuery>
#include <iconv.h>

// Items separated by the character 0, as the services send lists.
inline QByteArray ZeroList(const QList<QByteArray> &items)
{
    // The zero stands only between items: "a" and "b" give three bytes, with no zero at the end.
    return items.join('\0');
}

inline QByteArray Cp1251Page(const QString &text)
{
    QByteArray in = text.toUtf8();
    // Windows-1251 takes one byte per character and UTF-8 at least one, so the input size is
    // enough. "Курсы" is 10 bytes in and 5 out; the 5 left over are chopped below.
    QByteArray out(in.size(), '\0');
    iconv_t cd = iconv_open("WINDOWS-1251", "UTF-8");
    char *src = in.data(), *dst = out.data();
    size_t srcLeft = size_t(in.size()), dstLeft = size_t(out.size());
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    out.chop(qsizetype(dstLeft));
    return out;
}

class TRateServiceTest : public TFinanceDbTest
{
protected:
    void SetUp() override
    {
        TFinanceDbTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so it must be checked for
        // here.
        if (HasFatalFailure())
            return;
        m_saved = GetInternetSettings();
        TInternetSettings s = m_saved;
        s.ServiceUrl = Stub.BaseUrl();
        s.StallTimeoutSec = 5;
        SetInternetSettings(s);
    }
    void TearDown() override
    {
        SetInternetSettings(m_saved);
        TFinanceDbTest::TearDown();
    }

    static TId NewMoneyType(const QString &name, const QString &code)
    {
        TMoneyType m;
        m.SetAttrValue("Name", name);
        m.SetAttrValue("Code", code);
        m.Save();
        return m.Id();
    }
    // Named after its code unless a name is given.
    static TId NewSource(const QString &code, int kind = mtrukLastRates, const QString &name = QString())
    {
        // The code "CB" gives the name "CB bank". Only that code gets a format from Answer, so any
        // other source is a way to test a failed request.
        TMoneyTypeRateSource s;
        s.SetAttrValue("Name", name.isEmpty() ? code + " bank" : name);
        s.SetAttrValue("Code", code);
        s.SetAttrValue("UpdateKind", kind);
        s.SetAttrValue("UpdateInterval", 1);
        s.Save();
        return s.Id();
    }

    QByteArray Answer(const THttpStubRequest &r)
    {
        // POST requests are service calls told apart by their action; everything else is taken as
        // a request for a rates page.
        if (r.Method() == "POST") {
            const QUrlQuery form(QString::fromLatin1(r.Body));
            const QString action = form.queryItemValue("action");
            if (action == "get_sources")
                return THttpStubServer::Response(200, SourcesAnswer);
            if (action == "get_rates" && form.queryItemValue("source_code") == "CB")
                return THttpStubServer::Response(200, FormatAnswer);
            return THttpStubServer::Response(404, {});
        }
        // The target "/daily?d=20080401" yields "20080401", the key into Pages. A day without an
        // entry gets a page with no rates, still with status 200.
        const QString day = QString::fromLatin1(r.Target()).section('=', 1);
        return THttpStubServer::Response(200, Pages.value(day, "<p>нет курсов</p>"));
    }

    // Must stay declared before FormatAnswer, whose initializer asks it for the port; members are
    // initialized in declaration order.
    THttpStubServer Stub{[this](const THttpStubRequest &r) { return Answer(r); }};
    QByteArray SourcesAnswer;
    // Describes pages shaped like "Курсы на 01.04.2008:USD|1|23;</pre>", with the rate part
    // standing for one currency. The server name leads back to the stub, so the pages come from
    // Answer too.
    QByteArray FormatAnswer = THttpStubServer::ServiceAnswer(
        {{"server_name", "http://127.0.0.1:" + QByteArray::number(Stub.Port())},
         {"path_fmt", "/daily?d=%s"},
         {"url_date_fmt", "yyyymmdd"},
         {"date_fmt", "dd.mm.yyyy"},
         {"encoding", "windows-1251"},
         {"prologue", ZeroList({"Курсы на ", "%date%", ":"})},
         {"rate", ZeroList({"%buycode%", "|", "%nominal%", "|", "%value%", ";"})},
         {"epilogue", "</pre>"},
         {"sell_code", "RUB"}});
    // By day, "yyyymmdd".
    QHash<QString, QByteArray> Pages;

private:
    TInternetSettings m_saved;
};
