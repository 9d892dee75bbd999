#!/usr/bin/env bash
# The sanitizer job: builds every suite with the address (and leak),
# undefined-behaviour and float-cast-overflow sanitizers into ./build-asan
# (or $R120_ASAN_BUILD_DIR), optimised lightly so that the build stays
# short, with Q_ASSERT checked (every other build compiles it out: the
# sanitize configuration of CMakePresets.json), and runs them offscreen.
# Any finding or failed assertion fails the suite that made it.
# Leaks are checked at every program's exit; the suppressions
# (scripts/lsan-suppressions.txt) are for two libraries' own leaks: Qt's
# offscreen platform plugin and PostgreSQL's ODBC driver.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build="${R120_ASAN_BUILD_DIR:-build-asan}"
cmake --preset sanitize -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)"

# Full allocation stacks, so that the suppression finds the plugin frame.
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
# Left out: tst_previewscreen and the tst_hostscreen runs, the suites on a real X
# server (xvfb-run). Debian 12's libxkbcommon-x11 reads past a reply buffer
# (strndup) while Qt's xcb plugin starts, before any of our code runs; the
# same preview runs offscreen in tst_preview7, and the same host in tst_host.
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" \
    -E '^(tst_previewscreen|tst_hostscreen_.*|hostscreen_locale_.*)$' ${R120_ASAN_CTEST_ARGS:-}
