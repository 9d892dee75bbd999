# Shared part of the Windows cross toolchains (x86_64-w64-mingw32.cmake,
# i686-w64-mingw32.cmake): Debian's MinGW-w64 compilers, posix thread model
# (the kit's Qt is built with it and imports libwinpthread-1.dll), and the
# dependency kit of ../shared/toolchains/windows-kit unpacked in R120_WINDOWS_KIT:
#   R120_WINDOWS_KIT=/path/to/unpacked/kit cmake --preset windows-x86_64
# (CMakePresets.json); scripts/build-windows.sh TARGET unpacks the kit and configures this way.
set(CMAKE_SYSTEM_NAME Windows)
set(_r120_triple ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)

# The posix variants by name, whatever update-alternatives chose.
foreach(_lang C CXX)
    if(_lang STREQUAL C)
        set(_tool gcc)
    else()
        set(_tool g++)
    endif()
    find_program(_r120_${_tool} NAMES ${_r120_triple}-${_tool}-posix ${_r120_triple}-${_tool})
    set(CMAKE_${_lang}_COMPILER ${_r120_${_tool}})
endforeach()
set(CMAKE_RC_COMPILER ${_r120_triple}-windres)

# The kit's folder travels to try_compile projects through the environment.
if(R120_WINDOWS_KIT)
    set(ENV{R120_WINDOWS_KIT} "${R120_WINDOWS_KIT}")
elseif(DEFINED ENV{R120_WINDOWS_KIT})
    set(R120_WINDOWS_KIT "$ENV{R120_WINDOWS_KIT}")
endif()
if(NOT R120_WINDOWS_KIT OR NOT EXISTS "${R120_WINDOWS_KIT}/lib/cmake/Qt5Core/Qt5CoreConfig.cmake")
    message(FATAL_ERROR "R120_WINDOWS_KIT must name an unpacked Windows dependency kit for "
        "${CMAKE_SYSTEM_PROCESSOR} (tar xJf ../shared/toolchains/windows-kit/kit-${CMAKE_SYSTEM_PROCESSOR}.tar.xz; "
        "../shared/toolchains/windows-kit/build.sh builds one); got '${R120_WINDOWS_KIT}'")
endif()
list(APPEND CMAKE_PREFIX_PATH "${R120_WINDOWS_KIT}")
set(CMAKE_FIND_ROOT_PATH /usr/${_r120_triple} "${R120_WINDOWS_KIT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Only the kit's .pc files (sqlite3, xlsxwriter): the host's would pass Linux libraries on.
set(ENV{PKG_CONFIG_LIBDIR} "${R120_WINDOWS_KIT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
# The kit's xlsxwriter.pc names the folder it was built in: the prefix is taken from where the
# .pc file lies instead.
set(PKG_CONFIG_ARGN --define-prefix)
