/*
 * Looks texts up through gettext in one domain, which InitTranslation has to bind first.
 */
#include "UKTranslate.h"

#include <libintl.h>

QString KTr(const char *msgid)
{
    return QString::fromUtf8(dgettext(VelmoraTextDomain, msgid));
}

QString KTrN(const char *msgid, const char *msgidPlural, unsigned long n)
{
    return QString::fromUtf8(dngettext(VelmoraTextDomain, msgid, msgidPlural, n));
}

void InitTranslation(const QString &localeDir, const QString &language)
{
    // An empty language keeps the environment's own choice.
    if (!language.isEmpty())
        qputenv("LANGUAGE", language.toUtf8());
    const QByteArray dir = localeDir.toLocal8Bit();
    bindtextdomain(VelmoraTextDomain, dir.constData());
    // Otherwise gettext answers in the locale's charset, which fromUtf8 could misread.
    bind_textdomain_codeset(VelmoraTextDomain, "UTF-8");
}
