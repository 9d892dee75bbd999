#!/usr/bin/env bash
# The fuzz job: installs clang and its libFuzzer runtime from Debian,
# builds the fuzz targets (fuzz/, everything instrumented with the address,
# undefined-behaviour and float-cast-overflow sanitizers) into ./build-fuzz
# (or $R120_FUZZ_BUILD_DIR), replays each target's seed corpus and past
# findings, then fuzzes each for $R120_FUZZ_SECONDS seconds (45 by default)
# and prints its executions. A crash stops the job; the input that caused it
# is kept in the build folder, to be added to fuzz/regressions/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
missing=()
for p in clang libclang-rt-14-dev; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build="${R120_FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${R120_FUZZ_SECONDS:-45}"
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DR120_FUZZ=ON \
    -DR120_BUILD_TESTS=OFF -DR120_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_all

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1
# The targets that need a Qt application hold Qt's offscreen screen to the end.
export ASAN_OPTIONS=fast_unwind_on_malloc=0
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0"
targets=$(sed -n 's/^set(R120_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/CMakeLists.txt)
for name in $targets; do
    fuzzer="$PWD/$build/fuzz/fuzz_$name"
    work="$PWD/$build/fuzz/run-$name"
    rm -rf "$work" && mkdir -p "$work/corpus"
    # Past findings first: each must run clean.
    if compgen -G "fuzz/regressions/$name/*" >/dev/null; then
        "$fuzzer" -runs=0 fuzz/regressions/"$name"/* 2>"$work/regressions.log" \
            || { cat "$work/regressions.log"; exit 1; }
    fi
    # New inputs go to the work folder; the seeds stay as they are.
    (cd "$work" && "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 corpus "$OLDPWD/fuzz/corpus/$name" >fuzz.log 2>&1) \
        || { tail -n 60 "$work/fuzz.log"; echo "fuzz_$name: finding kept in $work"; exit 1; }
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log")
    echo "fuzz_$name: $runs executions in ${seconds} s, no finding"
done
