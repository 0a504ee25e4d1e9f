#pragma once
// Every version a database can stand at while the program walks it up: the
// oldest release and each registered update step's.

#include "UVLDBUpdate.h"

#include <QSet>
#include <QString>

inline QSet<QString> DBUpdateStepVersions()
{
    QSet<QString> versions{QStringLiteral("1.0.0")};
    const TDBUpdateManager &manager = GetDBUpdateManager();
    for (int i = 0; i < manager.Count(); ++i) {
        const TDBVersion v = manager.Get(i)->GetVersion();
        versions << QStringLiteral("%1.%2.%3").arg(v.Major).arg(v.Minor).arg(v.Release);
    }
    return versions;
}
