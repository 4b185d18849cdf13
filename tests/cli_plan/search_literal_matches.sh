#!/usr/bin/env bash
# The search over given formulas lists byte for byte the same rows on the compiled path as on the
# text evaluator's path, for every plan type; and the same rows whatever the number of workers.
# $3 is the number of random formulas (10000; fewer in a sanitizer build, where each costs more).
set -u
engine=$1
history=$2
count=${3:-10000}
source "$(dirname "$0")/plan_types.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
formulas=$work/formulas.txt
"$engine" random-formula "$count" >"$formulas" || fail "random-formula: exit $?"
# Formulas the generator never makes, on both sides of every rule the compiler follows.
cat >>"$formulas" <<'FORMULAS'
ABCDE
A/0
A\-167
-A%5
(A+B)*(C-D)/E
A==B
AB$CD
!A||B&&C
A>B
x+A
f(A,B)
A+
A B
"1"$A
ＡＢ
1e3*A
A1.5B+C.D
AB*CD*EA*BC*DE*AB*CD*EA*BC*DE
1/ABCDE/ABCDE/ABCDE
5--A
FORMULAS

lines=0
for type in "${types[@]}"; do
  fast=$("$engine" search --formulas "$formulas" --type "$type" --threshold 0 <"$history") || fail "$type: exit $?"
  literal=$("$engine" search --formulas "$formulas" --type "$type" --threshold 0 --literal <"$history") ||
    fail "$type --literal: exit $?"
  [[ -n $fast ]] || fail "$type: no rows"
  if [[ $fast != "$literal" ]]; then
    fail "$type: the compiled and the literal path differ"
    diff <(echo "$literal") <(echo "$fast") | head -5 >&2
  fi
  lines=$((lines + $(echo "$fast" | wc -l)))
done

# A longer window, other lengths and codes, and any number of workers: the same rows.
one=$("$engine" search --formulas "$formulas" --type 后三计划 --start-item 93 --periods 3 --codes 6 --threshold 0 \
  --threads 1 <"$history")
three=$("$engine" search --formulas "$formulas" --type 后三计划 --start-item 93 --periods 3 --codes 6 --threshold 0 \
  --threads 3 <"$history")
[[ -n $one && $one == "$three" ]] || fail "--threads 1 and --threads 3 differ"

# --stats: one line on standard error after the search, ending in the chance rate of 个位计划 at
# periods of 4 draws and 5 codes.
stats=$("$engine" search --formulas "$formulas" --threads 2 --stats <"$history" 2>&1 >/dev/null)
[[ $stats =~ ^searched\ $((count + 20))\ formulas\ in\ [0-9]+\.[0-9]+\ s\ \([0-9]+\ formulas/s\)\;\ chance\ rate\ 93\.75$ ]] ||
  fail "stats line: '$stats'"

# Wrong calls: no formula file, a formula beyond the length limit, no time bound without a file.
"$engine" search --formulas "$work/missing.txt" <"$history" >/dev/null 2>&1
[[ $? == 2 ]] || fail "a missing formula file should exit 2"
printf 'A+B\n%s\n' "$(head -c 5000 /dev/zero | tr '\0' '1')" >"$work/long.txt"
out=$("$engine" search --formulas "$work/long.txt" <"$history" 2>"$work/err")
[[ $? == 2 && -z $out && $(cat "$work/err") == *"line 2"*"4096 bytes"* ]] || fail "a formula beyond the limit: $(cat "$work/err")"
"$engine" search --threshold 0 <"$history" >/dev/null 2>&1
[[ $? == 2 ]] || fail "a search without --seconds or --formulas should exit 2"
"$engine" search --formulas "$formulas" --threads 0 <"$history" >/dev/null 2>&1
[[ $? == 2 ]] || fail "--threads 0 should exit 2"

echo "${#types[@]} plan types, $lines rows compared, $failures failures"
[[ $failures == 0 ]]
