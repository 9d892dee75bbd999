#!/usr/bin/env bash
# The main job: installs what is missing, builds, creates the demo plant's
# development database and shows what it holds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build="${R120_BUILD_DIR:-build}"
out="${R120_DEMO_DIR:-out/demo-db}"
"$build/apps/r120/r120" demo-db "$out" "$@"
