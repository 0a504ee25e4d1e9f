#!/usr/bin/env bash
# Installs what is missing, builds Velmora and starts it on its embedded
# database. The first start prepares the default data folder (beside the
# program in the build folder): the template database vl.fbk that the build
# makes is restored into vl.fdb and Velmora.ini points at it. Arguments are
# passed on to the program (e.g. user=<id>).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"

# The database engine needs a UTF-8 locale for paths and texts.
export LANG=C.UTF-8
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF >/dev/null
cmake --build "$build" --target Velmora Backup

if [ ! -e "$build/Velmora.ini" ]; then
  if [ -e "$build/vl.fdb" ]; then
    echo "$build/vl.fdb exists without Velmora.ini; move it away or write the INI file by hand." >&2
    exit 1
  fi
  echo "Preparing the data folder $build from the template database"
  # The same lock folder as the program uses for this database folder.
  mkdir -p "$build/.fblock"
  tmp="$build/vl.fdb.restoring"
  rm -f "$tmp"
  FIREBIRD_LOCK="$build/.fblock" gbak -c -user SYSDBA "$build/vl.fbk" "$tmp" </dev/null
  chmod 600 "$tmp"
  mv "$tmp" "$build/vl.fdb"
  printf '[DB]\nServerName=\nDatabaseName=vl.fdb\nUserName=\nPassword=\n' >"$build/Velmora.ini.tmp"
  mv "$build/Velmora.ini.tmp" "$build/Velmora.ini"
fi

exec "$build/Velmora" "$@"
