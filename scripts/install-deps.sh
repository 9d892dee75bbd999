#!/usr/bin/env bash
# Installs, from Debian's packages, what building and testing the library
# needs. Runs apt-get only for packages that are missing.
#   scripts/install-deps.sh [--main-job] [--log FILE]
# --main-job: only what building the r120 tool and running the main job
# (scripts/demo.sh) need. --log FILE: apt-get's output goes to FILE, and the
# terminal gets one line (or the log's end when apt-get fails).
set -euo pipefail
. "$(dirname "$0")/packages.sh"

main_job=false
log_args=()
while [ $# -gt 0 ]; do
    case "$1" in
    --main-job) main_job=true ;;
    --log) log_args=(--log "$2"); shift ;;
    *) echo "install-deps.sh: unknown option '$1'" >&2; exit 2 ;;
    esac
    shift
done

# The configure and the r120 tool: compiler, CMake, Qt (with the Portuguese
# translations the library carries), SQLite, libharu, libxlsxwriter, ODBC.
packages=(
    build-essential cmake pkg-config
    qtbase5-dev qtbase5-dev-tools qttranslations5-l10n
    libsqlite3-dev libhpdf-dev libxlsxwriter-dev unixodbc-dev
)
if ! $main_job; then
    # The suites: the SQLite ODBC driver, the screen fonts, pdftotext, the
    # virtual display, the pt_BR locale. The ODBC driver's tests run against
    # a PostgreSQL cluster of their own; the Oracle grammar check of the
    # statement texts runs on node (npm installs its pinned packages into the
    # build folder). A node that brings its own npm needs no Debian npm.
    packages+=(
        libsqliteodbc
        fonts-liberation poppler-utils unzip
        xvfb xauth xdotool
        locales
        postgresql odbc-postgresql nodejs
    )
    command -v npm >/dev/null 2>&1 || packages+=(npm)
fi

install_missing "${log_args[@]}" "${packages[@]}"
