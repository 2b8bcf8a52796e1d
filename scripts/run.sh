#!/usr/bin/env bash
# Installs what is missing, builds, then starts a server on ./storage (port 6120, with the sample
# project "sandbox") and a client. Closing the client stops the server.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh
scripts/build.sh release sovel_server sovel_client

bin=build/release/bin
if [[ ! -x $bin/sovel_server || ! -x $bin/sovel_client ]]; then
    echo "The programs are not built yet." >&2
    exit 1
fi

mkdir -p storage
[[ -e storage/sandbox.sovel ]] || cp scripts/sample/sandbox.sovel storage/sandbox.sovel

# Without a display the server still runs, on Qt's offscreen platform.
server_env=()
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    server_env=(QT_QPA_PLATFORM=offscreen)
    echo "No display: the server runs offscreen; the client needs a display (try: xvfb-run $0)." >&2
fi
env "${server_env[@]}" "$bin/sovel_server" storage 6120 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
"$bin/sovel_client"
