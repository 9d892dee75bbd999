#!/usr/bin/env bash
# The 32-bit x86 build: installs what is missing (Debian's i386 multiarch
# packages beside the native ones, and qemu-user where the kernel cannot run
# 32-bit programs), builds the library, its test build, the sample host and
# the 32-bit suites into ./build-i386 (or $R120_BUILD32_DIR; CMakePresets.json's
# i386 configuration) and runs them offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh

# The suites are those that load the library or the modules in their own
# process, which qemu-user runs whole; a suite that cannot run so carries a
# label no-i386-<reason> (cmake/R120Helpers.cmake says what each means) and is
# left to the native build.

scripts/install-deps.sh # cmake, pkg-config and the 64-bit moc
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    as_root dpkg --add-architecture i386
fi
install_missing g++-multilib qtbase5-dev:i386 libsqlite3-dev:i386 libhpdf-dev:i386 libxlsxwriter-dev:i386 \
    unixodbc-dev:i386 libsqliteodbc:i386
if ! /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    install_missing qemu-user
fi

build="${R120_BUILD32_DIR:-build-i386}"
type=()
[ -z "${R120_BUILD_TYPE:-}" ] || type=(-DCMAKE_BUILD_TYPE="$R120_BUILD_TYPE")
cmake --preset i386 -B "$build" "${type[@]}" >/dev/null
select=(-LE '^no-i386-')
# Each suite's program has the suite's name; the tests of other kinds check
# the libraries built below.
mapfile -t suites < <(cd "$build" && ctest -N "${select[@]}" | sed -n 's/^ *Test *#[0-9]*: \(tst_[a-z0-9_]*\)$/\1/p')
cmake --build "$build" -j"$(nproc)" --target r120 r120_testbuild r120-host "${suites[@]}"

cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" "${select[@]}"
