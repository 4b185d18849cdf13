#!/usr/bin/env bash
# Formulas far beyond any real one: the engine refuses them at once with a clear message, and
# evaluates one as long as the limit allows at once. $1 is the engine, $2 the case, $3 the history.
set -u
engine=$1
history=$3
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
repeat() { # repeat TEXT COUNT
  yes "$1" | head -n "$2" | tr -d '\n'
}
err=$(mktemp)
trap 'rm -f "$err"' EXIT
case $2 in
  long-plan)
    out=$("$engine" plan --formula "$(repeat '(' 100000)" <"$history" 2>"$err")
    status=$?
    [[ $status == 2 && -z $out ]] || fail "100000 brackets: exit $status with output '${out:0:80}'"
    [[ $(cat "$err") == "error: --formula is 100000 bytes long; formulas are limited to 4096 bytes" ]] ||
      fail "100000 brackets: message '$(cat "$err")'"
    out=$("$engine" plan --formula "$(repeat '(' 4096)" <"$history") || fail "4096 brackets: exit $?"
    [[ $out == *"|青鸾个位计划【"* ]] || fail "4096 brackets: no plan text"
    ;;
  long-eval)
    out=$("$engine" eval "$(repeat '1+' 40000)1" 2>"$err")
    status=$?
    [[ $status == 2 && -z $out ]] || fail "40000 terms: exit $status with output '${out:0:80}'"
    [[ $(cat "$err") == "error: EXPR is 80001 bytes long; formulas are limited to 4096 bytes" ]] ||
      fail "40000 terms: message '$(cat "$err")'"
    out=$("$engine" eval "$(repeat '1+' 2047)1") || fail "2047 terms: exit $?"
    [[ $out == 2048 ]] || fail "2047 terms gave '$out'"
    ;;
  *)
    fail "unknown case $2"
    ;;
esac
[[ $failures == 0 ]]
