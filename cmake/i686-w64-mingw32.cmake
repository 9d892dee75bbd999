# 32-bit Windows build, the shipped one (MinGW-w64, Debian's cross compilers, DWARF-2
# unwinding) against the dependency kit in R120_WINDOWS_KIT. No 32-bit Windows program runs
# on this machine: the build is checked statically (scripts/build-windows.sh).
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/windows-mingw.cmake)
