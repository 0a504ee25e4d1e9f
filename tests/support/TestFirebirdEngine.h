#pragma once
// The engine set-up of a test process: a lock folder of its own, shared only
// with the programs it starts (gbak, a second test process), which inherit it.
// Test processes that ran side by side on one lock folder made the leak
// checker's exit-time tracer crash on the engine's shared memory.

#include "UKException.h"
#include "UKFirebirdEngine.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

// Answers the folder this process created, empty when it inherited one.
inline QString SetupTestFirebirdEngine()
{
    // A child that runs the engine as the programs do (its FIREBIRD_LOCK, if
    // any, as the test gave it).
    if (!qEnvironmentVariable("VELMORA_TEST_ENGINE_DATABASE").isEmpty()) {
        // A lock folder the programs refuse is told where they meet it: at the connection.
        try {
            SetupFirebirdEngine();
        } catch (const Exception &) {
        }
        return QString();
    }
    const QString inherited = qEnvironmentVariable("VELMORA_TEST_FBLOCK");
    if (!inherited.isEmpty()) {
        SetupFirebirdEngineWithLocks(inherited);
        return QString();
    }
    const QString own = QDir::tempPath() + QStringLiteral("/velmora-tests-fblock-%1-%2").arg(getuid()).arg(getpid());
    qputenv("VELMORA_TEST_FBLOCK", QFile::encodeName(own));
    SetupFirebirdEngineWithLocks(own);
    return own;
}
