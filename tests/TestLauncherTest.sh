#!/usr/bin/env bash
# Checks the test launcher: TestLauncherTest.sh LAUNCHER PROBE, PROBE being a GoogleTest program
# (TestLauncherProbe.cpp). The launcher returns its command's exit code; with --googletest a pass also needs
# GoogleTest's summary of a test that ran. It runs the command once, whatever its failure (the leak
# checker's own fatal error among them), and says that a test was skipped only when GoogleTest skipped it
# and the test passed. CTest takes any output holding GoogleTest's own skip line for a skip, so that line
# must never get through.
set -euo pipefail
launcher=$1
probe=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FATAL='==1==LeakSanitizer has encountered a fatal error.'
export SKIP='[  SKIPPED ] 1 test, listed below:'
export SUMMARY='[==========] 1 test from 1 test suite ran. (0 ms total)'

failed=0
# check_verdict WHAT STATUS RUNS WANT_STATUS WANT_RUNS WANT_SKIP: the launcher's output is in $work/output.
check_verdict() {
  local what=$1 status=$2 runs=$3 want_status=$4 want_runs=$5 want_skip=$6 skip=no
  grep -q 'Test skipped, exit code 0[.]' "$work/output" && skip=yes
  if [ "$status" != "$want_status" ] || [ "$runs" != "$want_runs" ] || [ "$skip" != "$want_skip" ] ||
    grep -q '\[  SKIPPED \]' "$work/output"; then
    echo "FAILED: $what returned $status after $runs run(s), skipped: $skip; expected $want_status after" \
      "$want_runs, skipped: $want_skip. Output:"
    cat "$work/output"
    failed=1
  fi
}

# The launcher's option | exit code it must return | runs of the command | skipped | what the command does
# (run number in $run). Without --googletest the exit code alone counts, as for the fuzz corpus runner.
while IFS='|' read -r option want_status want_runs want_skip body; do
  echo 0 > "$work/runs"
  status=0
  "$launcher" ${option:+"$option"} bash -c 'run=$(($(cat "$0") + 1)); echo "$run" > "$0"; '"$body" \
    "$work/runs" > "$work/output" 2>&1 || status=$?
  check_verdict "'$option $body'" "$status" "$(cat "$work/runs")" "$want_status" "$want_runs" "$want_skip"
done <<'CASES'
|0|1|no|echo "[  PASSED  ] 1 test."
|1|1|no|echo "[  PASSED  ] 1 test."; exit 1
|134|1|no|echo "[  PASSED  ] 1 test."; kill -ABRT $$
|23|1|no|echo "ERROR: LeakSanitizer: detected memory leaks"; exit 23
|0|1|no|echo "$FATAL"
|1|1|no|echo "$FATAL"; [ "$run" -eq 2 ]
|0|1|yes|echo "$SKIP"
|1|1|no|echo "$SKIP"; exit 1
|0|1|no|echo "3 corpus files ran"
--googletest|0|1|no|echo "$SUMMARY"
--googletest|1|1|no|echo "[ RUN      ] LauncherProbe.Passes"
--googletest|1|1|no|echo "$SUMMARY"; exit 1
--googletest|0|1|no|printf '\033[0;32m[==========] \033[m2 tests from 1 test suite ran. (0 ms total)\n'
--googletest|1|1|no|echo "[==========] 0 tests from 0 test suites ran. (0 ms total)"
--googletest|0|1|yes|echo "$SKIP"; echo "$SUMMARY"
--googletest|1|1|no|echo "$SKIP"
--googletest|1|1|no|[ "$run" -eq 2 ] && echo "$SUMMARY" && exit 0; echo "$SUMMARY"; echo "$FATAL"; exit 1
CASES

# GoogleTest's own output: exit code the launcher must return | skipped | the probe's arguments.
while IFS='|' read -r want_status want_skip arguments; do
  status=0
  "$launcher" --googletest "$probe" "$arguments" > "$work/output" 2>&1 || status=$?
  check_verdict "the probe with $arguments" "$status" 1 "$want_status" 1 "$want_skip"
done <<'CASES'
0|no|--gtest_filter=LauncherProbe.Passes
1|no|--gtest_filter=LauncherProbe.Fails
0|yes|--gtest_filter=LauncherProbe.IsSkipped
1|no|--gtest_filter=LauncherProbe.ExitsWithZeroEarly
0|no|--gtest_filter=LauncherProbe.SeesAChildExitWithZero
1|no|--gtest_filter=NoSuch.Test
0|no|--gtest_list_tests
CASES
exit "$failed"
