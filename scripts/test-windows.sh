#!/usr/bin/env bash
# The Windows checks, as far as this machine runs Windows code (no 32-bit
# Windows program runs here; 64-bit ones run under Debian's wine64). Runs on
# the builds of scripts/build-windows.sh (BASE-i686 and BASE-x86_64, BASE
# being $R120_BUILD_WINDOWS_DIR or build-windows), which it makes when
# missing:
#  - i686, the shipped r120.dll, checked statically: exactly the four exports,
#    SetEmpresa undecorated, each export realigning the stack, SetEmpresa
#    removing its 8 bytes, DBSyncXE reading ECX and the report export EDX
#    (the conventions and the realignment that the i386 suites run under the
#    emulator, tst_abi); it imports only Windows' DLLs and those shipped
#    beside it;
#  - x86_64, the export boundary over test bodies (tests/windows) in a DLL
#    that a C host runs under wine64: structured exceptions caught with the
#    message intact, the host's control words kept, values returned, two
#    load/unload rounds and a process exit with the library loaded, nothing
#    torn down at the exit;
#  - x86_64, the real r120.dll driven by a C host (tests/windows/library_host.c)
#    under wine64 on an X server (Xvfb): the demo plant made by r120.exe,
#    DBSyncXE, SetEmpresa, the report window modeless and modal, each closed by
#    WM_CLOSE, a wrong password and a Portuguese message caught as structured
#    exceptions, LibExit, FreeLibrary, twice, then a process exit with the
#    library loaded; a folder missing one DLL gives LoadLibraryW's error 126;
#  - x86_64, r120.exe report (its demo plant above) under wine64, into a folder
#    named outside ASCII: the PDF text (emission time masked), the chamber
#    PDFs, the CSV files and the workbook's data the same as the Linux
#    build's (R120_LINUX_BUILD_DIR, default build) on the same database;
#  - x86_64, the R120 window shown by wine on Xvfb through r120-host.exe
#    (tests/windows/screens.sh): windows-filter-panel.png and
#    windows-preview.png saved in the x86_64 build folder;
#  - x86_64, the suites that load the library or its modules, under wine64
#    through CTest's cross-compiling emulator.
# Each part prints its time; each run of a Windows program is bounded.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
install_missing wine64 xvfb xauth xdotool x11-apps netpbm poppler-utils unzip

base=${R120_BUILD_WINDOWS_DIR:-build-windows}
w32=$base-i686
w64=$base-x86_64
for t in i686 x86_64; do
    [ -f "$base-$t/src/library/r120.dll" ] || scripts/build-windows.sh "$t"
done
w32=$(cd "$w32" && pwd)
w64=$(cd "$w64" && pwd)
kit64=$(sed -n 's/^R120_WINDOWS_KIT:[A-Z]*=//p' "$w64/CMakeCache.txt")

failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}
part() {
    echo "== $1"
    part_start=$SECONDS
}
part_done() {
    echo "   ($((SECONDS - part_start)) s)"
}

# Debian keeps the loader off the PATH, beside the package's other programs.
wine=$(command -v wine64 || true)
[ -n "$wine" ] || wine=/usr/lib/wine/wine64
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEPREFIX="$w64/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
run_wine() { # SECONDS PROGRAM ARGS...: under wine64, the kit's DLLs on WINEPATH
    local seconds=$1
    shift
    timeout "$seconds" cmake/wine-run.sh "$@"
}
stop_wine() { timeout 60 "$wineserver" -k 2>/dev/null || true; }

