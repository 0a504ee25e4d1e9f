#pragma once
// Qt's own texts (buttons and labels of its standard dialogs) and its own
// formats (the default locale: names of months, file types) in Russian, for
// as long as the object lives.

#include <QLocale>
#include <QTranslator>

class TQtRussian
{
public:
    TQtRussian();
    ~TQtRussian();
    TQtRussian(const TQtRussian &) = delete;
    TQtRussian &operator=(const TQtRussian &) = delete;

private:
    QTranslator m_translator;
    bool m_installed = false;
    QLocale m_oldDefault;
};
