/*
 * Builds two Russian collators on the first call, differing only in case sensitivity, and returns
 * a reference to the one asked for without copying it.
 */
#include "UKCollation.h"

#include <QLocale>

const QCollator &RussianCollator(Qt::CaseSensitivity cs)
{
    static const QCollator collators[2] = {
        [] {
            QCollator c{QLocale(QLocale::Russian)};
            c.setCaseSensitivity(Qt::CaseInsensitive);
            return c;
        }(),
        [] {
            QCollator c{QLocale(QLocale::Russian)};
            c.setCaseSensitivity(Qt::CaseSensitive);
            return c;
        }(),
    };
    return collators[cs == Qt::CaseSensitive ? 1 : 0];
}
