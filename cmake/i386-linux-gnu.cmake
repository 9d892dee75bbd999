# Toolchain for the 32-bit x86 build on a 64-bit Debian, with the i386
# multiarch packages (see scripts/test32.sh):
#   cmake --preset i386 (CMakePresets.json: build-i386)
# The compilers are the native ones with -m32; moc, rcc and uic stay the
# 64-bit tools (Debian's i386 Qt CMake files point at /usr/lib/qt5/bin).
# Where the kernel cannot run 32-bit programs, tests run under qemu-i386.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_ASM_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)

list(APPEND CMAKE_PREFIX_PATH /usr/lib/i386-linux-gnu/cmake)
# Only the i386 .pc files: the 64-bit ones would pass 64-bit libraries on.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)

# The 32-bit loader runs directly where the kernel has IA-32 support (or a
# binfmt handler); otherwise every test and generator step that runs a
# built program goes through the user-mode emulator.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    execute_process(COMMAND /lib/ld-linux.so.2 --version
                    RESULT_VARIABLE _r120_i386_runs OUTPUT_QUIET ERROR_QUIET)
    if(NOT _r120_i386_runs EQUAL 0)
        find_program(R120_QEMU_I386 qemu-i386)
        if(R120_QEMU_I386)
            set(CMAKE_CROSSCOMPILING_EMULATOR ${R120_QEMU_I386})
        else()
            message(WARNING "32-bit programs do not run here and qemu-i386 is missing: "
                            "the tests will not start")
        endif()
    endif()
endif()
