#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the program need. Quiet and quick
# when everything is there already.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev fonts-wqy-microhei
  libcurl4-openssl-dev libsqlite3-dev libssl-dev zlib1g-dev
  # The server's HTTP front: Boost.Asio and Boost.Beast, both headers only.
  libboost1.81-dev
  # Command lines (headers only) and the manual pages made from the programs' help.
  libcli11-dev help2man
  curl openssl nginx
  desktop-file-utils dpkg-dev iproute2 util-linux
  # The platform window's browser engine, and the X server its window tests run under.
  qt6-webengine-dev libqt6webenginecore6-bin qt6-qpa-plugins xvfb xauth
  # Chat sending: the X11 backend over xcb and XTest.
  libxcb1-dev libxcb-xtest0-dev libx11-dev libxft-dev
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} > 0)); then
  echo "installing: ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  # nginx is for the tests, which start their own on loopback: the package must not start one.
  # A policy that refuses service starts is put in place only when the system has none.
  policy=/usr/sbin/policy-rc.d
  own_policy=
  if [[ ! -e $policy ]]; then
    printf '#!/bin/sh\nexit 101\n' | "${sudo_cmd[@]}" tee "$policy" >/dev/null
    "${sudo_cmd[@]}" chmod 755 "$policy"
    own_policy=1
  fi
  status=0
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null ||
    status=$?
  [[ -z $own_policy ]] || "${sudo_cmd[@]}" rm -f "$policy"
  exit "$status"
fi
