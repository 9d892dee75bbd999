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
# process, which qemu-user runs whole. Left to the native build: suites that
# start programs through QProcess (tst_host runs r120-host; the PDF and
# printing suites run pdftotext and pdfinfo), which fails under qemu-user.
required=(
    abi exportboundary exports exportedsymbols librarymodule settingstext
    globallibrary databaseutils dailylog deploymentsettings
)
# Run as well when the tree has them.
optional=(
    value params connection dataset sqlitedriver odbcdriver oracledialect oraclefunctions
    displayformat textmetrics pagination
    ansicodepage messageservice handlerguard libraryapplication
    devdbschema korvaserver destinationrule demoplant
    mapeamentojson quartersdatasets
)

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
known=$(cd "$build" && ctest -N 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: tst_//p')
tests=("${required[@]}")
for t in "${optional[@]}"; do
    if grep -qx "$t" <<<"$known"; then tests+=("$t"); fi
done
cmake --build "$build" -j"$(nproc)" --target r120 r120_testbuild r120-host "${tests[@]/#/tst_}"

cd "$build"
regex="^tst_($(IFS='|'; echo "${tests[*]}"))\$"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" -R "$regex"
