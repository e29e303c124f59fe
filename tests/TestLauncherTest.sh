#!/usr/bin/env bash
# Checks the test launcher (its path is the argument): it returns its command's exit code, runs the
# command a second time only when the command failed with the leak checker's own fatal error, and says
# that a test was skipped only when GoogleTest skipped it and the program exited with 0. CTest takes any
# output holding GoogleTest's own skip line for a skip, so that line must never get through.
set -euo pipefail
launcher=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FATAL='==1==LeakSanitizer has encountered a fatal error.'
export SKIP='[  SKIPPED ] 1 test, listed below:'

failed=0
# exit code the launcher must return | runs of the command | skipped | what the command does (run number
# in $run)
while IFS='|' read -r want_status want_runs want_skip body; do
  echo 0 > "$work/runs"
  status=0
  "$launcher" bash -c 'run=$(($(cat "$0") + 1)); echo "$run" > "$0"; '"$body" "$work/runs" > "$work/output" 2>&1 ||
    status=$?
  runs=$(cat "$work/runs")
  skip=no
  grep -q 'Test skipped, exit code 0[.]' "$work/output" && skip=yes
  if [ "$status" != "$want_status" ] || [ "$runs" != "$want_runs" ] || [ "$skip" != "$want_skip" ] ||
    grep -q '\[  SKIPPED \]' "$work/output"; then
    echo "FAILED: '$body' returned $status after $runs run(s), skipped: $skip; expected $want_status after" \
      "$want_runs, skipped: $want_skip. Output:"
    cat "$work/output"
    failed=1
  fi
done <<'CASES'
0|1|no|echo "[  PASSED  ] 1 test."
1|1|no|echo "[  PASSED  ] 1 test."; exit 1
134|1|no|echo "[  PASSED  ] 1 test."; kill -ABRT $$
23|1|no|echo "ERROR: LeakSanitizer: detected memory leaks"; exit 23
0|1|no|echo "$FATAL"
0|2|no|echo "$FATAL"; [ "$run" -eq 2 ]
1|2|no|echo "$FATAL"; exit 1
3|2|no|[ "$run" -eq 2 ] && exit 3; echo "$FATAL"; exit 1
0|1|yes|echo "$SKIP"
1|1|no|echo "$SKIP"; exit 1
0|2|yes|[ "$run" -eq 2 ] && echo "$SKIP" && exit 0; echo "$FATAL"; exit 1
CASES
exit "$failed"
