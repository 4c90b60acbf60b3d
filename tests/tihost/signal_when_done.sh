#!/usr/bin/env bash
# signal_when_done.sh SIGNAL[,SIGNAL...] COMMAND...
# Runs COMMAND and, once it has printed "script done" (or what SIGNAL_AFTER
# says, on stdout or stderr), sends it the signals, 0.3 s apart; then passes
# its stdout and stderr on and ends with its exit status.
set -u
signals=$1
shift
after=${SIGNAL_AFTER:-script done}
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
"$@" >"$out" 2>"$err" &
pid=$!
for _ in $(seq 1 1200); do
  grep -q "$after" "$out" "$err" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
sleep 0.3
IFS=, read -ra list <<<"$signals"
for signal in "${list[@]}"; do
  kill -s "$signal" "$pid" 2>/dev/null
  sleep 0.3
done
wait "$pid"
status=$?
cat "$out"
cat "$err" >&2
exit "$status"
