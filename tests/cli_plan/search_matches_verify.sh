#!/usr/bin/env bash
# Every row the search lists is the row verify gives for its formula, column for column.
set -u
engine=$1
history=$2
failures=0
checked=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# search_and_verify "SEARCH-ONLY OPTIONS" SHARED OPTIONS...
search_and_verify() {
  local -a searchOnly
  read -r -a searchOnly <<<"$1"
  shift
  local rows
  rows=$("$engine" search "${searchOnly[@]}" "$@" <"$history") || { fail "search $*: exit $?"; return; }
  [[ -n $rows ]] || { fail "search $*: no rows"; return; }
  while IFS= read -r row; do
    local formula=${row%%$'\t'*}
    local verified
    verified=$("$engine" verify "--formula=$formula" "$@" <"$history") || fail "verify $formula: exit $?"
    [[ $verified == "$row" ]] || fail "$* formula $formula: search '$row' verify '$verified'"
    checked=$((checked + 1))
  done <<<"$rows"
}
search_and_verify "--seconds 5 --threshold 100 --max-rows 100" --type 个位计划
for type in 后二计划 五星计划 后三杀胆 五星毒胆 后二毒胆 龙虎万千 个位大小 十位单双; do
  search_and_verify "--seconds 5 --threshold 0 --max-rows 15" --type "$type" --periods 3 --codes 4 --start-item 43
done
search_and_verify "--seconds 5 --threshold 0 --max-rows 15" --type 龙虎千个 --pair 龙虎百十 --periods 2
# Far more workers than cores: the search still ends at its deadline (a generous bound, against the
# merge of waiting rows that once took a minute to drain).
timeout 30 "$engine" search --seconds 1 --threads 1024 --threshold 101 --type 个位计划 <"$history" >/dev/null ||
  fail "search with 1024 workers: exit $? (124: it did not end)"
echo "$checked rows checked, $failures failures"
[[ $failures == 0 ]]
