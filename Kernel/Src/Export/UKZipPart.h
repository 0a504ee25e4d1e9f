#pragma once
// One file inside a zip archive written anew, the other files copied as they are.

#include <QByteArray>
#include <QString>
#include <functional>

// Gives the file partName of the archive the data rewrite makes of it. False, the archive untouched,
// when the file is not there or the archive is not one this reads (zip64, encrypted, a method other
// than stored or deflated, damaged).
bool RewriteZipPart(const QString &archive, const QString &partName,
                    const std::function<QByteArray(const QByteArray &)> &rewrite);
