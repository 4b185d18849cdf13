#!/usr/bin/env bash
# Start time and resident memory of the window program before the platform window opens, for a
# program and a baseline build of it, measured alternately in the same run under an Xvfb of its
# own and against the qingluan-server the programs are built for. Prints medians and the ratios
# program / baseline.
#
#   bench/startup_footprint.sh PROGRAM BASELINE [RUNS]
#
# PROGRAM and BASELINE are qingluan executables, e.g. build/release/app/qingluan and the same
# target built from an older revision:
#   git worktree add /tmp/ql-base REV && cmake --preset release -S /tmp/ql-base &&
#   cmake --build /tmp/ql-base/build/release --target qingluan
# Start time: from launch until the start window is mapped. Memory: VmRSS five seconds after
# that (start-up, the settings query, the history and the adverts are done by then), and the peak.
set -euo pipefail
cd "$(dirname "$0")/.."

program=$(realpath "${1:?usage: $0 PROGRAM BASELINE [RUNS]}")
baseline=$(realpath "${2:?usage: $0 PROGRAM BASELINE [RUNS]}")
runs=${3:-7}
command -v Xvfb >/dev/null || { echo "Xvfb is missing (tools/setup-deps.sh installs it)"; exit 1; }
command -v xwininfo >/dev/null || { echo "xwininfo is missing (apt-get install x11-utils)"; exit 1; }

work=$(mktemp -d)
cleanup() {
  [[ -n "${program_pid:-}" ]] && kill "$program_pid" 2>/dev/null || true
  [[ -n "${server_pid:-}" ]] && kill "$server_pid" 2>/dev/null || true
  [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# An X server on a display it picks itself.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 1 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
for _ in $(seq 1 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
xwininfo -root >/dev/null || { echo "Xvfb did not start"; exit 1; }

# The server the programs are built for, unless one answers there already.
setting() { sed -n "s/^$1:[A-Z]*=//p" build/release/CMakeCache.txt; }
host=$(setting QL_SERVER_HOST)
port=$(setting QL_SERVER_PORT)
if ! curl -s --max-time 2 "http://$host:$port/ql/1.asp?c=cqssc&j=1" | grep -q '\$'; then
  build/release/server/qingluan-server serve --listen "$host:$port" --data "$work/server" >"$work/server.log" 2>&1 &
  server_pid=$!
  for _ in $(seq 1 50); do grep -q 'listening on' "$work/server.log" && break; sleep 0.1; done
fi

# Each program runs from a folder of its own (its settings file is created beside it).
for name in program baseline; do
  mkdir -p "$work/$name"
  cp "${!name}" "$work/$name/qingluan"
done

now_ms() { date +%s%3N; }
status_kb() { sed -n "s/^$2:[[:space:]]*\([0-9]*\) kB/\1/p" "/proc/$1/status"; }

measure() { # name -> "start_ms rss_kb peak_kb"
  local before after
  before=$(now_ms)
  "$work/$1/qingluan" >"$work/$1.log" 2>&1 &
  program_pid=$!
  until xwininfo -root -tree 2>/dev/null | grep -q ' V[0-9.]*"'; do
    kill -0 "$program_pid" 2>/dev/null || { echo "$1 ended early:" >&2; tail -n 20 "$work/$1.log" >&2; exit 1; }
    sleep 0.005
  done
  after=$(now_ms)
  sleep 5
  echo "$((after - before)) $(status_kb "$program_pid" VmRSS) $(status_kb "$program_pid" VmHWM)"
  kill "$program_pid"
  wait "$program_pid" 2>/dev/null || true
  program_pid=
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/program.txt"
: >"$work/baseline.txt"
for i in $(seq 1 "$runs"); do
  measure baseline >>"$work/baseline.txt"
  measure program >>"$work/program.txt"
done

printf '%-10s %14s %14s %14s\n' "" "start (ms)" "RSS (KiB)" "peak (KiB)"
declare -A value
for name in baseline program; do
  for column in 1 2 3; do
    value[$name$column]=$(cut -d' ' -f"$column" "$work/$name.txt" | median)
  done
  printf '%-10s %14s %14s %14s\n' "$name" "${value[${name}1]}" "${value[${name}2]}" "${value[${name}3]}"
done
awk -v a="${value[program1]}" -v b="${value[baseline1]}" -v c="${value[program2]}" -v d="${value[baseline2]}" \
    -v e="${value[program3]}" -v f="${value[baseline3]}" -v n="$runs" \
    'BEGIN { printf "ratio      %14.3f %14.3f %14.3f   (program / baseline, medians of %d runs)\n", a / b, c / d, e / f, n }'
