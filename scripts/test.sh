#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in the optimised build and under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh
scripts/build.sh release
scripts/build.sh asan

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
echo "== tests, optimised build"
ctest --test-dir build/release --output-on-failure -j "$jobs"
echo "== tests, sanitizer build"
ctest --test-dir build/asan --output-on-failure -j "$jobs"
