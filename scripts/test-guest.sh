#!/usr/bin/env bash
# The 32-bit Windows run of the library: a 32-bit host in C
# (tests/windows32) calls r120.dll as the plant's host does, under Debian's
# 32-bit wine, inside an emulated PC (qemu, software emulation: this
# machine's kernel runs no 32-bit code). One command:
#
#   scripts/test-guest.sh [--cached-only] [DEPLOY_FOLDER]
#
# With --cached-only (for CI, where a fresh guest build takes about 25
# minutes of the budget) the run happens only when the guest is already in
# the cache; otherwise it says so and passes without running anything.
#
# - builds (or takes from its cache) the guest: scripts/guest/build-guest.sh;
# - builds, with MinGW-w64 i686, the host and the export boundary over test
#   bodies (the library's Exports.cpp and ExportBoundary.cpp with r120.def,
#   as r120.dll is built, and tests/windows' test bodies);
# - boots the guest once and runs there: wine's start, the host against the
#   boundary (every export at ESP 0, 4, 8 and 12 modulo 16 with the host's
#   control words and decoys, the library's structured exceptions caught by
#   the host's own frame, two load/unload rounds, an exit with the library
#   loaded) and, given DEPLOY_FOLDER (the i686 build of the whole library:
#   r120.dll and the DLLs beside it), the host against the whole library,
#   on the Windows platform it ships with (wine's display driver "null":
#   real windows that nothing shows), the report window modeless and modal,
#   the modal one printing the report to a PDF through the save dialog of a
#   machine without printers; that PDF's text must equal the Linux tool's.
# Prints each phase's time; fails naming the phase. Builds into
# ./build-guest (or $R120_BUILD_GUEST_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
cached_only=
if [ "${1:-}" = --cached-only ]; then
    cached_only=--cached-only
    shift
fi
deploy=${1:-}
build="${R120_BUILD_GUEST_DIR:-build-guest}"
total_start=$SECONDS
failed=0
timed() { # timed NAME COMMAND...: prints the phase's time
    local name=$1 start=$SECONDS status=0
    shift
    echo "== guest test: $name"
    "$@" || status=$?
    echo "== guest test: $name: $((SECONDS - start)) s (status $status)"
    return "$status"
}
fail() {
    echo "FAILED: $*"
    failed=1
}


guest_log=$(mktemp)
if [ -n "$cached_only" ] && ! scripts/guest/build-guest.sh --cached-only >/dev/null; then
    echo "Guest test: NOT RUN: the guest is not in its cache (${R120_GUEST_CACHE:-/var/cache/r120-guest}); building"
    echo "it takes about 25 minutes on two cores: scripts/guest/build-guest.sh, then this again."
    exit 0
fi
# The posix thread model by name: the plain package would switch the
# compilers' alternatives to the win32 one for every other build too.
install_missing g++-mingw-w64-i686-posix qemu-system-x86 debootstrap busybox-static cpio e2fsprogs kmod \
    poppler-utils

if ! timed "the guest (build or cache)" timeout -k 10 3600 scripts/guest/build-guest.sh \
    | tee "$guest_log"; then
    echo "Guest test: FAILED (the guest could not be built)"
    exit 1
fi
guest=$(grep "^/" "$guest_log" | tail -n 1)
rm -f "$guest_log"
echo "guest: $guest"

rm -rf "$build/in" "$build/out"
mkdir -p "$build/in/boundary" "$build/out"
cxxflags=(-std=c++17 -O2 -Wall -Wextra -Werror -Isrc -Itests/windows)
build_boundary() {
    i686-w64-mingw32-g++-posix "${cxxflags[@]}" -shared -static-libgcc -static-libstdc++ \
        -Wl,--no-undefined -Wl,--kill-at -Wl,--enable-stdcall-fixup \
        src/library/Exports.cpp src/library/ExportBoundary.cpp tests/windows/TestBodies.cpp \
        tests/windows/TestExports.cpp src/library/r120.def -o "$build/in/boundary/r120.dll"
    cp /usr/i686-w64-mingw32/lib/libwinpthread-1.dll "$build/in/boundary/"
    i686-w64-mingw32-gcc-posix -std=c11 -O2 -Wall -Wextra -Werror -Itests/windows32 -Itests/windows \
        tests/windows32/host32.c tests/windows/host_common.c tests/windows32/host_thunks.S \
        -o "$build/in/host32.exe"
}
timed "build the 32-bit host and the boundary DLL" timeout -k 10 900 bash -c \
    "$(declare -p build cxxflags); $(declare -f build_boundary); build_boundary"
