#!/usr/bin/env bash
# Runs one test command (CTest starts every test program through it) and returns the command's exit code.
# One exception: when the run failed and its output holds the leak checker's own fatal error, the command
# runs once more and the second run's exit code is the verdict. GCC 12's leak checker now and then crashes
# in its own thread-suspending tracer at exit, after the tests have run; that crash says nothing of the
# code under test. Any other failure, a leak it reports among them, stands.
set -uo pipefail

output=$(mktemp)
trap 'rm -f "$output"' EXIT

"$@" 2>&1 | tee "$output"
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ] && grep -q 'LeakSanitizer has encountered a fatal error' "$output"; then
  echo "The leak checker failed in its own tracer (exit code $status): running the test once more."
  "$@"
  status=$?
fi
exit "$status"