part "i686: the shipped r120.dll's exports and imports"
dll32=$w32/src/library/r120.dll
exports=$(i686-w64-mingw32-objdump -p "$dll32" \
    | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
echo "$exports"
expected=$(printf '%s\n' DBSyncXE Ex_F_RDisponibilidadeQuartos LibExit SetEmpresa)
[ "$exports" = "$expected" ] || fail "the export table is not exactly the four functions"

# The instructions of one function, up to its first call (its entry) or all.
body() {
    i686-w64-mingw32-objdump -d --no-show-raw-insn --disassemble="$1" "$dll32" \
        | awk -v f="<$1>:" '$2 == f {p = 1; next} p && /^$/ {exit} p'
}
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
# Imports: Windows' own DLLs, and those that ship beside it (scripts/deploy-windows.sh).
for dll in "$dll32" "$w64/src/library/r120.dll"; do
    objdump=i686-w64-mingw32-objdump
    [ "$dll" = "$dll32" ] || objdump=x86_64-w64-mingw32-objdump
    imports=$($objdump -p "$dll" | sed -n 's/^[[:space:]]*DLL Name: //p')
    echo "imports of $dll:" $imports
    while read -r name; do
        case ${name,,} in
        kernel32.dll | user32.dll | msvcrt.dll | odbc32.dll | advapi32.dll | shell32.dll) ;;
        qt5core.dll | qt5gui.dll | qt5widgets.dll | qt5printsupport.dll | sqlite3.dll | libhpdf.dll) ;;
        libstdc++-6.dll | libgcc_s_dw2-1.dll | libgcc_s_seh-1.dll | libwinpthread-1.dll) ;;
        *) fail "$(basename "$dll") imports $name, neither Windows' nor shipped beside it" ;;
        esac
    done <<<"$imports"
done
[ "$failed" -eq 0 ] && echo "ok: four exports, SetEmpresa undecorated; realigned entries; conventions; imports"
part_done

part "x86_64: the export boundary over test bodies under wine64"
boundary=$w64/boundary
mkdir -p "$boundary"
cxxflags=(-std=c++17 -O2 -Wall -Wextra -Werror -Isrc -Itests/windows)
x86_64-w64-mingw32-g++ "${cxxflags[@]}" -shared -static-libgcc -static-libstdc++ -Wl,--no-undefined \
    src/library/Exports.cpp src/library/ExportBoundary.cpp tests/windows/TestBodies.cpp \
    tests/windows/TestExports.cpp -o "$boundary/r120-boundary-test.dll"
x86_64-w64-mingw32-gcc -std=c11 -O2 -Wall -Wextra -Werror tests/windows/boundary_host.c \
    tests/windows/host_common.c -o "$boundary/boundary_host.exe"
status=0
# The first run creates the prefix (about a minute on a slow machine).
# The posix thread model's libwinpthread-1.dll comes from the kit (cmake/wine-run.sh).
root=$PWD
output=$(cd "$boundary" && timeout 300 "$root/cmake/wine-run.sh" boundary_host.exe r120-boundary-test.dll 2>&1) \
    || status=$?
stop_wine
echo "$output"
[ "$status" -eq 0 ] || fail "the boundary host ended with status $status"
! grep -q '^FAILED' <<<"$output" || fail "a check of the boundary host failed"
lifecycle=$(grep '^DllMain:' <<<"$output" || true)
expected_lifecycle="DllMain: loaded
DllMain: unloaded, everything released
DllMain: loaded
DllMain: unloaded, everything released
DllMain: loaded
DllMain: process exit, nothing torn down"
[ "$lifecycle" = "$expected_lifecycle" ] || fail "DllMain did not see the loads and the exit as expected"
part_done

part "x86_64: r120.dll under a C host, on the demo plant (wine64 on Xvfb)"
x86_64-w64-mingw32-gcc -std=c11 -O2 -Wall -Wextra -Werror tests/windows/library_host.c \
    tests/windows/host_common.c -o "$w64/library_host.exe"
