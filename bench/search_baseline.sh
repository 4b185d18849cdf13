#!/usr/bin/env bash
# The search's speed against the search as it stood before formulas were compiled, in one run:
# builds that commit's search (one worker, the text evaluator) into a scratch folder, measures
# it, then runs today's search_bench at 最近90期 and prints the ratios with the core count.
#   bench/search_baseline.sh [build folder of today's tree, default build/release]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
# The last commit whose search evaluated every formula as text.
baseline=8ec7e27^

scratch=$(mktemp -d)
cleanup() {
    git -C "$root" worktree remove --force "$scratch/tree" >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT

git -C "$root" worktree add --quiet --detach "$scratch/tree" "$baseline"
cmake -S "$root/bench/search_baseline" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQL_BASELINE_TREE="$scratch/tree" >/dev/null
cmake --build "$scratch/build" --target text_evaluator_search >/dev/null

cmake --build "$build" --target search_bench >/dev/null
today=$("$build/bench/search_bench" --benchmark_filter='search/.*/90/' 2>/dev/null)
before=$("$scratch/build/text_evaluator_search")

echo "search at 最近90期 (期数 4, 码数 5, threshold 90), $(nproc) cores"
printf '%-14s %12s %12s %12s %12s %12s %11s %11s\n' kind "before 1w/s" "compiled1w/s" "compiled2w/s" \
    "block 1w/s" "block 2w/s" "b1 / before" "b2 / before"
while read -r kind rate; do
    row=$(grep -E "^$kind +90 " <<<"$today")
    read -r _ _ _ one two blockOne blockTwo _ <<<"$row"
    awk -v k="$kind" -v b="$rate" -v o="$one" -v t="$two" -v bo="$blockOne" -v bt="$blockTwo" \
        'BEGIN { printf "%-14s %12.0f %12.0f %12.0f %12.0f %12.0f %10.1fx %10.1fx\n", k, b, o, t, bo, bt, bo / b, bt / b }'
done <<<"$before"
