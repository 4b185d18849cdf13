#!/usr/bin/env bash
# $1 is qingluan-engine, $2 qingluan-server, $3 a draw history.
set -u
engine=$1
server=$2
history=$3
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The subcommands a program's --help lists, one a line.
subcommands() {
  "$1" --help | sed -n '/^Subcommands:/,/^$/p' | sed -n 's/^  \([a-z-]*\) .*/\1/p'
}

engine_subcommands=$(subcommands "$engine")
[[ $(wc -l <<<"$engine_subcommands") -ge 20 ]] || fail "engine --help lists only: $engine_subcommands"
[[ $(subcommands "$server" | tr '\n' ' ') == "serve set keygen " ]] || fail "server --help lists: $(subcommands "$server")"

# SUB --help: exit 0, the usage of SUB on standard output, nothing on standard error.
for program in "$engine" "$server"; do
  name=$(basename "$program")
  for sub in "" $(subcommands "$program"); do
    # shellcheck disable=SC2086
    out=$("$program" $sub --help 2>"$tmp/err")
    status=$?
    [[ $status == 0 && -n $out && ! -s $tmp/err ]] || fail "$name $sub --help: exit $status"
    [[ $out == *"Usage: $name${sub:+ $sub}"* ]] || fail "$name $sub --help has no usage line"
    # shellcheck disable=SC2086
    version=$("$program" $sub --version)
    [[ $? == 0 && $version =~ ^$name\ [0-9]+\.[0-9]+ ]] || fail "$name $sub --version gave '$version'"
  done
done
"$engine" plan --help | grep -q -- '--codes N=5' || fail "plan --help does not give --codes' default"
# A command of actions: each action has its own help, and the program's help lists each form.
for action in "store seed" "store dump" "favourite add" "favourite list" "favourite delete"; do
  # shellcheck disable=SC2086
  out=$("$engine" $action --help 2>"$tmp/err")
  [[ $? == 0 && $out == *"Usage: qingluan-engine $action"* && ! -s $tmp/err ]] || fail "$action --help: '$out'"
done
"$engine" favourite add --help | grep -q -- '--kind KIND REQUIRED' || fail "favourite add --help: --kind not required"
"$engine" --help | grep -q '^  favourite delete FILE \[RECORD\] \[--all\] \[--kind KIND\]$' ||
  fail "--help lacks the form of favourite delete"
"$server" serve --help | grep -q -- '--listen HOST:PORT=' || fail "serve --help does not give --listen's default"
# The ranges the parser checks are the ones --help states, from the same declaration.
"$engine" search --help | grep -q -- '--seconds S .*0 to 86400' || fail "search --help does not give --seconds' range"
"$engine" reduce --help | grep -q -- 'STARS .*1 to 5' || fail "reduce --help does not give STARS' range"
# A value out of range is refused before the command reads its standard input.
err=$("$engine" plan --codes 1001 </dev/null 2>&1 >/dev/null)
[[ $err == "error: --codes must be a whole number from 0 to 1000, not '1001' (qingluan-engine plan: run "* ]] ||
  fail "plan --codes 1001 without a history: '$err'"

# --x=v and --x v are the same call.
[[ $("$engine" scramble 青鸾 --offset=357 --salt=123) == $("$engine" scramble 青鸾 --offset 357 --salt 123) ]] ||
  fail "scramble: --x=v and --x v differ"
"$server" set 版本号 1.0 --data="$tmp/a" && [[ -e $tmp/a ]] || fail "server set --data=DIR"
"$server" --data "$tmp/b" set 版本号 1.0 && [[ -e $tmp/b ]] || fail "server --data DIR set"

# Wrong calls: PROGRAM|SUBCOMMAND|WHAT THE LINE NAMES|ARGUMENTS... Exit 2, nothing on standard
# output, one line "error: ... (PROGRAM SUBCOMMAND: run 'PROGRAM SUBCOMMAND --help')".
wrong_calls=(
  "engine||unknown subcommand 'bogus'|bogus"
  "engine||A subcommand is required|"
  "engine|plan|--bogus|plan --bogus"
  "engine|plan|--codes|plan --codes=1001"
  "engine|plan|--codes|plan --codes"
  "engine|search|--threshold|search --threshold abc --seconds 1"
  "engine|search|--seconds|search --seconds=-1"
  "engine|omission|--selection|omission"
  "engine|chart|--kind|chart --kind 七星"
  "engine|eval|EXPR|eval"
  "engine|eval|2|eval 1 2"
  "engine|digits|COUNT|digits A 12345 x"
  "engine|random-formula|N|random-formula -- -1"
  "engine|reduce|STARS|reduce 123 6"
  "engine|encipher|--stage-key|encipher a b"
  "engine|scramble|--salt|scramble a --salt 5"
  "engine|store|seed|store sow x"
  "engine|store|A subcommand is required|store"
  "engine|store seed|FILE|store seed"
  "engine|favourite|add, list or delete|favourite frob $tmp/f.ini"
  "engine|favourite add|--kind|favourite add $tmp/f.ini --formula A"
  "engine|favourite delete|RECORD|favourite delete $tmp/f.ini x"
  "engine|verify|--lottery|verify --lottery xx"
  "engine|plan|--type|plan --type 七星计划"
  "server||--bogus|--bogus 1"
  "server||--seed|--seed=x"
  "server||--offset|--offset 99"
  "server||--listen|--listen nope"
  "server||--public-url|--public-url ftp://x"
  "server|serve|--per-address|serve --per-address 0"
  "server|serve|--memory-budget|serve --memory-budget=lots"
  "server|set|VALUE|set 版本号"
  "server|set|--listen|set 版本号 1 --listen 1:1"
  "server|keygen|DIR|keygen"
  "server||unknown subcommand 'frob'|frob"
)
for call in "${wrong_calls[@]}"; do
  IFS='|' read -r which sub names arguments <<<"$call"
  program=$engine
  [[ $which == server ]] && program=$server
  name=$(basename "$program")
  # shellcheck disable=SC2086
  out=$("$program" $arguments <"$history" 2>"$tmp/err")
  status=$?
  err=$(cat "$tmp/err")
  command="$name${sub:+ $sub}"
  [[ $status == 2 && -z $out ]] || fail "$name $arguments: exit $status, output '$out'"
  [[ $(wc -l <"$tmp/err") == 1 ]] || fail "$name $arguments: not one error line: $err"
  [[ $err == "error: "*"$names"*" ($command: run '$command --help')" ]] ||
    fail "$name $arguments: '$err' is not the one shape naming $names and $command"
done

[[ $failures == 0 ]] && echo "all command-line calls passed"
exit $((failures > 0))
