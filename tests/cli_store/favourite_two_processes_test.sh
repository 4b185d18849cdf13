#!/usr/bin/env bash
# Two qingluan-engine loops change one record file at the same time, as two users' scripts would:
# one adds N favourites ($2, default 60), the other adds N/2 and deletes each at once. Every change
# reported done is in the file, no record number is handed out twice and `store dump` reads a
# sound file.
# (The library test of two processes makes 1,000 changes; here each change costs a process start.)
set -euo pipefail
engine=$1
adds=${2:-60}
pairs=$((adds / 2))
# On a memory file system when there is one: the test is about locking, not about disk speed.
base=/dev/shm
[[ -d $base && -w $base ]] || base=${TMPDIR:-/tmp}
dir=$(mktemp -d "$base/ql-two-XXXXXX")
trap 'rm -rf "$dir"' EXIT
file=$dir/planbook.ini
"$engine" store seed "$file"

adder() { # the record number of each add, one a line
  local i reply
  for ((i = 0; i < adds; i++)); do
    reply=$("$engine" favourite add "$file" --kind 定位计划 --formula "a$i")
    echo "${reply#*$'\n'}"
  done
}
churner() {
  local i reply
  for ((i = 0; i < pairs; i++)); do
    reply=$("$engine" favourite add "$file" --kind 二星计划 --formula "b$i")
    echo "${reply#*$'\n'}"
    [[ $("$engine" favourite delete "$file" "${reply#*$'\n'}") == 1 ]] || echo "delete $i not done" >&2
  done
}
adder >"$dir/adder.out" 2>"$dir/adder.err" &
first=$!
churner >"$dir/churner.out" 2>"$dir/churner.err" &
second=$!
status=0
wait $first || status=1
wait $second || status=1

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
((status == 0)) || fail "a loop failed"
[[ ! -s $dir/adder.err && ! -s $dir/churner.err ]] || fail "errors: $(head -c 600 "$dir"/*.err)"
[[ $(grep -c . "$dir/adder.out") == "$adds" ]] || fail "the adder reported $(grep -c . "$dir/adder.out") adds"
[[ $(grep -c . "$dir/churner.out") == "$pairs" ]] || fail "the churner reported $(grep -c . "$dir/churner.out") adds"
duplicates=$(sort "$dir/adder.out" "$dir/churner.out" | uniq -d | head -5 | xargs)
[[ -z $duplicates ]] || fail "record numbers handed out twice: $duplicates"

"$engine" store dump "$file" >"$dir/dump.json" || fail "store dump refused the file"
listed=$("$engine" favourite list "$file")
missing=0
for ((i = 0; i < adds; i++)); do
  [[ $listed == *"\"formula\": \"a$i\""* ]] || missing=$((missing + 1))
done
((missing == 0)) || fail "$missing favourites reported added are missing"
[[ $listed != *'"formula": "b'* ]] || fail "a favourite reported deleted is still there"
count=$(grep -o '"count": [0-9]*' "$dir/dump.json" | cut -d' ' -f2)
[[ $count == $((16 + adds)) ]] || fail "the file counts $count records, not the 16 of the seed and $adds favourites"
((failures == 0)) && echo "ok   $((adds + 2 * pairs)) changes from two engine loops"
exit $((failures > 0))