# The C runtime of the host is Windows' own: no MinGW runtime DLL in its imports.
host_imports=$(x86_64-w64-mingw32-objdump -p "$w64/library_host.exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
! grep -qi 'libstdc\|libgcc\|winpthread' <<<"$host_imports" || fail "the C host imports a MinGW runtime"
demo=$w64/demo-db
export R120_DEMO_PASSWORD=demo R120_ROLE_PASSWORD=demo-role
rm -rf "$demo"
start=$SECONDS
run_wine 300 "$w64/apps/r120/r120.exe" demo-db "Z:$demo" >"$w64/demo-db.log" 2>&1 \
    || { cat "$w64/demo-db.log"; fail "r120.exe demo-db"; }
stop_wine # a wine server started without a display would keep the windows off the X server
echo "r120.exe demo-db: $((SECONDS - start)) s"
start=$SECONDS
status=0
output=$(QT_QPA_PLATFORM=windows timeout 600 xvfb-run -a -s "-screen 0 1280x1024x24" \
    cmake/wine-run.sh "$w64/library_host.exe" "Z:$w64/src/library/r120.dll" "sqlite:Z:$demo" 2>&1) \
    || status=$?
stop_wine
echo "$output" | grep -v '^X connection to'
echo "library_host: $((SECONDS - start)) s"
[ "$status" -eq 0 ] || fail "the C host ended with status $status"
! grep -q '^FAILED' <<<"$output" || fail "a check of the C host failed"
grep -q '^host: 0 failed checks; exiting with the library loaded' <<<"$output" \
    || fail "the C host did not reach its exit"

# A deploy folder missing one DLL: LoadLibraryW fails with 126 (module not
# found), nothing crashes.
missing=$w64/missing-dll
rm -rf "$missing" && mkdir -p "$missing"
cp "$w64/src/library/r120.dll" "$w64/library_host.exe" "$missing/"
for f in "$kit64"/bin/*.dll; do
    [ "$(basename "$f")" = libhpdf.dll ] || cp "$f" "$missing/"
done
status=0
output=$(cd "$missing" && WINEPATH= timeout 120 "$wine" library_host.exe --load-only "r120.dll" 2>&1 \
    | tr -d '\r') || status=$?
stop_wine
echo "without libhpdf.dll: $output (status $status)"
[ "$status" -eq 1 ] && grep -q '^load error: 126$' <<<"$output" \
    || fail "a folder without libhpdf.dll does not give LoadLibraryW's error 126"
part_done

part "x86_64: r120.exe report under wine64 against the Linux build, on the same demo plant"
linux_r120=${R120_LINUX_BUILD_DIR:-build}/apps/r120/r120
if [ ! -x "$linux_r120" ]; then
    fail "no Linux build of the r120 tool in $linux_r120 (scripts/build.sh, or set R120_LINUX_BUILD_DIR)"
else
    # A folder name outside ASCII: the tool's file names travel as UTF-16.
    win_out=$w64/saída-Câmara
    lin_out=$w64/saída-linux
    rm -rf "$win_out" "$lin_out"
    mkdir -p "$win_out" "$lin_out"
    report_args=(report --user DEMO --line 1 --slaughter 30/11/2026 --base 02/12/2026)
    start=$SECONDS
    R120_PASSWORD=demo run_wine 600 "$w64/apps/r120/r120.exe" "${report_args[@]}" \
        --database "sqlite:Z:$demo" --pdf "Z:$win_out/R120.pdf" --split-chambers "Z:$win_out/camaras" \
        --xlsx "Z:$win_out/R120.xlsx" --csv "Z:$win_out/csv" >"$w64/report.log" 2>&1 \
        || { cat "$w64/report.log"; fail "r120.exe report"; }
    stop_wine
    echo "r120.exe report: $((SECONDS - start)) s"
    R120_PASSWORD=demo timeout 600 "$linux_r120" "${report_args[@]}" --database "sqlite:$demo" \
        --pdf "$lin_out/R120.pdf" --split-chambers "$lin_out/camaras" --xlsx "$lin_out/R120.xlsx" \
        --csv "$lin_out/csv" >/dev/null || fail "the Linux r120 report"
    # PDF text with the emission time masked.
    pdf_text() { pdftotext -layout "$1" - | sed -E 's#[0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{1,2}:[0-9]{2}(:[0-9]{2})?#<emitido>#g'; }
    pdfs=0
    differing=0
    for f in "$lin_out"/R120.pdf "$lin_out"/camaras/*.pdf; do
        rel=${f#"$lin_out"/}
        pdfs=$((pdfs + 1))
        if [ ! -f "$win_out/$rel" ]; then
            fail "r120.exe did not write $rel"
            continue
        fi
        lines=$(diff <(pdf_text "$f") <(pdf_text "$win_out/$rel") | grep -c '^[<>]' || true)
        [ "$lines" -eq 0 ] || { differing=$((differing + lines)); fail "$rel: the PDF text differs ($lines lines)"; }
    done
    echo "PDF text against Linux: $pdfs files, $differing differing lines"
    [ "$(ls "$win_out/camaras" | wc -l)" -eq "$(ls "$lin_out/camaras" | wc -l)" ] \
        || fail "r120.exe wrote another number of chamber PDFs"
    diff -r "$lin_out/csv" "$win_out/csv" >/dev/null || fail "the CSV files differ"
    # The workbook's data (everything under xl/; not docProps' creation time).
    xlsx_data() { unzip -p "$1" 'xl/*'; }
    [ "$(xlsx_data "$lin_out/R120.xlsx" | md5sum)" = "$(xlsx_data "$win_out/R120.xlsx" | md5sum)" ] \
        || fail "the XLSX data differ"
    ! ls -A "$win_out" "$win_out/camaras" | grep -q '\.part$\|^\.r120' || fail "a temporary file was left"

    # Past Windows' 260-character limit, and a name outside the ANSI code page (1252): the PDF is
    # written; the workbook, whose library takes ANSI names, is refused with a clear message.
    deep="$win_out/relatórios-da-expedição-de-quartos-resfriados-câmaras-frias"
    deep="$deep/${deep##*/}/${deep##*/}/${deep##*/}/Камера-冷库"
    mkdir -p "$deep"
    pdf="Z:$deep/R120 disponibilidade de quartos.pdf"
    echo "a PDF path of ${#pdf} characters"
    R120_PASSWORD=demo run_wine 600 "$w64/apps/r120/r120.exe" "${report_args[@]}" \
        --database "sqlite:Z:$demo" --pdf "$pdf" >"$w64/report-long.log" 2>&1 \
        || { cat "$w64/report-long.log"; fail "r120.exe report to a long path"; }
    [ "$(pdf_text "$deep/R120 disponibilidade de quartos.pdf" | md5sum)" = "$(pdf_text "$lin_out/R120.pdf" | md5sum)" ] \
        || fail "the PDF under a long path differs from Linux's"
    status=0
    R120_PASSWORD=demo run_wine 600 "$w64/apps/r120/r120.exe" "${report_args[@]}" \
        --database "sqlite:Z:$demo" --xlsx "Z:$deep/R120.xlsx" >"$w64/report-ansi.log" 2>&1 || status=$?
    if [ "$status" -eq 0 ] || ! grep -q "planilha: o nome" "$w64/report-ansi.log"; then
        cat "$w64/report-ansi.log"
        fail "a workbook named outside the ANSI code page: no clear error (exit $status)"
    fi
    [ ! -e "$deep/R120.xlsx" ] || fail "a workbook appeared although its name was refused"
    stop_wine
fi
part_done

part "x86_64: the R120 window on Xvfb, screenshots in $w64"
start=$SECONDS
status=0
timeout 300 xvfb-run -a -s "-screen 0 1280x1024x24" tests/windows/screens.sh "$w64" "$demo" "$w64" \
    2>&1 | grep -v '^X connection to' || status=$?
stop_wine
[ "$status" -eq 0 ] || fail "the R120 window under wine"
echo "screens: $((SECONDS - start)) s"
part_done

part "x86_64: the suites under wine64 (CTest's emulator)"
# The suites labelled windows, which scripts/build-windows.sh built.
count=$(cd "$w64" && ctest -N -L '^windows$' | sed -n 's/^Total Tests: //p')
if [ "${count:-0}" -eq 0 ]; then
    fail "no suite carries the label windows in the x86_64 build"
else
    (cd "$w64" && QT_QPA_PLATFORM=offscreen timeout 1500 ctest --output-on-failure -j2 -L '^windows$') \
        || fail "a suite failed under wine64"
fi
stop_wine
part_done

if [ "$failed" -ne 0 ]; then
    echo "Windows checks: FAILED"
    exit 1
fi
echo "Windows checks: passed"
