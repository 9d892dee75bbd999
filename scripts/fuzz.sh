#!/usr/bin/env bash
# The fuzz job: installs clang and its libFuzzer runtime from Debian,
# builds the fuzz targets (CMakePresets.json's fuzz configuration: fuzz/,
# everything instrumented with the address, undefined-behaviour and
# float-cast-overflow sanitizers) into ./build-fuzz
# (or $R120_FUZZ_BUILD_DIR), replays each target's seed corpus and past
# findings, then fuzzes each for $R120_FUZZ_SECONDS seconds (45 by default),
# as many targets at a time as there are processors, and prints each one's
# executions. A crash fails the job; the input that caused it is kept in the
# build folder, to be added to fuzz/regressions/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
scripts/install-deps.sh
install_missing clang libclang-rt-14-dev

build="${R120_FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${R120_FUZZ_SECONDS:-45}"
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_all
build="$(cd "$build" && pwd)"

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1
# The targets that need a Qt application hold Qt's offscreen screen to the end.
export ASAN_OPTIONS=fast_unwind_on_malloc=0
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0"

# One target: past findings first (each must run clean), then fuzzing, new
# inputs going to the work folder while the seeds stay as they are. Prints
# its result; fails on a finding.
fuzz_target() {
    local name=$1
    local fuzzer="$build/fuzz/fuzz_$name"
    local work="$build/fuzz/run-$name"
    rm -rf "$work" && mkdir -p "$work/corpus"
    if compgen -G "fuzz/regressions/$name/*" >/dev/null; then
        if ! "$fuzzer" -runs=0 -timeout=10 fuzz/regressions/"$name"/* 2>"$work/regressions.log"; then
            cat "$work/regressions.log"
            echo "fuzz_$name: a past finding fails again"
            return 1
        fi
    fi
    if ! (cd "$work" && "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 corpus "$OLDPWD/fuzz/corpus/$name" >fuzz.log 2>&1); then
        tail -n 60 "$work/fuzz.log"
        echo "fuzz_$name: finding kept in $work"
        return 1
    fi
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log")
    echo "fuzz_$name: $runs executions in ${seconds} s, no finding"
}

targets=$(sed -n 's/^set(R120_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/CMakeLists.txt)
declare -A pids=()
for name in $targets; do
    while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do sleep 1; done
    fuzz_target "$name" &
    pids[$name]=$!
done
failed=0
for name in $targets; do
    wait "${pids[$name]}" || failed=1
done
exit "$failed"
