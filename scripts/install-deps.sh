#!/usr/bin/env bash
# Installs, from Debian's packages, what building and testing the library
# needs. Runs apt-get only for packages that are missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qtbase5-dev qtbase5-dev-tools
    libsqlite3-dev libhpdf-dev unixodbc-dev libsqliteodbc
    fonts-liberation poppler-utils
    xvfb xauth xdotool
    postgresql odbc-postgresql nodejs
)
# The ODBC driver's tests run against a PostgreSQL cluster of their own; the
# Oracle grammar check of the statement texts runs on node (npm installs its
# pinned packages into the build folder). A node that brings its own npm
# needs no Debian npm.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
