#!/usr/bin/env bash
# qingluan-engine reduce called as a user would: a reduction too large to write is refused at
# once, and a run that fails on the way ends with one error line instead of aborting. $1 is the
# engine.
engine="$1"
failures=0
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# expect SECONDS STATUS ERROR-PATTERN ARGS...: the call ends within SECONDS with STATUS, nothing
# on standard output, and exactly one standard-error line matching ERROR-PATTERN.
expect() {
    local seconds=$1 status=$2 pattern=$3
    shift 3
    timeout "$seconds" "$engine" "$@" >"$out" 2>"$err"
    local got=$?
    local shown="$1 with ${#2} digits, $3"
    [ $got -eq "$status" ] || fail "$shown exited $got, expected $status: $(head -c 300 "$err")"
    [ -s "$out" ] && fail "$shown wrote to standard output: $(head -c 100 "$out")"
    [ "$(wc -l <"$err")" -eq 1 ] || fail "$shown wrote $(wc -l <"$err") error lines"
    grep -qE "$pattern" "$err" || fail "$shown wrote '$(head -c 300 "$err")'"
}

digits() { # digits N: the ten digits N times over
    local text=""
    for ((i = 0; i < $1; ++i)); do text+=0123456789; done
    printf '%s' "$text"
}

# 100 digits at five positions are 10^10 bets (60 GB of text); 50 digits 3.1 * 10^8.
expect 5 2 '^error: the reduction would give 10000000000 bets, more than the limit of 10000000' \
    reduce "$(digits 10)" 5
expect 5 2 '^error: the reduction would give 312500000 bets, more than the limit of 10000000' \
    reduce "$(digits 5)" 5
expect 5 2 '^error: the reduction would give more than [0-9]+ bets' reduce "$(digits 2000)" 5

# Under the cap the bets come out; filters that drop every bet end at once however many are made.
[ "$(timeout 5 "$engine" reduce "$(digits 10)" 5 --no-odd --no-even)" = "0" ] ||
    fail "a reduction that keeps nothing of 10^10 bets"
[ "$("$engine" reduce "$(digits 2)12345" 5 | head -n 1)" = "9765625" ] ||
    fail "25 digits at five positions"

# A failure on the way (here memory refused to the process) is caught: exit 1, one error line.
# The limit is the smallest that lets the engine start; the 60 MB of bets need well over it.
# Sanitizer builds reserve more address space than any such limit, so they skip this.
limit=
for kilobytes in 60000 80000 100000 120000; do
    if (ulimit -v $kilobytes && "$engine" reduce 1 1) >/dev/null 2>&1; then
        limit=$kilobytes
        break
    fi
done
if [ -n "$limit" ]; then
    (
        ulimit -v $limit
        failures=0
        expect 60 1 '^error: not enough memory' reduce "$(digits 2)12345" 5
        exit $failures
    ) || failures=$((failures + $?))
else
    echo "skipped the memory limit check: the engine does not start in 120 MB of address space"
fi

[ $failures -eq 0 ] && echo "all reduce engine calls passed"
[ $failures -eq 0 ]
