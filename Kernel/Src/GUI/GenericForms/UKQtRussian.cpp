/*
 * Loads Qt's Russian catalogue and sets the default locale; the destructor restores the previous
 * one, which m_oldDefault captures before the constructor body runs.
 */
#include "UKQtRussian.h"

#include <QCoreApplication>
#include <QLibraryInfo>

TQtRussian::TQtRussian()
{
    if (m_translator.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        m_installed = QCoreApplication::installTranslator(&m_translator);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

TQtRussian::~TQtRussian()
{
    QLocale::setDefault(m_oldDefault);
    if (m_installed)
        QCoreApplication::removeTranslator(&m_translator);
}
