#!/usr/bin/env bash
# Sets up what is missing, builds, and shows the engine at work on a small history.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target qingluan-engine
engine=build/release/cli/qingluan-engine

echo "\$ qingluan-engine eval '99999*99999*99999'"
"$engine" eval '99999*99999*99999'
echo "\$ qingluan-engine digits '25BE+D445/C1662' 12345 5 --keep-order"
"$engine" digits '25BE+D445/C1662' 12345 5 --keep-order
echo "\$ qingluan-engine issue-range cqssc 57 4"
"$engine" issue-range cqssc 57 4
echo "\$ qingluan-engine next-draw cqssc '2023-09-14 23:50:00'"
"$engine" next-draw cqssc '2023-09-14 23:50:00'
echo "\$ qingluan-engine random-formula 3"
"$engine" random-formula 3
