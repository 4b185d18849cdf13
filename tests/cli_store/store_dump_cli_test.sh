#!/usr/bin/env bash
# qingluan-engine store dump called as a user would on damaged record files: it reports the
# damage in one error line within 5 s and leaves the file and its folder exactly as they were.
# $1 is the engine.
engine="$1"
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="$work/run"
mkdir "$folder"
file="$folder/planbook.ini"
seed="$work/seed.ini"
out="$work/out"
err="$work/err"
"$engine" store seed "$seed" || { echo "FAIL: store seed"; exit 1; }

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# put OFFSET OCTAL-BYTES: overwrites bytes of the file in place.
put() {
    printf "$2" | dd of="$file" bs=1 seek="$1" conv=notrunc status=none
}

# dump NAME STATUS PATTERN: store dump of the file ends within 5 s with STATUS; on failure with
# nothing on standard output and one error line matching PATTERN; the folder is as it was.
dump() {
    local name=$1 status=$2 pattern=$3
    local before
    before=$(ls -l --time-style=full-iso "$folder"; md5sum "$file")
    timeout 5 "$engine" store dump "$file" >"$out" 2>"$err"
    local got=$?
    [ $got -eq "$status" ] || fail "$name: store dump exited $got, expected $status: $(cat "$err")"
    if [ "$status" -ne 0 ]; then
        [ -s "$out" ] && fail "$name: store dump wrote to standard output"
        [ "$(wc -l <"$err")" -eq 1 ] || fail "$name: $(wc -l <"$err") error lines"
    fi
    grep -qE "$pattern" "$err" "$out" || fail "$name: wrote '$(head -c 300 "$err")'"
    [ "$(ls -l --time-style=full-iso "$folder"; md5sum "$file")" = "$before" ] || fail "$name: the folder changed"
}

# The record length raised from 2604 to 2605 (0x0A2D): once read as garbled records and cut.
cp "$seed" "$file"
put 24 '\055\012'
dump "record length 2605" 2 '^error: 记录文件“.*”文件头中的记录长度 2605 与字段布局不符'
[ "$(stat -c %s "$file")" -eq 42212 ] || fail "record length 2605: the file is $(stat -c %s "$file") bytes"

# The last byte missing: once the last record was dropped without a word.
head -c 42211 "$seed" >"$file"
dump "last byte missing" 2 '^error: 记录文件“.*”不完整：文件头记录了 16 条记录，但文件中只有 15 条完整记录'
[ "$(stat -c %s "$file")" -eq 42211 ] || fail "last byte missing: the file is $(stat -c %s "$file") bytes"

# A sound file, a leftover temporary beside it included, dumps and stays as it is.
cp "$seed" "$file"
echo half >"$file.purge-Ab12Cd"
dump "sound file" 0 '"count": ?16,.*"next": ?17,.*"recordLength": ?2604'
[ -e "$file.purge-Ab12Cd" ] || fail "a dump removed a file"

[ $failures -eq 0 ] && echo "all store engine calls passed"
[ $failures -eq 0 ]
