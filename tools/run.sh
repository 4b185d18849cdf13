#!/usr/bin/env bash
# Sets up what is missing, builds, starts qingluan-server on its default address when nothing
# answers there, and opens the program against it.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup-deps.sh
cmake --preset release >/dev/null
setting() { sed -n "s/^$1:[A-Z]*=//p" build/release/CMakeCache.txt; }
host=$(setting QL_SERVER_HOST)
port=$(setting QL_SERVER_PORT)

# The local demo server signs its update file with a key pair made once and kept with its data
# (server-data/signing/); the program is built with the public key, so a newer version the server
# announces is downloaded, verified and started. A build for another server keeps its own key.
signing=()
if [[ "$host" == 127.0.0.1 || "$host" == localhost ]]; then
  cmake --build --preset release -j "$(nproc)" --target qingluan-server
  key=$(tools/demo-signing-key.sh build/release/server/qingluan-server server-data)
  [[ "$(setting QL_UPDATE_PUBLIC_KEY)" == "$key" ]] || cmake --preset release -DQL_UPDATE_PUBLIC_KEY="$key" >/dev/null
  signing=(--signing-key server-data/signing/signing-key.pem)
fi
cmake --build --preset release -j "$(nproc)" --target qingluan qingluan-server qingluan-engine

# The program talks to the server address it was built with; the server is started there.
if curl -s --max-time 2 "http://$host:$port/ql/1.asp?c=cqssc&j=1" | grep -q '\$'; then
  echo "qingluan-server already answers on $host:$port"
  if ((${#signing[@]} > 0)) && ! curl -sf --max-time 2 -o /dev/null "http://$host:$port$(setting QL_UPDATE_PATH).sig"; then
    echo "it signs no update: restart it with ${signing[*]} to see a new version verified and started"
  fi
else
  mkdir -p build/run
  log=build/run/qingluan-server.log
  echo "starting qingluan-server on $host:$port (data in server-data/, log in $log)"
  nohup build/release/server/qingluan-server serve --listen "$host:$port" --data server-data "${signing[@]}" \
    >"$log" 2>&1 &
  for _ in $(seq 1 50); do
    grep -q 'listening on' "$log" 2>/dev/null && break
    sleep 0.2
  done
  grep -q 'listening on' "$log" || { echo "qingluan-server did not start:"; cat "$log"; exit 1; }
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display: the window program needs an X11 or Wayland desktop (or run it under xvfb-run)."
  echo "The server keeps running; try the engine meanwhile: build/release/cli/qingluan-engine --help"
  exit 1
fi
exec build/release/app/qingluan "$@"
