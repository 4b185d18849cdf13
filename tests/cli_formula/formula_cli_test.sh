#!/bin/sh
# Runs qingluan-engine's formula subcommands on the worked examples; $1 is the engine.
engine="$1"
failures=0

check() {
    expected="$1"
    shift
    actual=$("$engine" "$@" 2>/dev/null)
    if [ "$actual" != "$expected" ]; then
        echo "FAIL: $* gave '$actual', expected '$expected'"
        failures=$((failures + 1))
    fi
}

check '9.999700003e+014' eval '99999*99999*99999'
check '-6' eval -- -2*3
check '3' eval '１＋２'
check '0.3333333333333' eval '1/3'
check '' eval '1/0'
check '25140' digits '25BE+D445/C1662' 12345 5 --keep-order
check '01245' digits '25BE+D445/C1662' 12345 5
check '02456' digits '41*686E1B-5D4EC*E2A9' 12345 5
check '1594603' digits --keep-order 'A*B*C*D*E*99999*99999*99999' 98765 7
check '0134569' digits 'A*B*C*D*E*99999*99999*99999' 98765 7
check '' digits ABCDE 12345 0

# An evaluator error goes to standard error; the exit code stays 0.
err=$("$engine" eval '1+' 2>&1 >/dev/null)
status=$?
if [ "$err" != 'error: #967,表达式错误' ] || [ $status -ne 0 ]; then
    echo "FAIL: eval 1+ wrote '$err' with exit $status"
    failures=$((failures + 1))
fi
out=$("$engine" eval '1/0' 2>&1)
if [ "$out" != '' ]; then
    echo "FAIL: eval 1/0 wrote '$out'"
    failures=$((failures + 1))
fi

# N formulas, one a line, each of the generator's characters only.
lines=$("$engine" random-formula 50 | grep -c -E '^[0-9A-E+*/-]{5,55}$')
if [ "$lines" != 50 ]; then
    echo "FAIL: random-formula 50 gave $lines well-formed lines"
    failures=$((failures + 1))
fi
[ "$("$engine" random-formula | wc -l)" = 1 ] || { echo "FAIL: random-formula default"; failures=$((failures + 1)); }

# Wrong calls exit 2 with nothing on standard output.
for call in "digits A 12345" "digits A 12345 x" "random-formula -- -1" "eval 1 2"; do
    # shellcheck disable=SC2086
    out=$("$engine" $call 2>/dev/null)
    status=$?
    if [ $status -ne 2 ] || [ -n "$out" ]; then
        echo "FAIL: $call exited $status with '$out'"
        failures=$((failures + 1))
    fi
done

[ $failures -eq 0 ] && echo "all formula engine calls passed"
exit $failures
