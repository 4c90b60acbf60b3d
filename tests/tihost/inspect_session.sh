#!/usr/bin/env bash
# Drives ti-host --inspect with clients nobody here wrote: Node's own debugger
# (node inspect) and plain HTTP through bash's /dev/tcp.
#   inspect_session.sh session|exceptions|hostile|none NODE SCRIPT [EMULATOR...] TI-HOST [OPTION...]
# Starts ti-host, reads where it listens from its stderr, plays the mode's
# part, then checks what the client saw, ti-host's output and its exit status.
set -u
mode=$1 node=$2 script=$3
shift 3
host_command=("$@")

work=$(mktemp -d)
host_pid= client_pid= watchdog_pid=
# Emulated runs are slower by a factor; every wait below scales with it.
slow=${TI_TEST_TIMEOUT_FACTOR:-1}

# stop PID: ends the process if it still runs, with SIGTERM and, when that
# has not ended it within a bound (one that waits for a debugger may not
# take SIGTERM), with SIGKILL.
stop() {
  local pid=$1
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 0
  kill -TERM "$pid" 2>/dev/null
  for _ in $(seq 1 $((100 * slow))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null
}
# However this script ends (a failed check, a signal, a step that waits too
# long), ti-host and the client end with it.
finish() {
  [ -n "$watchdog_pid" ] && kill "$watchdog_pid" 2>/dev/null
  stop "$client_pid"
  stop "$host_pid"
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM HUP
# watch PID: past a bound within the test's own limit, or when this script
# is gone without its EXIT trap (SIGKILL), ends PID, so that a session that
# runs on does not outlive the test.
watch() {
  local pid=$1 parent=$$
  (
    for _ in $(seq 1 $((100 * 5 * slow))); do  # 100 s, times the factor
      kill -0 "$parent" 2>/dev/null || break
      kill -0 "$pid" 2>/dev/null || exit 0
      sleep 0.2
    done
    kill -0 "$parent" 2>/dev/null && echo "FAILED: ti-host was still running after $((100 * slow)) s; ended by PID" >&2
    stop "$pid"
  ) </dev/null >/dev/null 2>"$work/watchdog" &
  watchdog_pid=$!
}
fail() {
  echo "FAILED: $*"
  echo "--- ti-host stdout:"; cat "$work/out"
  echo "--- ti-host stderr:"; cat "$work/err"
  [ -f "$work/client" ] && { echo "--- client:"; cat "$work/client"; }
  [ -s "$work/watchdog" ] && cat "$work/watchdog"
  exit 1
}
# exit_status PID WHAT: the process's exit status once it has ended by
# itself; a failure when it has not within a bound (and then the EXIT trap
# ends it).
exit_status() {
  for _ in $(seq 1 $((600 * slow))); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.05
  done
  kill -0 "$1" 2>/dev/null && fail "$2 did not end"
  wait "$1"
}
host_status() { exit_status "$host_pid" ti-host; }
client_status() { exit_status "$client_pid" "the client"; }

if [ ! -x "$node" ] && ! command -v "$node" >/dev/null; then
  echo "FAILED: no node to run the debugger client (tools/setup installs nodejs)"
  exit 1
fi

case $mode in
  session|exceptions) flag=--inspect-brk=0 ;;
  hostile) flag=--inspect=0 ;;
  none) flag=--quiet ;;
