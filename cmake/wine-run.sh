#!/usr/bin/env bash
# Runs a Windows program of the x86_64 build under wine64 (CTest's cross-compiling emulator):
#   wine-run.sh PROGRAM.exe [ARGS...]
# The kit's DLLs are found through WINEPATH (R120_WINDOWS_KIT/bin, taken from the build's
# CMakeCache.txt when not in the environment); Qt's plugins through QT_PLUGIN_PATH. The wine
# prefix is the build folder's own (wine-prefix), created by the first run.
set -euo pipefail
program=${1:?usage: wine-run.sh PROGRAM.exe [ARGS...]}
shift
program=$(readlink -f "$program")
dir=$(dirname "$program")
cache=
d=$dir
while [ "$d" != / ]; do
    if [ -f "$d/CMakeCache.txt" ]; then cache=$d/CMakeCache.txt; break; fi
    d=$(dirname "$d")
done
build=${cache:+$(dirname "$cache")}
if [ -z "${R120_WINDOWS_KIT:-}" ] && [ -n "$cache" ]; then
    R120_WINDOWS_KIT=$(sed -n 's/^R120_WINDOWS_KIT:[A-Z]*=//p' "$cache")
fi
: "${R120_WINDOWS_KIT:?R120_WINDOWS_KIT is not set and no CMakeCache.txt names it}"
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
export WINEPREFIX="${WINEPREFIX:-${build:-$dir}/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
# The library's DLL (src/library) beside the kit's, so programs that load it by name find it.
export WINEPATH="$R120_WINDOWS_KIT/bin${build:+;$build/src/library}${WINEPATH:+;$WINEPATH}"
export QT_PLUGIN_PATH="${QT_PLUGIN_PATH:-Z:$R120_WINDOWS_KIT/plugins}"
exec "$wine" "$program" "$@"
