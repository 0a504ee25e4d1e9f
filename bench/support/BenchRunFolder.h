#pragma once
// Every benchmark run's own folder in the temporary folder, made before main
// and removed when the run ends: the engine keeps its locks there, and it is
// the run's runtime and temporary folder (XDG_RUNTIME_DIR, TMPDIR: the
// databases, single-instance guards and the files of the programs the run
// starts go there too) and holds its home (OwnHome.h), so that a run never
// meets another's engine, never touches the user's own settings and leaves
// nothing behind, even where a benchmark forgets a file.

#include <QString>

QString BenchRunFolder();
