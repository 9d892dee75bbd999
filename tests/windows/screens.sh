#!/usr/bin/env bash
# The R120 window of the x86_64 Windows build, as a supervisor uses it, on an
# X server (run under xvfb-run; wine draws the windows): r120-host.exe opens
# the window modally on a demo plant, the dates are typed, the report of
# every chamber is previewed ("Visualiza") and
# everything is closed again, through the X server with xdotool (the steps
# of tests/library/tst_hostscreen.cpp). Saves windows-filter-panel.png and
# windows-preview.png in OUT.
#   screens.sh BUILD DEMO-DB OUT
# Needs R120_ROLE_PASSWORD for the demo plant; the exit code is 0 when every
# step found its window and the host ended by itself with code 0.
set -euo pipefail
build=${1:?usage: screens.sh BUILD DEMO-DB OUT}
demo=${2:?usage: screens.sh BUILD DEMO-DB OUT}
out=${3:?usage: screens.sh BUILD DEMO-DB OUT}
here=$(cd "$(dirname "$0")" && pwd)

fail() {
    echo "FAILED: $*"
    exit 1
}
window() { # TITLE: the first visible window whose title holds TITLE
    timeout 120 xdotool search --sync --onlyvisible --name "$1" | head -1
}
click() { xdotool mousemove --window "$1" "$2" "$3" click 1; }
shot() { # WINDOW FILE: a PNG of the window as the X server shows it
    xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng >"$2"
    [ "$(stat -c %s "$2")" -gt 8 ] || fail "no screenshot in $2"
    echo "saved $2"
}

QT_QPA_PLATFORM=windows "$here/../../cmake/wine-run.sh" "$build/apps/host/r120-host.exe" \
    --library "Z:$build/src/library/r120.dll" -s "sqlite:Z:$demo" -u DEMO -p demo -c 1 --modal \
    >"$out/windows-host.log" 2>&1 &
host=$!
trap 'kill $host 2>/dev/null || true' EXIT

w=$(window "R120 - Disponibilidade")
[ -n "$w" ] || fail "the R120 window did not open"
sleep 2
# The slaughter day of the demo plant and a base date two days later.
click "$w" 125 97
xdotool key shift+Tab Tab
xdotool type --delay 40 30112026
xdotool key Tab
xdotool type --delay 40 02122026
xdotool key Tab
sleep 1
shot "$w" "$out/windows-filter-panel.png"

# "Visualiza" (Alt+V): the preview of the report of every chamber ("<Todas>").
click "$w" 400 385
xdotool key alt+v
preview=$(window "Visualização")
[ -n "$preview" ] || fail "the preview did not open"
sleep 4 # the first pages are generated as the window opens
shot "$preview" "$out/windows-preview.png"

# The preview's "Sair" closes it, the R120 window's closes that; the
# host then calls LibExit, unloads the library and ends.
click "$preview" 30 25
sleep 2
click "$w" 175 18
status=0
for _ in $(seq 60); do
    kill -0 $host 2>/dev/null || break
    sleep 1
done
if kill -0 $host 2>/dev/null; then
    xdotool search --onlyvisible --name "R120 - Disponibilidade" >/dev/null \
        && fail "Sair did not close the R120 window"
    fail "the R120 window closed, but the host did not end"
fi
wait $host || status=$?
trap - EXIT
[ "$status" -eq 0 ] || { cat "$out/windows-host.log"; fail "the host ended with status $status"; }
echo "ok: the host ended with code 0"