cp tests/windows32/run-in-guest.sh "$build/in/run.sh"
limit=1500
if [ -n "$deploy" ]; then
    # The whole library: its deploy folder, a small demo plant made by the
    # Linux tool, the settings text as the host hands it over (the guest's
    # / is wine's Z:), the role password in r120.conf beside the library.
    [ -f "$deploy/r120.dll" ] || { echo "Guest test: FAILED ($deploy has no r120.dll)"; exit 1; }
    tool=${R120_TOOL:-build/apps/r120/r120}
    [ -x "$tool" ] || { echo "Guest test: FAILED (no Linux r120 tool at $tool for the demo plant: scripts/build.sh, or set R120_TOOL)"; exit 1; }
    cp -r "$deploy" "$build/in/deploy"
    # Yesterday and today: the window opens on today's slaughter.
    timed "the demo plant" "$tool" demo-db --head 60 --chambers 3 --days 2 \
        --first-day "$(date -d yesterday +%d/%m/%Y)" --password demo \
        --role-password papel_guest --replace "$build/in/demo"
    printf 'R120_ROLE_PASSWORD=papel_guest\r\n' >"$build/in/deploy/r120.conf"
    printf 'SERVER NAME=sqlite:Z:/tmp/in/demo\r\nUSER NAME=DEMO\r\nPASSWORD=demo\r\n' \
        >"$build/in/library-settings.txt"
    limit=2700
fi
echo "$limit" >"$build/in/time-limit"

status=0
timed "boot the guest and run the host there" scripts/guest/boot-guest.sh "$guest" "$build/in" \
    "$build/out" $((limit + 300)) || status=$?
[ "$status" -eq 0 ] || fail "the run in the guest (see above)"

out="$build/out"
if [ -f "$out/host-boundary.txt" ]; then
    report=$out/host-boundary.txt
    ok=$(grep -c '^ok:' "$report" || true)
    bad=$(grep -c '^FAILED' "$report" || true)
    echo "boundary: $ok checks passed, $bad failed"
    grep '^FAILED' "$report" || true
    grep -q '^host32: 0 failed checks' "$report" || fail "the host's checks of the boundary"
    lifecycle=$(grep '^DllMain:' "$report" || true)
    expected="DllMain: loaded
DllMain: unloaded, everything released
DllMain: loaded
DllMain: unloaded, everything released
DllMain: loaded
DllMain: process exit, nothing torn down"
    [ "$lifecycle" = "$expected" ] \
        || fail "DllMain did not see the loads, unloads and the process exit as expected"
else
    fail "the host did not run against the boundary"
fi
if [ -n "$deploy" ]; then
    report=$out/host-library.txt
    if [ -f "$report" ]; then
        echo "library: $(grep -c '^ok:' "$report" || true) checks passed, $(grep -c '^FAILED' "$report" || true) failed"
        grep '^FAILED' "$report" || true
        grep -q '^host32: 0 failed checks' "$report" || fail "the host's checks of the whole library"
        # The library's own Windows platform, on wine's display driver that
        # shows nothing: the modal window ran and a posted WM_CLOSE ended it.
        grep -q '^ok: report, modal: a posted WM_CLOSE closed the window "R120' "$report" \
            || fail "the modal report window was not closed by a posted WM_CLOSE"
        # The report the window printed in the guest says what the Linux
        # build's says, word for word and page for page, but for the time of
        # printing.
        if [ -f "$out/impresso.pdf" ]; then
            day=$(date +%d/%m/%Y)
            R120_PASSWORD=demo R120_ROLE_PASSWORD=papel_guest "$tool" report \
                --database "sqlite:$build/in/demo" --user DEMO --line 1 --slaughter "$day" \
                --base "$day" --pdf "$out/linux.pdf" >/dev/null
            # In drawing order (the two PDF writers place a word's letters
            # a little apart); Qt's writer draws "fi" and "fl" as one glyph.
            words() {
                pdftotext -raw -enc UTF-8 "$1" - \
                    | sed -E 's/ﬁ/fi/g; s/ﬂ/fl/g; s/Emissão: ?[0-9\/]+ [0-9:]+/Emissão: (hora)/;
                              s/\f/\n(página)\n/g' \
                    | tr -s '[:space:]' '\n'
            }
            if diff <(words "$out/linux.pdf") <(words "$out/impresso.pdf") >"$out/pdf-text.diff"; then
                echo "printed in the guest: $(pdfinfo "$out/impresso.pdf" | sed -n 's/^Pages: *//p') pages, the same text as the Linux build's"
            else
                fail "the PDF printed in the guest differs from the Linux build's ($out/pdf-text.diff):"
                head -n 20 "$out/pdf-text.diff"
            fi
        else
            fail "the modal window printed no PDF in the guest"
        fi
    else
        fail "the host did not run against the whole library"
    fi
fi
[ -f "$out/phases.txt" ] && sed 's/^/guest /' "$out/phases.txt"
echo "== guest test: total $((SECONDS - total_start)) s"
if [ "$failed" -ne 0 ]; then
    echo "Guest test: FAILED"
    exit 1
fi
echo "Guest test: passed"
