#!/usr/bin/env bash
# Configures and builds into ./build (or $R120_BUILD_DIR): the targets named
# (scripts/build.sh r120_cli), or everything.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${R120_BUILD_DIR:-build}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE="${R120_BUILD_TYPE:-RelWithDebInfo}" ${R120_CMAKE_ARGS:-} >/dev/null
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
