#!/bin/bash
# Runs inside the guest (scripts/guest/boot-guest.sh), from the folder of the
# test's files; $1 is the output folder. Each phase prints its time; the exit
# status is the number of phases that failed.
out=${1:?output folder}
here=$(pwd)
failed=0
secs() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.1f", b - a}'; }
phase() { # phase NAME SECONDS COMMAND...: runs, keeps its output, prints its time
    local name=$1 limit=$2 start status
    shift 2
    start=$(cut -d' ' -f1 /proc/uptime)
    timeout -k 10 "$limit" "$@" >"$out/$name.txt" 2>&1
    status=$?
    timeout -k 5 60 wineserver -w
    cat "$out/$name.txt"
    echo "PHASE $name: $(secs "$start" "$(cut -d' ' -f1 /proc/uptime)") s, status $status" \
        | tee -a "$out/phases.txt"
    [ "$status" -eq 0 ] || failed=$((failed + 1))
}

# Wine's start: a trivial 32-bit program (every later phase pays about the
# same again, for its own process).
phase wine-start 600 wine host32.exe hello
[ -f "$out/wine-start.txt" ] && grep -q 'a 32-bit Windows process runs' "$out/wine-start.txt" \
    || { echo "FAILED at step: wine did not start a 32-bit program"; exit 99; }

# The export boundary over the test bodies. The host runs from the
# library's folder, which is where the plant's host finds r120.dll and the
# DLLs beside it.
cp host32.exe boundary/
cd boundary
phase host-boundary 900 wine host32.exe boundary r120.dll
cd "$here"

# The whole library, when its deploy folder came along.
if [ -d deploy ] && [ -f deploy/r120.dll ]; then
    # The guest has no window system. Wine's display driver "null" gives real
    # windows (handles, messages, visibility) that nothing shows, so the
    # library runs on the Windows platform it ships with, as at the plant,
    # and the modal window can be closed by a posted WM_CLOSE. The prefix
    # exists since wine's start; wineserver is down, so its registry file
    # can be written directly.
    prefix=${WINEPREFIX:-$HOME/.wine}
    if [ -f "$prefix/user.reg" ]; then
        printf '\n[Software\\\\Wine\\\\Drivers] 1766000000\n"Graphics"="null"\n' >>"$prefix/user.reg"
    else
        echo "FAILED at step: wine's prefix has no user.reg ($prefix), the display driver cannot be set"
        failed=$((failed + 1))
    fi
    cp host32.exe deploy/
    cd deploy
    # The modal window prints the report into the output folder first
    # (wine's Z: is the guest's /).
    pdf="Z:$(printf '%s' "$out/impresso.pdf" | tr / '\\')"
    phase host-library 900 wine host32.exe library r120.dll "$here/library-settings.txt" 1 "$pdf"
    cd "$here"
fi
exit "$failed"