esac
# The hostile run lasts until its client, once paused, shortens it.
length=$slow
[ "$mode" = hostile ] && length=$((slow * 20))
"${host_command[@]}" "$flag" "$script" "$length" >"$work/out" 2>"$work/err" &
host_pid=$!
watch "$host_pid"
if [ "$mode" = none ]; then
  # Without an --inspect option nothing listens: none of the process's
  # sockets is a listening TCP socket (state 0A).
  for _ in $(seq 1 $((600 * slow))); do
    grep -q "^script done$" "$work/out" && break
    sleep 0.05
  done
  grep -q "^script done$" "$work/out" || fail "the script did not run"
  listening=$(awk '$4 == "0A" { print $10 }' /proc/net/tcp /proc/net/tcp6 2>/dev/null)
  for fd in /proc/"$host_pid"/fd/*; do
    inode=$(readlink "$fd" | sed -n 's/^socket:\[\([0-9]*\)\]$/\1/p')
    [ -n "$inode" ] && grep -qx "$inode" <<<"$listening" && fail "ti-host listens without --inspect"
  done
  grep -q "Debugger" "$work/err" && fail "ti-host speaks of a debugger without --inspect"
  host_status; status=$?
  [ "$status" = 0 ] || fail "exit status $status, expected 0"
  echo "passed: $mode"
  exit 0
fi
address=
for _ in $(seq 1 $((600 * slow))); do
  address=$(sed -n 's#^Debugger listening on ws://\([^/]*\)/\(.*\)$#\1 \2#p' "$work/err")
  [ -n "$address" ] && break
  kill -0 "$host_pid" 2>/dev/null || fail "ti-host ended before it listened"
  sleep 0.05
done
[ -n "$address" ] || fail "ti-host never said where it listens"
hostport=${address% *}
id=${address#* }
port=${hostport##*:}
[[ $hostport == 127.0.0.1:* ]] || fail "not on loopback: $hostport"

# node inspect reads commands from a FIFO; each is sent once the line the
# previous one waits for has shown in the client's output.
client() {
  mkfifo "$work/in"
  "$node" inspect "$hostport" <"$work/in" >"$work/client" 2>&1 &
  client_pid=$!
  exec 7>"$work/in"
}
await_count() {  # await_count REGEX N: N lines of the client's output match
  for _ in $(seq 1 $((400 * slow))); do
    [ "$(grep -Ec "$1" "$work/client" 2>/dev/null)" -ge "$2" ] && return 0
    kill -0 "$client_pid" 2>/dev/null || fail "the client ended waiting for $2 of: $1"
    sleep 0.05
  done
  fail "the client never showed $2 of: $1"
}
await() {  # await REGEX: the client's output has a line matching it
  await_count "$1" 1
}
await_host() {  # await_host FILE REGEX: ti-host's stdout or stderr has a matching line
  for _ in $(seq 1 $((400 * slow))); do
    grep -Eq "$2" "$work/$1" 2>/dev/null && return 0
    sleep 0.05
  done
  fail "ti-host's $1 never showed: $2"
}
say() { printf '%s\n' "$1" >&7; }
name=$(basename "$script")

case $mode in
  session)
    # Stop on the app script's first line; a breakpoint in a callback Java
    # queued and one in a timer; locals and a module call from the paused
    # frame; a step; the console's lines reach the client.
    client
    await "Break on start in .*$name:1$"
    say "sb('$name', 4)"; await "^[>*] ?4 "
    say "sb('$name', 8)"; await "^[>*] ?8 "
    say "cont"; await "break in .*$name:4$"
    say "exec answer"; await "emitted.*beep"
    say "exec zoom"; await "(^|> )2.5$"
    say "exec typeof require"; await "(^|> )'function'$"
    say "exec module.selectZoomLevel(7.8)"; await "(^|> )8$"
    say "next"; await "break in .*$name:5$"
    say "exec got"; await "(^|> )'\\{\"emitted\":\"beep\",\"count\":1\\}'$"
    say "cont"; await "break in .*$name:8$"
    say "cont"; await_host out "^timer ran$"
    await_host err "^Waiting for the debugger to disconnect...$"
    say ".exit"
    client_status
    host_status; status=$?
    [ "$status" = 0 ] || fail "exit status $status, expected 0"
    grep -q "^callback {\"emitted\":\"beep\",\"count\":1}$" "$work/out" || fail "no callback line"
    grep -q "^timer ran$" "$work/out" || fail "no timer line"
    grep -q "^Debugger attached.$" "$work/err" || fail "no attach line"
    ;;
  exceptions)
    # Pause on a caught exception, then on the uncaught one; the run still
    # ends with status 1 and its report.
    client
    await "Break on start in .*$name:"
    say "breakOnException"
    say "cont"; await_count "exception in .*$name:2$" 1
    say "breakOnUncaught"
    say "cont"; await_count "exception in .*$name:2$" 2
    say "cont"; await_host err "^Waiting for the debugger to disconnect...$"
    say ".exit"
    client_status
    host_status; status=$?
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    grep -q "^caught: no camera$" "$work/out" || fail "the caught exception was not caught"
    grep -q "^ti-host: uncaught exception at .*$name:2:$" "$work/err" || fail "no uncaught report"
    ;;
  hostile)
    # A bad request, a wrong Host header (HTTP and the WebSocket handshake)
    # and a client that drops the connection mid-session neither crash nor
    # hang the run.
    request() {  # request TEXT: sends it, prints the first response line
      exec 8<>"/dev/tcp/127.0.0.1/$port" || fail "cannot connect"
      printf '%b' "$1" >&8
      timeout $((5 * slow)) head -n 1 <&8
      exec 8<&- 8>&-
    }
    line=$(request 'GET /json/list HTTP/1.1\r\nHost: localhost:'"$port"'\r\nConnection: close\r\n\r\n')
    [[ $line == "HTTP/1.1 200"* ]] || fail "/json/list with Host localhost: $line"
    line=$(request 'GET /json/version HTTP/1.1\r\nHost: 127.0.0.1:'"$port"'\r\nConnection: close\r\n\r\n')
    [[ $line == "HTTP/1.1 200"* ]] || fail "/json/version: $line"
    line=$(request 'GET /json/list HTTP/1.1\r\nHost: attacker.example:'"$port"'\r\n\r\n')
    [[ $line == "HTTP/1.1 400"* ]] || fail "a wrong Host header was answered: $line"
    # A name that merely starts with localhost is another host.
    # The Host header is read whole: what follows the colon is a port, digits.
    for host in "localhost.attacker.example:$port" localhost.attacker.example localhostx \
                "localhost:$port.attacker.example" "localhost:attacker.example" "localhost:" \
                "127.0.0.1:$port:$port" "[::1]attacker.example" "localhost:99999"; do
      line=$(request 'GET /json/list HTTP/1.1\r\nHost: '"$host"'\r\nConnection: close\r\n\r\n')
      [[ $line == "HTTP/1.1 400"* ]] || fail "the Host header $host was answered: $line"
    done
    line=$(request 'GET /'"$id"' HTTP/1.1\r\nHost: localhost.attacker.example\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n')
    [[ $line == "HTTP/1.1 400"* ]] || fail "a handshake with the Host header localhost.attacker.example was accepted: $line"
    line=$(request 'GET /'"$id"' HTTP/1.1\r\nHost: attacker.example\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n')
    [[ $line == "HTTP/1.1 400"* ]] || fail "a handshake with a wrong Host header was accepted: $line"
    request 'NOT HTTP AT ALL\r\n\r\n' >/dev/null
    request '\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03' >/dev/null
    client
    await "connecting to .* ok"
    await "debug> "
    # The client takes its commands once its session is set up, a moment
    # after its first prompt; a round trip shows it is.
    sleep "$slow"
    say "exec typeof setInterval"; await "(^|> )'function'$"
    say "pause"; await "break in "
    # A few more ticks once the client has gone.
    say "exec limit = ticks + 3"; await "(^|> )[0-9]+$"
    kill -9 "$client_pid"
    host_status; status=$?
    [ "$status" = 0 ] || fail "exit status $status, expected 0"
    grep -q "^script done$" "$work/out" || fail "the script did not end"
    grep -q "^timer ran$" "$work/out" || fail "the run did not go on after the client dropped"
    ;;
esac
echo "passed: $mode"
