#!/usr/bin/env bash
# The main job: installs what is missing, builds, creates the demo plant's
# development database and shows what it holds.
#
# The demo database's passwords are settings: R120_DEMO_PASSWORD (user DEMO)
# and R120_ROLE_PASSWORD (role KORVA_USER, which the library reads too).
# They default to demo values; set your own for anything but a demo.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build="${R120_BUILD_DIR:-build}"
out="${R120_DEMO_DIR:-out/demo-db}"
export R120_DEMO_PASSWORD="${R120_DEMO_PASSWORD:-demo}"
export R120_ROLE_PASSWORD="${R120_ROLE_PASSWORD:-demo-role}"
"$build/apps/r120/r120" demo-db "$out" "$@"
