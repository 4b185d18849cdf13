#!/usr/bin/env bash
# Sets up what is missing, builds everything and runs every test: the release build's suites,
# the Debian package built from it and run from an unpacked copy, the engine and the server built
# with no Qt, the core and window suites under AddressSanitizer and UndefinedBehaviorSanitizer, then
# each fuzz target for a bounded time (QL_FUZZ_SECONDS, default 30 per target).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-deps.sh
jobs=$(nproc)

echo "== release build and tests"
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
ctest --preset release -j "$jobs"

echo "== Debian package"
(cd build/release && cpack -G DEB >/dev/null)
tests/package/package_test.sh build/release

echo "== engine and server in a configuration with no Qt at all"
# The preset turns off finding Qt so that nothing can pull it in; nothing asks for it, so CMake
# would call that setting unused.
cmake --preset core --no-warn-unused-cli >/dev/null
cmake --build --preset core -j "$jobs"

echo "== core and window tests under ASan and UBSan"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan -j "$jobs" -L 'core|gui'

echo "== fuzz targets"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"
seconds=${QL_FUZZ_SECONDS:-30}
for target in build/fuzz/fuzz/fuzz_*; do
  [[ -x "$target" ]] || continue
  name=$(basename "$target")
  corpus=build/fuzz/corpus/$name
  mkdir -p "$corpus"
  seeds=fuzz/seeds/${name#fuzz_}
  [[ -d "$seeds" ]] || seeds=
  echo "-- $name for ${seconds}s"
  log=build/fuzz/$name.log
  if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      "$corpus" $seeds >"$log" 2>&1; then
    tail -n 40 "$log"
    echo "$name failed"
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$log" || true
done
echo "all tests passed"
