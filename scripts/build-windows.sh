#!/usr/bin/env bash
# The Windows build from a prebuilt dependency kit, for one target:
#   scripts/build-windows.sh i686|x86_64
# Unpacks ../shared/toolchains/windows-kit/kit-TARGET.tar.xz into BUILD/kit (once; or uses the
# unpacked kit named by R120_WINDOWS_KIT), configures with CMakePresets.json's windows-TARGET
# (cmake/TARGET-w64-mingw32.cmake) and builds into ./build-windows-TARGET (or $R120_BUILD_WINDOWS_DIR-TARGET): r120.dll, r120-host.exe,
# r120.exe and, for x86_64 (whose programs run here under wine64), the library's test build
# and the suites labelled windows (scripts/test-windows.sh runs them).
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/build-windows.sh i686|x86_64}
case $target in
i686 | x86_64) ;;
*) echo "unknown target '$target': i686 or x86_64" >&2; exit 2 ;;
esac
. scripts/packages.sh
install_missing "g++-mingw-w64-${target/_/-}-posix" libz-mingw-w64-dev cmake pkg-config make xz-utils ccache

build=${R120_BUILD_WINDOWS_DIR:-build-windows}-$target
mkdir -p "$build"
build=$(cd "$build" && pwd)
kits=../shared/toolchains/windows-kit
if [ -n "${R120_WINDOWS_KIT:-}" ]; then
    kit=$(cd "$R120_WINDOWS_KIT" && pwd)
else
    kit=$build/kit
    if [ ! -f "$kit/lib/cmake/Qt5Core/Qt5CoreConfig.cmake" ]; then
        if [ ! -f "$kits/kit-$target.tar.xz" ]; then
            echo "No Windows dependency kit for $target: $kits/kit-$target.tar.xz is missing." >&2
            echo "Build it with $kits/build.sh $target PREFIX (about an hour on two cores)" >&2
            echo "and pack it there, or set R120_WINDOWS_KIT to an unpacked kit." >&2
            exit 1
        fi
        rm -rf "$kit" && mkdir -p "$kit"
        tar xJf "$kits/kit-$target.tar.xz" -C "$kit"
    fi
fi

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
type=()
[ -z "${R120_BUILD_TYPE:-}" ] || type=(-DCMAKE_BUILD_TYPE="$R120_BUILD_TYPE")
R120_WINDOWS_KIT=$kit cmake --preset "windows-$target" -B "$build" "${type[@]}" "${launcher[@]}" \
    >"$build/configure.log" || { cat "$build/configure.log"; exit 1; }
tests=OFF
[ "$target" = x86_64 ] && tests=ON
targets=(r120 r120-host r120_cli)
if [ "$tests" = ON ]; then
    # The suites that run under wine64 carry the label windows (they load the library or its
    # modules in their own process); suites that start Linux programs (pdftotext, the host)
    # stay native. Each suite's program has the suite's name.
    mapfile -t suites < <(cd "$build" && ctest -N -L '^windows$' | sed -n 's/^ *Test *#[0-9]*: \(tst_[a-z0-9_]*\)$/\1/p')
    targets+=("${suites[@]}" r120_testbuild)
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"
echo "built for $target in $build"
