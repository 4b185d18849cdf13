#!/usr/bin/env bash
# --holdout: the ninth column of every row the search lists is the accuracy column of verify from
# start item H + 3 on the history without the window's rows, for every plan type over a fixed sample
# of formulas; verify --holdout gives the search's nine columns; the compiled and the literal path
# list the same bytes; --stats and chance say what chance alone gives; wrong calls exit 2.
set -u
engine=$1
history=$2
source "$(dirname "$0")/plan_types.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
formulas=$work/formulas.txt
cat >"$formulas" <<'FORMULAS'
ABCDE
25BE+D445/C1662
612-33C
6BA*A456+E5E6E-D3A1D*746
A78*C977D9-D84C8B5B53/70
91E1*396A56DB4*9B0D0*6D4555668+3894B30987*50A7
C0*13438
29E5+998588*7C75B2/23242
D0/75E8C75/58545DB5-63D5594729/C0EA
A+
FORMULAS

# The history without its newest $1 grid rows (record 0, the panel, stays).
without_newest() {
  awk -v drop="$1" 'BEGIN { RS = "#"; ORS = "" } NR == 1 || NR > drop + 1 { printf "%s%s", (n++ ? "#" : ""), $0 }' \
    "$history"
}

# check_type TYPE START HOLDOUT PERIODS CODES
checked=0
empty=0
check_type() {
  local type=$1 start=$2 holdout=$3 periods=$4 codes=$5
  local -a shared=(--type "$type" --start-item "$start" --periods "$periods" --codes "$codes")
  local rows literal
  rows=$("$engine" search --formulas "$formulas" --threshold 0 --holdout "$holdout" "${shared[@]}" <"$history") ||
    { fail "$type: search exit $?"; return; }
  literal=$("$engine" search --formulas "$formulas" --threshold 0 --holdout "$holdout" --literal "${shared[@]}" \
    <"$history") || fail "$type --literal: exit $?"
  [[ $rows == "$literal" ]] || fail "$type: the compiled and the literal path differ with --holdout"
  [[ -n $rows ]] || { fail "$type: no rows"; return; }
  without_newest $((start - 3)) >"$work/before.txt"
  while IFS= read -r row; do
    local formula=${row%%$'\t'*}
    local tabs=${row//[^$'\t']/}
    [[ ${#tabs} == 8 ]] || fail "$type $formula: not nine columns: '$row'"
    local ninth=${row##*$'\t'}
    local before expected=""
    before=$("$engine" verify "--formula=$formula" --type "$type" --start-item $((holdout + 3)) --periods "$periods" \
      --codes "$codes" <"$work/before.txt") || fail "$type $formula: verify on the earlier draws: exit $?"
    if [[ -n $before ]]; then
      expected=${before#*$'\t'}
      expected=${expected%%$'\t'*}
    else
      empty=$((empty + 1))
    fi
    [[ $ninth == "$expected" ]] || fail "$type $formula: ninth column '$ninth', verify on the earlier draws '$expected'"
    if [[ $formula == ABCDE || $formula == A+ ]]; then
      local own
      own=$("$engine" verify "--formula=$formula" --holdout "$holdout" "${shared[@]}" <"$history")
      [[ $own == "$row" ]] || fail "$type $formula: search '$row' verify --holdout '$own'"
    fi
    checked=$((checked + 1))
  done <<<"$rows"
}
for type in "${types[@]}"; do
  check_type "$type" 23 20 3 4
done
# Other windows: the hold-out runs to the last row that leaves one below it; periods that stay open.
check_type 后三计划 43 56 4 6
check_type 龙虎千百 93 8 5 5
check_type 个位杀胆 93 4 5 9
[[ $empty -gt 0 ]] || fail "no row had an empty ninth column (4 draws of 5-draw periods that rarely hit should)"

# Without --holdout the rows are the eight columns as before.
plain=$("$engine" search --formulas "$formulas" --threshold 0 <"$history")
with=$("$engine" search --formulas "$formulas" --threshold 0 --holdout 20 <"$history")
[[ $(cut -f1-8 <<<"$with") == "$plain" && $(head -1 <<<"$plain" | awk -F'\t' '{ print NF }') == 8 ]] ||
  fail "--holdout changed the first eight columns"

# --stats: the chance rate, and with --holdout the rows listed and their means.
stats=$("$engine" search --formulas "$formulas" --threshold 0 --stats <"$history" 2>&1 >/dev/null)
[[ $stats =~ ^searched\ 10\ formulas\ in\ [0-9]+\.[0-9]+\ s\ \([0-9]+\ formulas/s\)\;\ chance\ rate\ 93\.75$ ]] ||
  fail "stats line: '$stats'"
stats=$("$engine" search --formulas "$formulas" --threshold 0 --holdout 20 --stats --type 后三计划 --periods 2 \
  <"$history" 2>&1 >/dev/null)
listed=$("$engine" search --formulas "$formulas" --threshold 0 --holdout 20 --type 后三计划 --periods 2 <"$history")
pattern='; chance rate 23.4375; listed ([0-9]+) rows: in-window mean ([0-9.]+), hold-out mean ([0-9.]+) over 20 draws \(([0-9]+) rows\)$'
if [[ $stats =~ ^searched\ 10\ formulas.*$pattern ]]; then
  # The means are rounded to two decimals: within half a hundredth of the rows' own.
  awk -F'\t' -v rows="${BASH_REMATCH[1]}" -v inWindow="${BASH_REMATCH[2]}" -v holdout="${BASH_REMATCH[3]}" \
    -v holdoutRows="${BASH_REMATCH[4]}" '
    { a += $2; if ($9 != "") { h += $9; n++ } }
    function off(x, y) { return x - y > 0.0050001 || y - x > 0.0050001 }
    END { exit !(NR == rows && n == holdoutRows && !off(inWindow, a / NR) && !off(holdout, h / n)) }' <<<"$listed" ||
    fail "stats line with --holdout: '$stats' does not sum up the rows listed"
else
  fail "stats line with --holdout: '$stats'"
fi

# chance: what chance alone gives, written like the accuracy column.
while read -r want args; do
  # shellcheck disable=SC2086
  got=$("$engine" chance $args) || fail "chance $args: exit $?"
  [[ $got == "$want" ]] || fail "chance $args: '$got', expected '$want'"
done <<'CASES'
93.75 --type 个位计划
50 --type 个位计划 --periods 1
12.5 --type 后三计划 --periods 1
49 --type 后二计划 --periods 1 --codes 7
45 --type 龙虎万千 --periods 1
69.75 --type 龙虎百个 --periods 2 --codes 1
75 --type 后二毒胆 --periods=1
70 --type 个位杀胆 --periods 1 --codes 3
87.5 --type 万位大小 --periods 3
50 --type 十位单双 --periods 1 --codes 9
CASES

# Wrong calls: one error line, nothing on standard output, exit 2.
wrong() {
  local what=$1
  shift
  local out
  out=$("$@" 2>"$work/err")
  local code=$?
  [[ $code == 2 && -z $out && $(wc -l <"$work/err") == 1 && $(cat "$work/err") == error:* ]] ||
    fail "$what: exit $code, out '$out', err '$(cat "$work/err")'"
}
wrong "--holdout 0" "$engine" search --formulas "$formulas" --holdout 0 <"$history"
wrong "--holdout -1" "$engine" verify --holdout=-1 <"$history"
wrong "--holdout x" "$engine" verify --holdout x <"$history"
wrong "a history too short for --holdout 80" "$engine" search --formulas "$formulas" --holdout 80 <"$history"
wrong "a history too short for --holdout 9 at start item 93" "$engine" verify --start-item 93 --holdout 9 <"$history"
wrong "a type without a chance rate" "$engine" chance --type 七星计划
wrong "chance without a type" "$engine" chance
wrong "chance --periods 0" "$engine" chance --type 个位计划 --periods 0
"$engine" --help | grep -q '^  chance --type T' || fail "--help does not describe chance"
"$engine" --help | grep -q -- '--holdout H' || fail "--help does not describe --holdout"

echo "$checked rows checked ($empty with an empty ninth column), $failures failures"
[[ $failures == 0 ]]
