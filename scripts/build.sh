#!/usr/bin/env bash
# Configures and builds one build tree: scripts/build.sh release|asan [targets...]
#   release: optimised, warnings are errors (build/release)
#   asan:    AddressSanitizer and UndefinedBehaviorSanitizer, no benchmarks (build/asan)
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-release}
shift || true
case "$kind" in
    release) flags=(-DCMAKE_BUILD_TYPE=Release -DSOVEL_WERROR=ON) ;;
    asan) flags=(-DCMAKE_BUILD_TYPE=Debug -DSOVEL_SANITIZE=ON -DSOVEL_BUILD_BENCH=OFF) ;;
    *) echo "usage: $0 release|asan [targets...]" >&2; exit 2 ;;
esac

cmake -S . -B "build/$kind" -G Ninja "${flags[@]}" >/dev/null
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "build/$kind" "${targets[@]}"
