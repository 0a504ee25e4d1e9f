#pragma once
// Every benchmark run's own folder in the temporary folder, made before main
// and removed when the run ends: the engine keeps its locks there and it is
// the run's runtime folder (XDG_RUNTIME_DIR: single-instance guards and Qt
// keep their files there), so that a run never meets another's engine and
// leaves nothing behind.

#include <QString>

QString BenchRunFolder();
