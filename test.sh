#!/usr/bin/env bash
# Installs what is missing, builds Velmora with the sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
export LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
build=${VELMORA_TEST_BUILD:-build-test}

# Every log ends with how long the build and the tests took, failed or not.
build_secs="" test_secs=""
report_times() {
  local rc=$?
  echo "== $(nproc) cores: build ${build_secs:-not finished} s, tests ${test_secs:-not run} s"
  return $rc
}
trap report_times EXIT

start=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_TESTS=ON -DVELMORA_BENCH=ON
cmake --build "$build"
build_secs=$((SECONDS - start))

# A first run knows no suite's length and would start the longest last: it
# starts from the lengths of a two-core run, which ctest then keeps up to date.
costs="$build/Testing/Temporary/CTestCostData.txt"
if [ ! -f "$costs" ]; then
  mkdir -p "$(dirname "$costs")"
  cp tests/cmake/CTestCostData.txt "$costs"
fi

start=$SECONDS
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || { test_secs=$((SECONDS - start)); exit 1; }
test_secs=$((SECONDS - start))
