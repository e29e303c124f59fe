#!/usr/bin/env bash
# Runs one test command (CTest starts every test program through it) and returns the command's exit code.
# One exception: when the run failed and its output holds the leak checker's own fatal error, the command
# runs once more and the second run's exit code is the verdict. GCC 12's leak checker now and then crashes
# in its own thread-suspending tracer at exit, after the tests have run; that crash says nothing of the
# code under test. Any other failure, a leak it reports among them, stands.
#
# CTest marks a test skipped when its output matches GoogleTest's skip line, whatever the exit code and
# even past a sanitizer's report. So the launcher writes that line as "[  skipped ]" and prints a line of
# its own, which CTest looks for instead, only when the program also exited with 0: a skipped test whose
# program then failed (a failed suite tear-down, a leak found at exit) fails.
set -uo pipefail

output=$(mktemp)
trap 'rm -f "$output"' EXIT

run() {
  "$@" 2>&1 | sed -u 's/\[  SKIPPED \]/[  skipped ]/g' | tee "$output"
  status=${PIPESTATUS[0]}
}

run "$@"
if [ "$status" -ne 0 ] && grep -q 'LeakSanitizer has encountered a fatal error' "$output"; then
  echo "The leak checker failed in its own tracer (exit code $status): running the test once more."
  run "$@"
fi
if [ "$status" -eq 0 ] && grep -q '\[  skipped \]' "$output"; then
  echo "Test skipped, exit code 0."
fi
exit "$status"
