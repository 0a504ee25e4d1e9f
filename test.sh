#!/usr/bin/env bash
# Installs what is missing, builds Velmora with the sanitizers and runs every
# test, then runs every test program whole in an optimised build.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
export LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
chmod 700 "$XDG_RUNTIME_DIR"
build=${VELMORA_TEST_BUILD:-build-test}

# Every log ends with how long the builds and the test runs took, failed or not.
build_secs="" test_secs="" whole_build_secs="" whole_test_secs=""
report_times() {
  local rc=$?
  echo "== $(nproc) cores: build ${build_secs:-not finished} s, tests ${test_secs:-not run} s;" \
       "optimised build ${whole_build_secs:-not finished} s, whole programs ${whole_test_secs:-not run} s"
  return $rc
}
trap report_times EXIT

start=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON -DVELMORA_TESTS=ON -DVELMORA_BENCH=ON
cmake --build "$build"
build_secs=$((SECONDS - start))

# A first run knows no suite's length and would start the longest last: it
# starts from the lengths of an earlier run, which ctest then keeps up to date.
costs="$build/Testing/Temporary/CTestCostData.txt"
if [ ! -f "$costs" ]; then
  mkdir -p "$(dirname "$costs")"
  cp tests/cmake/CTestCostData.txt "$costs"
fi

failed=0
start=$SECONDS
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" || failed=1
test_secs=$((SECONDS - start))

# The same test programs as the program ships, optimised and without the
# sanitizers, each run whole in one process: a widget used
# after it went, which the slower sanitized build does not reach in time,
# crashes here, and so does a suite that leaves global state behind.
whole=${VELMORA_TEST_WHOLE_BUILD:-build-whole}
start=$SECONDS
cmake -S . -B "$whole" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_SANITIZE=OFF -DVELMORA_TESTS=ON \
      -DVELMORA_BENCH=OFF -DVELMORA_TEST_WHOLE=ON
cmake --build "$whole"
whole_build_secs=$((SECONDS - start))
start=$SECONDS
ctest --test-dir "$whole" --output-on-failure -j "$(nproc)" || failed=1
whole_test_secs=$((SECONDS - start))
exit $failed
