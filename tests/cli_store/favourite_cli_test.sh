#!/usr/bin/env bash
# qingluan-engine favourite add|list|delete on a fresh record file, as a user would call it; the
# file stays readable by `store dump` after every step.
set -euo pipefail
engine=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
file=$dir/planbook.ini
failures=0
check() { # check NAME EXPECTED ACTUAL
  if [[ "$2" == "$3" ]]; then echo "ok   $1"; else echo "FAIL $1: expected [$2], got [$3]"; failures=$((failures + 1)); fi
}
dumpable() { "$engine" store dump "$file" >/dev/null && echo yes || echo no; }

"$engine" store seed "$file"
check "first add" $'公式已收藏完成。\n17' "$("$engine" favourite add "$file" --kind 二星计划 --formula A+B --periods 3 --codes 6 --type 后二计划)"
check "dump after add" yes "$(dumpable)"
set +e
out=$("$engine" favourite add "$file" --kind 二星计划 --formula A+B); code=$?
set -e
check "a duplicate is refused" "1 当前公式已收藏过。" "$code $out"
check "another kind takes the same formula" $'公式已收藏完成。\n18' "$("$engine" favourite add "$file" --kind 三星计划 --formula A+B)"
"$engine" favourite add "$file" --kind 二星计划 --formula C-D >/dev/null
check "list all, newest first" \
  '{"favourites": [{"record": 19, "kind": "二星计划", "formula": "C-D", "periods": "4", "codes": "5", "type": ""}, {"record": 18, "kind": "三星计划", "formula": "A+B", "periods": "4", "codes": "5", "type": ""}, {"record": 17, "kind": "二星计划", "formula": "A+B", "periods": "3", "codes": "6", "type": "后二计划"}]}' \
  "$("$engine" favourite list "$file")"
check "list one kind" "19 17" "$("$engine" favourite list "$file" --kind 二星计划 | grep -o '"record": [0-9]*' | cut -d' ' -f2 | xargs)"
check "delete one" 1 "$("$engine" favourite delete "$file" 18)"
check "dump after delete" yes "$(dumpable)"
set +e
out=$("$engine" favourite delete "$file" 1); code=$?
set -e
check "a plan-kind record is no favourite" "1 0" "$code $out"
check "delete all of a kind" 2 "$("$engine" favourite delete "$file" --all --kind 二星计划)"
check "nothing left" '{"favourites": []}' "$("$engine" favourite list "$file")"
check "the next number is never reused" $'公式已收藏完成。\n20' "$("$engine" favourite add "$file" --kind 定位计划 --formula E)"
check "dump at the end" yes "$(dumpable)"
set +e
"$engine" favourite add "$dir/missing.ini" --kind 定位计划 --formula E 2>/dev/null; code=$?
set -e
check "a missing file is a wrong call" 2 "$code"
exit $((failures > 0))
