#!/usr/bin/env bash
# Checks the test launcher (its path is the argument): it returns its command's exit code, and runs the
# command a second time only when the command failed with the leak checker's own fatal error.
set -euo pipefail
launcher=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export FATAL='==1==LeakSanitizer has encountered a fatal error.'

failed=0
# exit code the launcher must return | runs of the command | what the command does (run number in $run)
while IFS='|' read -r want_status want_runs body; do
  echo 0 > "$work/runs"
  status=0
  "$launcher" bash -c 'run=$(($(cat "$0") + 1)); echo "$run" > "$0"; '"$body" "$work/runs" > "$work/output" 2>&1 ||
    status=$?
  runs=$(cat "$work/runs")
  if [ "$status" != "$want_status" ] || [ "$runs" != "$want_runs" ]; then
    echo "FAILED: '$body' returned $status after $runs run(s); expected $want_status after $want_runs. Output:"
    cat "$work/output"
    failed=1
  fi
done <<'CASES'
0|1|echo "[  PASSED  ] 1 test."
1|1|echo "[  PASSED  ] 1 test."; exit 1
134|1|echo "[  PASSED  ] 1 test."; kill -ABRT $$
23|1|echo "ERROR: LeakSanitizer: detected memory leaks"; exit 23
0|1|echo "$FATAL"
0|2|echo "$FATAL"; [ "$run" -eq 2 ]
1|2|echo "$FATAL"; exit 1
3|2|[ "$run" -eq 2 ] && exit 3; echo "$FATAL"; exit 1
CASES
exit "$failed"
