#!/usr/bin/env bash
# The main job: installs what is missing, builds, creates the demo plant's
# development database and writes the R120 report of its busiest day (the
# first slaughter day of the main line, base date two days later) to a PDF.
#
# The demo database's passwords are settings: R120_DEMO_PASSWORD (user DEMO)
# and R120_ROLE_PASSWORD (role KORVA_USER, which the library reads too).
# They default to demo values; set your own for anything but a demo.
#
# It installs and builds only what the main job runs (the r120 tool; the
# suites and benchmarks are scripts/test.sh's), with apt-get's output in
# $build/install-deps.log.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${R120_BUILD_DIR:-build}"
out="${R120_DEMO_DIR:-out}"
scripts/install-deps.sh --main-job --log "$build/install-deps.log"
scripts/build.sh r120_cli
export R120_DEMO_PASSWORD="${R120_DEMO_PASSWORD:-demo}"
export R120_ROLE_PASSWORD="${R120_ROLE_PASSWORD:-demo-role}"
r120="$build/apps/r120/r120"

"$r120" demo-db "$out/demo-db" --replace "$@"
R120_PASSWORD="$R120_DEMO_PASSWORD" "$r120" report --database "sqlite:$out/demo-db" \
    --user DEMO --line 1 --slaughter 30/11/2026 --base 02/12/2026 --pdf "$out/R120.pdf"
echo "Relatório R120 gravado em $(cd "$out" && pwd)/R120.pdf"
