#!/usr/bin/env bash
# The Debian package as a user meets it: its control data and files, the desktop entry, and the
# programs run from an unpacked copy (dpkg -x) by a user who cannot write its folder, on Qt's
# offscreen platform. Needs root (to run as another user and in a network namespace of its own).
#   tests/package/package_test.sh BUILD_DIR    after `cpack -G DEB` in BUILD_DIR
set -euo pipefail

build=$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)
[[ $(id -u) -eq 0 ]] || exec sudo "$0" "$build"
# The packaged program talks to the server address fixed in the build; a network namespace of its
# own keeps that address free of any other server running on this machine.
if [[ -z "${QL_PACKAGE_TEST_NETNS:-}" ]] && unshare -n true 2>/dev/null; then
  QL_PACKAGE_TEST_NETNS=1 exec unshare -n "$0" "$build"
fi
[[ -n "${QL_PACKAGE_TEST_NETNS:-}" ]] && ip link set lo up

cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
host=$(cache QL_SERVER_HOST)
port=$(cache QL_SERVER_PORT)
update_path=$(cache QL_UPDATE_PATH)
deb=$(ls -t "$build"/qingluan_*.deb 2>/dev/null | head -n 1)
[[ -n "$deb" ]] || { echo "no qingluan_*.deb in $build: run cpack -G DEB there first"; exit 1; }

