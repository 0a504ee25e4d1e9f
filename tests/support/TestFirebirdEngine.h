#pragma once
// The engine set-up every test process shares: one lock folder that outlives
// the temporary databases, so that gbak and second processes can join in.

#include "UKFirebirdEngine.h"

#include <QDir>
#include <unistd.h>

inline void SetupTestFirebirdEngine()
{
    SetupFirebirdEngine(QString(), QDir::tempPath() + QStringLiteral("/velmora-tests-fblock-") + QString::number(getuid()));
}
