#!/usr/bin/env bash
# The engine's search as users and scripts run it, rows written out: 个位计划 at 最近90期
# (期数 4, 码数 5) over the benchmarks' 200-draw history, at thresholds that list no rows, some
# and most of them. Prints formulas a second of wall time and of processor time (the machine is
# shared: the second shows what the search itself costs), with the machine and its load.
#   bench/search_engine.sh [build folder, default build/release] [seconds, default 5] [threads]
#                          [baseline build folder] [rounds, default 3]
# With a baseline, each threshold runs the baseline's engine and this one by turns, `rounds`
# times each, and prints the medians and their ratio: both meet the same moments of the machine.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
seconds=${2:-5}
threads=${3:-$(nproc)}
baseline=${4:-}
rounds=${5:-3}
engine=$build/cli/qingluan-engine
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The draws of bench/generated_draws.h, newest first, as the data page sends them.
seed=2024
entries=()
for ((i = 0; i < 200; i++)); do
  result=
  for ((d = 0; d < 5; d++)); do
    seed=$(((seed * 1103515245 + 12345) & 0xFFFFFFFF))
    result+=$(((seed >> 16) % 10))
  done
  serial=$((200 - i))
  minutes=$(((serial - 1) * 10))
  entries+=("$(printf '20240315-%03d|%s|2024-03-15 %02d:%02d:00' "$serial" "$result" $((minutes / 60 % 24)) $((minutes % 60)))")
done
history=$scratch/history.txt
(IFS='#'; printf '$%s$' "${entries[*]}") >"$history"

# One search: prints "formulas rows formulas/s formulas/cpu-s".
TIMEFORMAT='%U %S' # user and system seconds of the timed command
search() {
  local program=$1 threshold=$2 formulas elapsed user system rows
  { time "$program" search --type 个位计划 --start-item 93 --periods 4 --codes 5 --seconds "$seconds" \
    --threads "$threads" --threshold "$threshold" --stats <"$history" >"$scratch/rows" 2>"$scratch/stats"; } \
    2>"$scratch/time"
  read -r formulas elapsed < <(sed -n 's/^searched \([0-9]*\) formulas in \([0-9.]*\) s.*/\1 \2/p' "$scratch/stats")
  read -r user system <"$scratch/time"
  rows=$(wc -l <"$scratch/rows")
  awk -v f="$formulas" -v e="$elapsed" -v r="$rows" -v u="$user" -v s="$system" \
    'BEGIN { printf "%d %d %.0f %.0f\n", f, r, f / e, f / (u + s) }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "qingluan-engine search --type 个位计划 --start-item 93 --periods 4 --codes 5 --seconds $seconds --threads $threads"
echo "$(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
if [[ -z $baseline ]]; then
  printf '%-10s %12s %10s %14s %16s\n' threshold formulas rows "formulas/s" "formulas/cpu-s"
  for threshold in 101 99 95 90; do
    read -r formulas rows wall cpu < <(search "$engine" "$threshold")
    printf '%-10s %12d %10d %14d %16d\n' "$threshold" "$formulas" "$rows" "$wall" "$cpu"
  done
  exit 0
fi
echo "baseline $baseline/cli/qingluan-engine, $rounds rounds by turns; medians"
printf '%-10s %14s %14s %8s %16s %16s %8s\n' threshold "base f/s" "this f/s" ratio "base f/cpu-s" "this f/cpu-s" ratio
for threshold in 101 99 95 90; do
  : >"$scratch/base" && : >"$scratch/this"
  for ((round = 0; round < rounds; round++)); do
    search "$baseline/cli/qingluan-engine" "$threshold" >>"$scratch/base"
    search "$engine" "$threshold" >>"$scratch/this"
  done
  baseWall=$(cut -d' ' -f3 "$scratch/base" | median)
  thisWall=$(cut -d' ' -f3 "$scratch/this" | median)
  baseCpu=$(cut -d' ' -f4 "$scratch/base" | median)
  thisCpu=$(cut -d' ' -f4 "$scratch/this" | median)
  awk -v t="$threshold" -v bw="$baseWall" -v tw="$thisWall" -v bc="$baseCpu" -v tc="$thisCpu" \
    'BEGIN { printf "%-10s %14d %14d %7.2fx %16d %16d %7.2fx\n", t, bw, tw, tw / bw, bc, tc, tc / bc }'
done
