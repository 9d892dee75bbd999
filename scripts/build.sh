#!/usr/bin/env bash
# Configures (CMakePresets.json's native configuration) and builds into
# ./build (or $R120_BUILD_DIR): the targets named (scripts/build.sh r120_cli),
# or everything. R120_BUILD_TYPE overrides the build type (RelWithDebInfo).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${R120_BUILD_DIR:-build}"
type=()
[ -z "${R120_BUILD_TYPE:-}" ] || type=(-DCMAKE_BUILD_TYPE="$R120_BUILD_TYPE")
cmake --preset native -B "$build" "${type[@]}" ${R120_CMAKE_ARGS:-} >/dev/null
targets=()
for target in "$@"; do
    targets+=(--target "$target")
done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
