#!/usr/bin/env bash
# Takes the README's pictures of the client offscreen, connected to a server that holds the sample
# project:
#   scripts/screenshot.sh                  the main window in the Pink theme: docs/screenshot-pink.png
#   scripts/screenshot.sh statement-editor the statement editor: docs/screenshot-statement-editor.png
#   scripts/screenshot.sh all              both
# The pictures show what the client draws on Qt's offscreen platform with the fonts installed.
set -euo pipefail
cd "$(dirname "$0")/.."

scenes=("${1:-main}")
[[ ${scenes[0]} == all ]] && scenes=(main statement-editor)

# SOVEL_BIN names a folder that already holds sovel_server and sovel_client_screenshot;
# otherwise the optimised build is brought up to date first.
bin=${SOVEL_BIN:-}
if [[ -z $bin ]]; then
    scripts/install_deps.sh
    scripts/build.sh release sovel_server sovel_client_screenshot >/dev/null
    bin=build/release/bin
fi

work=$(mktemp -d)
server=
cleanup() {
    [[ -n $server ]] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/storage" "$work/home"
cp scripts/sample/sandbox.sovel "$work/storage/sandbox.sovel"

accepts() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
# The pictures show the client's defaults, the port 6120 included, so the server must get it.
port=6120
if accepts "$port"; then
    echo "Something already listens on port $port; stop it and run this again." >&2
    exit 1
fi

QT_QPA_PLATFORM=offscreen "$bin/sovel_server" "$work/storage" "$port" &
server=$!
for _ in $(seq 100); do
    accepts "$port" && break
    sleep 0.1
done
accepts "$port" || { echo "The server did not start." >&2; exit 1; }

mkdir -p docs
for scene in "${scenes[@]}"; do
    case "$scene" in
        main) picture=docs/screenshot-pink.png ;;
        statement-editor) picture=docs/screenshot-statement-editor.png ;;
        *) echo "usage: $0 [main|statement-editor|all]" >&2; exit 2 ;;
    esac
    # A fresh HOME: the client starts with its defaults (localhost, sandbox, the Pink theme).
    HOME="$work/home" QT_QPA_PLATFORM=offscreen "$bin/sovel_client_screenshot" "$scene" "$picture" "$port"
    echo "Wrote $picture"
done
