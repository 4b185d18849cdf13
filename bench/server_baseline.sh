#!/usr/bin/env bash
# qingluan-server's HTTP front against the hand-written front it replaced, in one run: builds the
# server of that commit into a scratch folder, starts it and today's server on free loopback
# ports with data folders of their own, measures each figure of server-load on both in turn
# (ROUNDS times, the best of each kept, so that the load others put on the machine meanwhile
# falls on both alike) and prints every figure's ratio, today's over the old front's, beside each
# page's ratio to the trivial page /health on the same server.
#   bench/server_baseline.sh [build folder of today's tree, default build/release]
# Environment: ROUNDS (default 2), SECONDS_PER_FIGURE (default 3), BASELINE (the commit to compare
# with instead of the hand-written front's, e.g. the last merged one before a change to the front).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
rounds=${ROUNDS:-2}
seconds=${SECONDS_PER_FIGURE:-3}
# By default the last commit of the hand-written front (epoll, its own request reader).
baseline=${BASELINE:-faa7380}

scratch=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    git -C "$root" worktree remove --force "$scratch/tree" >/dev/null 2>&1 || true
    rm -rf "$scratch"
}
trap cleanup EXIT

git -C "$root" worktree add --quiet --detach "$scratch/tree" "$baseline"
cmake -S "$scratch/tree" -B "$scratch/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQL_BUILD_GUI=OFF \
    -DQL_BUILD_TESTS=OFF -DQL_BUILD_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON --no-warn-unused-cli >/dev/null
cmake --build "$scratch/build" --target qingluan-server >/dev/null
cmake --build "$build" --target qingluan-server server-load >/dev/null

# Starts a server on a free port and sets `base` to its address (not in a subshell, so that the
# cleanup knows its process).
start() {
    local binary=$1 name=$2
    "$binary" --listen 127.0.0.1:0 --data "$scratch/data-$name" >"$scratch/$name.out" 2>/dev/null &
    pids+=($!)
    for _ in $(seq 100); do
        grep -q '^listening on ' "$scratch/$name.out" 2>/dev/null && break
        sleep 0.1
    done
    base=$(sed -n 's/^listening on //p' "$scratch/$name.out" | head -n 1)
}
start "$scratch/build/server/qingluan-server" old
old=$base
start "$build/server/qingluan-server" new
new=$base

# Each figure of both servers in turn, ROUNDS times: "page|mode|req/s|ratio to /health" per line.
pages=("/health" "data page j=100" "data page j=1" "query token" "query (token" "time service A")
for mode in kept-alive fresh; do
    for page in "${pages[@]}"; do
        for round in $(seq "$rounds"); do
            for name in old new; do
                url=$old
                [[ $name == new ]] && url=$new
                "$build/bench/server-load" "$url" --only "$page" --mode "$mode" --seconds "$seconds" |
                    grep -F "$page" | grep ' req/s ' | awk -v m="$mode" '{
                        split($0, part, / +req\/s/); head = part[1]; rate = head; sub(/.* /, "", rate);
                        sub(/ +[0-9.]+$/, "", head); sub(/ +[^ ]+$/, "", head);
                        print head "@" m "|" rate "|" $NF }' >>"$scratch/$name.txt" || true
            done
        done
    done
done
best() {
    awk -F'|' '{ if (!($1 in rate) || $2 + 0 > rate[$1] + 0) { rate[$1] = $2; floor[$1] = $3 } }
        END { for (k in rate) print k "|" rate[k] "|" floor[k] }' "$scratch/$1.txt" | sort
}
echo "qingluan-server, today's front against the front of $baseline: $(nproc) cores, 20 clients,"
echo "each figure of both in turn, best of $rounds rounds of $seconds s"
printf '%-22s %-11s %11s %11s %9s %16s %16s\n' page mode "old req/s" "new req/s" "new/old" "old to /health" "new to /health"
join -t '|' <(best old) <(best new) | while IFS='|' read -r key oldRate oldHealth newRate newHealth; do
    awk -v p="${key%@*}" -v m="${key#*@}" -v o="$oldRate" -v n="$newRate" -v oh="$oldHealth" -v nh="$newHealth" \
        'BEGIN { printf "%-22s %-11s %11.0f %11.0f %8.2fx %16.2f %16.2f\n", p, m, o, n, n / o, oh, nh }'
done
# The program's mix with and without slow clients holding connections (part 2 of server-load).
for name in old new; do
    url=$old
    [[ $name == new ]] && url=$new
    "$build/bench/server-load" "$url" --seconds "$seconds" | grep 'normal clients' | sed "s/^/$name front: /"
done