failures=0
pass() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
check() { # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

tmp=$(mktemp -d /tmp/ql-package-XXXXXX)
pids=()
server=
cleanup() {
  for pid in "${pids[@]}" $server; do kill "$pid" 2>/dev/null || true; done
  # A program started through as_user, or a portable copy that updated and restarted itself, is
  # not the process whose pid was kept.
  pkill -f "^$tmp/" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
chmod 755 "$tmp"

echo "== $(basename "$deb")"
version=$(dpkg-deb --field "$deb" Version)
depends=$(dpkg-deb --field "$deb" Depends)
dpkg-deb --info "$deb" >"$tmp/info"
dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$tmp/contents"
echo "Depends: $depends"
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libcurl4 libssl3 \
  libsqlite3-0 fonts-wqy-microhei; do
  check "depends on $package" grep -qxF "$package" < <(tr ',' '\n' <<<"$depends" | awk '{print $1}')
done
check "control data names the package" grep -q "Package: qingluan" "$tmp/info"
check "control scripts are there" grep -q "postinst" "$tmp/info"
expected=(/usr/bin/qingluan /usr/bin/qingluan-engine /usr/bin/qingluan-server
  /usr/share/applications/qingluan.desktop
  /usr/share/man/man1/qingluan.1.gz /usr/share/man/man1/qingluan-engine.1.gz
  /usr/share/man/man1/qingluan-server.1.gz /usr/lib/systemd/system/qingluan-server.service
  /usr/lib/qingluan/qingluan-platform.so)
for size in 16 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/qingluan.png")
done
for path in "${expected[@]}"; do
  check "contains $path" grep -qx "$path" "$tmp/contents"
done
check "only the three programs in /usr/bin" \
  test "$(grep -c '^/usr/bin/.' "$tmp/contents")" -eq 3
# The service is installed disabled: no link in /etc enables it.
check "the service is not enabled by the package" bash -c "! grep -q '^/etc/' '$tmp/contents'"

root=$tmp/root
dpkg -x "$deb" "$root"
check "desktop-file-validate accepts the entry" desktop-file-validate "$root/usr/share/applications/qingluan.desktop"
png_size() { # width and height from the IHDR chunk
  od -An -tu1 -j16 -N8 "$1" | awk '{print $3*256+$4 "x" $7*256+$8}'
}
for size in 16 48 256; do
  check "icon ${size}x${size} is a PNG of that size" \
    test "$(png_size "$root/usr/share/icons/hicolor/${size}x${size}/apps/qingluan.png")" = "${size}x${size}"
done
for page in qingluan qingluan-engine qingluan-server; do
  check "man page $page is readable" bash -c "zcat '$root/usr/share/man/man1/$page.1.gz' | grep -q '^\.TH'"
done
# The pages are made from the programs' help: the engine's lists every subcommand its help lists.
engine_page_lists_subcommands() {
  local page sub subs
  page=$(zcat "$root/usr/share/man/man1/qingluan-engine.1.gz")
  subs=$("$root/usr/bin/qingluan-engine" --help | sed -n '/^Subcommands:/,/^$/s/^  \([a-z-]*\) .*/\1/p')
  [[ $(wc -w <<<"$subs") -ge 20 ]] || return 1
  for sub in $subs; do
    grep -qF -- "${sub//-/\\-}" <<<"$page" || { echo "  no $sub in the page"; return 1; }
  done
}
check "man qingluan-engine lists every subcommand" engine_page_lists_subcommands
check "the man page says where the record file lives" \
  bash -c "zcat '$root/usr/share/man/man1/qingluan.1.gz' | grep -q 'XDG_DATA_HOME/qingluan/'"
man_explains_chat_classes() {
  local page
  page=$(zcat "$root/usr/share/man/man1/qingluan.1.gz")
  grep -qF 'xprop WM_CLASS' <<<"$page" && grep -qF 'window\-classes=' <<<"$page"
}
check "the man page says how to find and set a chat window class" man_explains_chat_classes
check "the unit keeps the server's data in /var/lib/qingluan-server" \
  grep -q -- "--data /var/lib/qingluan-server" "$root/usr/lib/systemd/system/qingluan-server.service"

# An ordinary user ("nobody") with a home of its own; the unpacked folder belongs to root.
home=$tmp/home
mkdir -p "$home"
chown 65534:65534 "$home"
as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$home" "$@"; }
check "the unpacked folder is not writable by the user" bash -c "! setpriv --reuid=65534 --regid=65534 --clear-groups test -w '$root/usr/bin'"

echo "== command line, without a display"
check "qingluan --version is the package's version" \
  test "$(as_user "$root/usr/bin/qingluan" --version)" = "qingluan $version"
help=$(as_user XDG_DATA_HOME="$home/data" "$root/usr/bin/qingluan" --help)
check "qingluan --help names this copy's record file" grep -qF "This copy: $home/data/qingluan/planbook.ini" <<<"$help"
help=$(as_user "$root/usr/bin/qingluan" --help)
check "without XDG_DATA_HOME it is under ~/.local/share" \
  grep -qF "This copy: $home/.local/share/qingluan/planbook.ini" <<<"$help"
help=$(as_user XDG_CONFIG_HOME="$home/config" "$root/usr/bin/qingluan" --help)
help_explains_chat_classes() {
  grep -qF 'xprop WM_CLASS' <<<"$help" && grep -qF -- '--chat-class CLASS' <<<"$help" &&
    grep -qF "This copy: $home/config/qingluan/qingluan.conf" <<<"$help"
}
check "qingluan --help says how to find and set a chat window class" help_explains_chat_classes
refuses_chat_class_without_class() { ! as_user "$root/usr/bin/qingluan" --chat-class >/dev/null 2>&1; }
check "qingluan --chat-class without a class is refused" refuses_chat_class_without_class

# start_program LOG COMMAND...: the window program in the background, its window log in LOG.
start_program() {
  local log=$1
  shift
  "$@" >"$log" 2>&1 &
  pids+=($!)
}
program_env=(QT_QPA_PLATFORM=offscreen QL_LOG=app)
# wait_for PATTERN FILE: up to 60 s for a line of FILE to match.
wait_for() {
  for _ in $(seq 1 300); do
    grep -qF -- "$1" "$2" 2>/dev/null && return 0
    sleep 0.2
  done
  echo "  waited in vain for \"$1\" in $2:"
  sed 's/^/  | /' "$2" | tail -n 20
  return 1
}
stop_programs() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # A program started through as_user is a child of its job, not the job: it is ended by its path,
  # and waited for, since a running program keeps its record folder to itself.
  pkill -f "^$tmp/.*/qingluan\$" 2>/dev/null || true
  for _ in $(seq 1 100); do
    pgrep -f "^$tmp/.*/qingluan\$" >/dev/null || break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  pids=()
}
record_ok() { # record_ok FILE: made from the seed's 42,212 bytes, and a record file the engine reads
  [[ -f "$1" && $(stat -c %s "$1") -eq 42212 ]] && "$root/usr/bin/qingluan-engine" store dump "$1" >/dev/null
}

echo "== the installed copy, run by a user who cannot write its folder"
start_program "$tmp/installed.log" as_user "${program_env[@]}" XDG_DATA_HOME="$home/data" "$root/usr/bin/qingluan"
check "the start window comes up" wait_for "window shown 启动窗口" "$tmp/installed.log"
stop_programs
check "the record file appears in XDG_DATA_HOME/qingluan" record_ok "$home/data/qingluan/planbook.ini"
check "its folder is private to the user" test "$(stat -c %a "$home/data/qingluan")" = 700
check "nothing is written beside the program" test ! -e "$root/usr/bin/planbook.ini"

echo "== the installed copy, run by root, who could write its folder"
mkdir -p "$tmp/root-home"
start_program "$tmp/root.log" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$tmp/root-home" "${program_env[@]}" \
  "$root/usr/bin/qingluan"
check "the start window comes up" wait_for "window shown 启动窗口" "$tmp/root.log"
stop_programs
check "the record file appears in ~/.local/share/qingluan" record_ok "$tmp/root-home/.local/share/qingluan/planbook.ini"
check "nothing is written beside the program" test ! -e "$root/usr/bin/planbook.ini"

echo "== a portable copy in a folder the user can write"
portable=$tmp/portable
mkdir -p "$portable"
cp "$root/usr/bin/qingluan" "$portable/"
chown -R 65534:65534 "$portable"
start_program "$tmp/portable.log" as_user "${program_env[@]}" XDG_DATA_HOME="$home/portable-data" "$portable/qingluan"
check "the start window comes up" wait_for "window shown 启动窗口" "$tmp/portable.log"
stop_programs
check "the record file appears beside the program" record_ok "$portable/planbook.ini"
check "the data folder is left alone" test ! -e "$home/portable-data"

echo "== a newer version on the server"
if [[ "$host" != 127.0.0.1 && "$host" != localhost ]]; then
  echo "skipped: the build talks to $host, not to a server this test can start"
elif [[ -z "${QL_PACKAGE_TEST_NETNS:-}" ]] && (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  fail "no network namespace could be made and port $port is taken: the update cannot be tested"
else
  data=$tmp/server
  "$root/usr/bin/qingluan-server" set 版本号 9.9.9 --data "$data" >/dev/null
  "$root/usr/bin/qingluan-server" serve --listen "127.0.0.1:$port" --data "$data" --publish-delay 0 \
    >"$tmp/server.out" 2>"$tmp/server.log" &
  server=$!
  wait_for "listening on" "$tmp/server.out" >/dev/null

  start_program "$tmp/update-installed.log" as_user "${program_env[@]}" XDG_DATA_HOME="$home/data" \
    "$root/usr/bin/qingluan"
  check "the installed copy says a newer version exists and the package manager updates it" \
    wait_for "message box 软件已有新版本 | 软件已有新版本 9.9.9（当前版本 $version）" "$tmp/update-installed.log"
  check "... naming the package manager" grep -qF "由软件包管理器安装" "$tmp/update-installed.log"
  sleep 1
  stop_programs
  check "the server was asked for its settings" grep -q " /ql/WPasp2.asp " "$tmp/server.log"
  check "the installed copy downloads nothing" bash -c "! grep -qF ' $update_path' '$tmp/server.log'"
  check "and leaves no new program anywhere" test -z "$(find "$tmp" -name '青鸾数策*' -print -quit)"

  # The portable copy of the same build does fetch the update, so the check above can fail.
  start_program "$tmp/update-portable.log" as_user "${program_env[@]}" "$portable/qingluan"
  check "a portable copy fetches the update" wait_for "GET $update_path " "$tmp/server.log"
  # The server signs nothing here: the copy says so and lets the user enter with its own version.
  check "... cannot verify it and goes on with its own version" \
    wait_for "message box 新版本未能验证 | 服务器上有新版本，但它未能通过验证" "$tmp/update-portable.log"
  check "... and leaves no new program beside itself" test -z "$(find "$portable" -name '青鸾数策*' -print -quit)"
  stop_programs
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  server=
fi

if ((failures > 0)); then
  echo "package test: $failures failed"
  exit 1
fi
echo "package test: all passed"
