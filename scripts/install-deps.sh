#!/usr/bin/env bash
# Installs, from Debian's packages, what building and testing the library
# needs. Runs apt-get only for packages that are missing.
set -euo pipefail
. "$(dirname "$0")/packages.sh"

packages=(
    build-essential cmake pkg-config
    qtbase5-dev qtbase5-dev-tools
    libsqlite3-dev libhpdf-dev libxlsxwriter-dev unixodbc-dev libsqliteodbc
    fonts-liberation poppler-utils unzip
    xvfb xauth xdotool
    qttranslations5-l10n locales
    postgresql odbc-postgresql nodejs
)
# The ODBC driver's tests run against a PostgreSQL cluster of their own; the
# Oracle grammar check of the statement texts runs on node (npm installs its
# pinned packages into the build folder). A node that brings its own npm
# needs no Debian npm.
command -v npm >/dev/null 2>&1 || packages+=(npm)

install_missing "${packages[@]}"
