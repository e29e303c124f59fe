#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test (each fuzz
# target over its seed corpus among them); beside them, runs the tests of the threaded parts (the
# hardware library's client and the simulator) under ThreadSanitizer and builds the benchmark programs
# and the libFuzzer programs. -g1 keeps the file and line numbers that the sanitizers report, at a
# fraction of the compile time of full debug information.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
kv_install_packages

# Every tracked source keeps the layout that .clang-format gives it.
(cd "$ROOT" && git ls-files -z '*.cpp' '*.h' | xargs -0 -n 64 -P "$(kv_jobs)" clang-format --dry-run --Werror)

build="$ROOT/build/test"
kv_refresh_moc "$build"
cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
  -DKV_SANITIZE=ON -DKV_BUILD_BENCHMARKS=ON
# The test programs and the programs they start come first.
cmake --build "$build" -j "$(kv_jobs)" --target kv_tests

# The tests mostly wait on the clock, so the rest runs beside them: the ThreadSanitizer build and its
# tests, the benchmark programs (compiled and linked here so that they keep building; scripts/bench.sh
# builds them optimised and runs them) and the fuzz targets as scripts/fuzz.sh builds them, with clang
# as libFuzzer programs, each run once over its seed corpus. The fuzz build only has to show that they
# build and run, so it skips optimisation and debug information, and compiles each library as one unit
# (without optimisation, reading the headers is most of a unit's time).
tsan="$ROOT/build/tsan"
fuzz="$ROOT/build/fuzz-check"
rest_log="$ROOT/build/rest-of-build.log"
set -m
(
  kv_refresh_moc "$tsan"
  cmake -S "$ROOT" -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DKV_TSAN=ON
  cmake --build "$tsan" -j "$(kv_jobs)" --target kv_tests
  # The tests that start the server program skip themselves in this build where they start it
  # (tests/common/ProgramStarts.h says why); they run in the test build.
  ctest --test-dir "$tsan" -j "$(kv_test_jobs)" --output-on-failure --no-tests=error
  cmake --build "$build" -j "$(kv_jobs)" --target kv_benchmarks
  kv_configure_fuzzers "$fuzz" "-g0 -O0" -DKV_UNITY_BATCH_SIZE=0
  cmake --build "$fuzz" -j "$(kv_jobs)" --target kv_fuzzers
  for corpus in "$ROOT"/tests/fuzz/corpus/*; do
    kv_run_fuzzer "$fuzz" "$(basename "$corpus")" -runs=0
  done
) > "$rest_log" 2>&1 &
rest=$!
set +m
trap 'kill -- "-$rest" 2>/dev/null || true' EXIT

ctest --test-dir "$build" -j "$(kv_test_jobs)" --output-on-failure --no-tests=error

rest_status=0
wait "$rest" || rest_status=$?
cat "$rest_log"
exit "$rest_status"
