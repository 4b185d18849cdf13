# The 53 plan types of the kind table, and a failure counter, for the engine's plan-type scripts.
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
