# 64-bit Windows build (MinGW-w64, Debian's cross compilers) against the dependency kit in
# R120_WINDOWS_KIT. The programs it builds run here under wine64: tests and generator steps go
# through cmake/wine-run.sh (CTest's cross-compiling emulator).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/windows-mingw.cmake)
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()
