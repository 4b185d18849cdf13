#!/usr/bin/env bash
# Every plan type of the kind table runs as text and as JSON over a 100-draw history.
set -u
engine=$1
history=$2
types=(
  个位计划 十位计划 百位计划 千位计划 万位计划 后二计划 百十位计划 千百位计划 前二计划
  后三计划 中三计划 前三计划 后四计划 前四计划 五星计划 五星毒胆 后四毒胆 后三毒胆 后二毒胆
  个位杀胆 十位杀胆 百位杀胆 千位杀胆 万位杀胆 后二杀胆 百十位杀胆 千百位杀胆 前二杀胆
  后三杀胆 中三杀胆 前三杀胆 后四杀胆 前四杀胆 五星杀胆
  龙虎万千 龙虎万百 龙虎万十 龙虎万个 龙虎千百 龙虎千十 龙虎千个 龙虎百十 龙虎百个
  个位单双 十位单双 百位单双 千位单双 万位单双 个位大小 十位大小 百位大小 千位大小 万位大小
)
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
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
