#!/usr/bin/env bash
# Every plan type of the kind table runs as text and as JSON over a 100-draw history.
set -u
engine=$1
history=$2
source "$(dirname "$0")/plan_types.sh"
for type in "${types[@]}"; do
  for window in 23 93 101; do
    text=$("$engine" plan --type "$type" --start-item "$window" --stats <"$history") || fail "$type $window: exit $?"
    case $text in
      *"计划期数：$((window - 3)) 次数："*"重庆时时彩第[20240315-099]开奖号码【03858】"*) ;;
      *) fail "$type $window: unexpected text: ${text:0:200}" ;;
    esac
    [[ $text == *"|青鸾${type}【"* ]] || fail "$type $window: no plan line"
    json=$("$engine" plan --json --type "$type" --start-item "$window" <"$history") || fail "$type $window json: exit $?"
    [[ $json == '{"type":'*"\"$type\","*'"window":'*"$((window - 3)),"*'"marks":'*'"text":'*'}' ]] ||
      fail "$type $window: bad JSON: ${json:0:200}"
  done
done
# A window the history cannot hold and a plan length below 1 are wrong calls.
"$engine" plan --start-item 102 <"$history" >/dev/null 2>&1
[[ $? == 2 ]] || fail "start item 102 should exit 2"
"$engine" plan --periods 0 <"$history" >/dev/null 2>&1
[[ $? == 2 ]] || fail "--periods 0 should exit 2"
echo "${#types[@]} plan types checked, $failures failures"
[[ $failures == 0 ]]
