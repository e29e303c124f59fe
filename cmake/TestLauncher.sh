#!/usr/bin/env bash
# Runs one test command (CTest starts every test program through it) and gives its verdict as its exit code:
#   TestLauncher.sh [--googletest] COMMAND [ARGUMENT...]
# The command's exit code is the verdict. With --googletest the command is a GoogleTest program, and a pass
# also needs GoogleTest's closing summary of at least one test that ran ("[==========] N tests from M test
# suites ran."): a program that exits with 0 before it (an exit(0) in a test body or a fixture) or whose
# filter matched no test has checked nothing, and fails. Listing the tests (--gtest_list_tests, as CTest's
# test discovery does) prints no summary, and its exit code alone counts.
#
# Every command runs once, and its failure stands, a crash of the leak checker's own tracer at exit among
# them: with the options of the tests' environment (intercept_tls_get_addr=0 above all) GCC 12's leak
# checker no longer crashes there, and a crash that came back is to be seen, not run again until it passes.
#
# CTest marks a test skipped when its output matches GoogleTest's skip line, whatever the exit code and
# even past a sanitizer's report. So the launcher writes that line as "[  skipped ]" and prints a line of
# its own, which CTest looks for instead, only when the test passed: a skipped test whose program then
# failed (a failed suite tear-down, a leak found at exit) fails.
set -uo pipefail

googletest=no
if [ "${1:-}" = --googletest ]; then
  googletest=yes
  shift
  for argument in "$@"; do
    [ "$argument" = --gtest_list_tests ] && googletest=no
  done
fi

output=$(mktemp)
trap 'rm -f "$output"' EXIT

"$@" 2>&1 | sed -u -e 's/\[  SKIPPED \]/[  skipped ]/g' -e "w $output"
status=${PIPESTATUS[0]}
# One pass over the output: did GoogleTest's summary count a test that ran (colour codes, when GTEST_COLOR
# asks for them, stand between its bracket and its count), and did it skip one.
read -r ran skipped < <(awk '{ gsub(/\033\[[0-9;]*m/, "") }
  /\[==========\] [1-9][0-9]* tests? from [0-9]+ test suites? ran\./ { ran = 1 }
  /\[  skipped \]/ { skipped = 1 }
  END { print ran + 0, skipped + 0 }' "$output")
if [ "$status" -eq 0 ] && [ "$googletest" = yes ] && [ "$ran" -eq 0 ]; then
  echo "The test program exited with 0 without GoogleTest's summary of a test it ran:" \
    "it ended before its tests did, or ran none."
  status=1
fi
if [ "$status" -eq 0 ] && [ "$skipped" -eq 1 ]; then
  echo "Test skipped, exit code 0."
fi
exit "$status"
