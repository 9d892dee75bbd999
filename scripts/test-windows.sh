#!/usr/bin/env bash
# The Windows check of the export boundary, as far as this machine runs
# Windows code (no 32-bit Windows program runs here; 64-bit ones run under
# Debian's wine64). Installs what is missing, builds into ./build-windows
# (or $R120_BUILD_WINDOWS_DIR), and:
#  - 64-bit: cross-builds the library's Exports.cpp and ExportBoundary.cpp
#    over test bodies that return or raise (tests/windows) into a DLL, and a
#    host in C that catches structured exceptions; runs the host under wine64:
#    the handler gets the library's exception code and the message intact, a
#    normal call returns its value, LoadLibrary/FreeLibrary twice and a
#    process exit with the library loaded end cleanly, nothing torn down at
#    the exit;
#  - 32-bit: cross-builds the same exports with r120.def as r120.dll would be
#    and checks it statically: exactly the four exports, SetEmpresa
#    undecorated, each export realigning the stack, SetEmpresa removing its
#    8 bytes, DBSyncXE reading ECX and the report export EDX. These are the
#    conventions and the realignment that the i386 suites run under the
#    emulator (tst_abi).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
install_missing g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine64

build="${R120_BUILD_WINDOWS_DIR:-build-windows}"
mkdir -p "$build"
cxxflags=(-std=c++17 -O2 -Wall -Wextra -Werror -Isrc -Itests/windows)
boundary=(src/library/Exports.cpp src/library/ExportBoundary.cpp tests/windows/TestBodies.cpp)
dll_flags=(-shared -static-libgcc -static-libstdc++ -Wl,--no-undefined)
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}

echo "== 32-bit: r120.dll's exports (i686-w64-mingw32)"
i686-w64-mingw32-g++ "${cxxflags[@]}" "${dll_flags[@]}" -Wl,--kill-at -Wl,--enable-stdcall-fixup \
    "${boundary[@]}" src/library/r120.def -o "$build/r120.dll"
exports=$(i686-w64-mingw32-objdump -p "$build/r120.dll" \
    | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
echo "$exports"
expected=$(printf '%s\n' DBSyncXE Ex_F_RDisponibilidadeQuartos LibExit SetEmpresa)
[ "$exports" = "$expected" ] || fail "the export table is not exactly the four functions"

disassembly=$(i686-w64-mingw32-objdump -d --no-show-raw-insn "$build/r120.dll")
# The instructions of one function, up to its first call (its entry) or all.
body() { awk -v f="<$1>:" '$2 == f {p = 1; next} p && /^$/ {exit} p' <<<"$disassembly"; }
entry() { body "$1" | awk '/call/ {exit} {print}'; }
for symbol in _DBSyncXE _SetEmpresa@8 _LibExit _Ex_F_RDisponibilidadeQuartos; do
    [ -n "$(body "$symbol")" ] || { fail "$symbol not found"; continue; }
    entry "$symbol" | grep -q 'and  *$0xfffffff0,%esp' \
        || fail "$symbol does not realign the stack before its first call"
done
body _SetEmpresa@8 | grep -q 'ret  *$0x8' || fail "SetEmpresa does not remove its 8 bytes"
for symbol in _DBSyncXE _LibExit _Ex_F_RDisponibilidadeQuartos; do
    ! body "$symbol" | grep -q 'ret  *\$' || fail "$symbol removes arguments it was not given"
done
entry _DBSyncXE | grep -q '%ecx' || fail "DBSyncXE does not take its text from ECX"
entry _Ex_F_RDisponibilidadeQuartos | grep -q '%edx' \
    || fail "Ex_F_RDisponibilidadeQuartos does not take its flag from EDX"
[ "$failed" -eq 0 ] && echo "ok: four exports, SetEmpresa undecorated; realigned entries; conventions"

echo "== 64-bit: the boundary under wine64 (x86_64-w64-mingw32)"
x86_64-w64-mingw32-g++ "${cxxflags[@]}" "${dll_flags[@]}" \
    "${boundary[@]}" tests/windows/TestExports.cpp -o "$build/r120-boundary-test.dll"
x86_64-w64-mingw32-gcc -std=c11 -O2 -Wall -Wextra -Werror tests/windows/boundary_host.c \
    -o "$build/boundary_host.exe"

# Debian keeps the loader off the PATH, beside the package's other programs.
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEPREFIX="$(cd "$build" && pwd)/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The first run creates the prefix (about a minute on a slow machine).
status=0
output=$(cd "$build" && timeout 300 "$wine" boundary_host.exe r120-boundary-test.dll 2>&1) \
    || status=$?
timeout 60 "$wineserver" -w || true
echo "$output"
[ "$status" -eq 0 ] || fail "the host ended with status $status"
! grep -q '^FAILED' <<<"$output" || fail "a check of the host failed"
lifecycle=$(grep '^DllMain:' <<<"$output" || true)
expected_lifecycle="DllMain: loaded
DllMain: unloaded, everything released
DllMain: loaded
DllMain: unloaded, everything released
DllMain: loaded
DllMain: process exit, nothing torn down"
[ "$lifecycle" = "$expected_lifecycle" ] || fail "DllMain did not see the loads and the exit as expected"

if [ "$failed" -ne 0 ]; then
    echo "Windows check: FAILED"
    exit 1
fi
echo "Windows check: passed"
