#pragma once
// The message-catalogue layer: Russian texts are the message ids, so a
// missing catalogue shows them as they stand.

#include <QString>

inline constexpr const char *VelmoraTextDomain = "velmora";

// Looks the text up in the program's catalogue.
QString KTr(const char *msgid);
// Plural forms need the catalogue even for Russian.
QString KTrN(const char *msgid, const char *msgidPlural, unsigned long n);
// Binds the catalogue folder and selects the language; called once at start-up.
void InitTranslation(const QString &localeDir, const QString &language);
