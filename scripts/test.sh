#!/usr/bin/env bash
# The test command: installs what is missing, builds, runs every test
# offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build="${R120_BUILD_DIR:-build}"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)"
