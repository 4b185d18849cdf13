#!/usr/bin/env bash
# The engine's search as users and scripts run it, rows written out: 个位计划 at 最近90期
# (期数 4, 码数 5) over the benchmarks' 200-draw history, at thresholds that list no rows, some
# and most of them. Prints formulas a second of wall time and of processor time (the machine is
# shared: the second shows what the search itself costs), with the machine and its load.
#   bench/search_engine.sh [build folder, default build/release] [seconds, default 5] [threads]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
seconds=${2:-5}
threads=${3:-$(nproc)}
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

echo "qingluan-engine search --type 个位计划 --start-item 93 --periods 4 --codes 5 --seconds $seconds --threads $threads"
echo "$(nproc) cores, $(lscpu | sed -n 's/^Model name: *//p'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %12s %10s %14s %16s\n' threshold formulas rows "formulas/s" "formulas/cpu-s"
TIMEFORMAT='%U %S' # user and system seconds of the timed command
for threshold in 101 99 95 90; do
  { time "$engine" search --type 个位计划 --start-item 93 --periods 4 --codes 5 --seconds "$seconds" \
    --threads "$threads" --threshold "$threshold" --stats <"$history" >"$scratch/rows" 2>"$scratch/stats"; } \
    2>"$scratch/time"
  read -r formulas elapsed < <(sed -n 's/^searched \([0-9]*\) formulas in \([0-9.]*\) s.*/\1 \2/p' "$scratch/stats")
  read -r user system <"$scratch/time"
  rows=$(wc -l <"$scratch/rows")
  awk -v t="$threshold" -v f="$formulas" -v e="$elapsed" -v r="$rows" -v u="$user" -v s="$system" \
    'BEGIN { printf "%-10s %12d %10d %14.0f %16.0f\n", t, f, r, f / e, f / (u + s) }'
done
