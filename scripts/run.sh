#!/usr/bin/env bash
# Installs what is missing, builds Velmora and starts it on its embedded
# database. The program's first launch prepares its data folder itself.
# Arguments are passed on to the program (e.g. user=<id>).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"

# The database engine needs a UTF-8 locale for paths and texts.
export LANG=C.UTF-8
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
cmake --build "$build" --target Velmora Backup

exec "$build/Velmora" "$@"
