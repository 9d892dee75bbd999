# r120_check_sources(sources...)
# Stops the configure when a listed source is missing (renamed or deleted
# without updating the list), and records the test sources so that
# r120_check_tests_registered() can tell a test file nobody builds.
function(r120_check_sources)
    foreach(source ${ARGN})
        if(source MATCHES "^\\$<")
            continue()
        endif()
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
        if(NOT EXISTS ${path})
            message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE} lists ${source}, which does not exist")
        endif()
        set_property(GLOBAL APPEND PROPERTY R120_LISTED_SOURCES ${path})
    endforeach()
endfunction()

# r120_check_tests_registered()
# Every tests/**/tst_*.cpp must be listed by some test folder: a test file
# that was renamed or added without a line in its CMakeLists.txt stops the
# configure instead of dropping out of CTest.
function(r120_check_tests_registered)
    file(GLOB_RECURSE present ${PROJECT_SOURCE_DIR}/tests/tst_*.cpp)
    get_property(listed GLOBAL PROPERTY R120_LISTED_SOURCES)
    set(unlisted)
    foreach(file ${present})
        if(NOT file IN_LIST listed)
            file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${file})
            list(APPEND unlisted ${name})
        endif()
    endforeach()
    if(unlisted)
        list(JOIN unlisted "\n  " names)
        message(FATAL_ERROR "Test sources no CMakeLists.txt lists (add them with r120_add_test):\n  ${names}")
    endif()
endfunction()

# r120_add_module(name SOURCES... [DEPS targets...])
# One static target per module; everything is position independent so that the
# modules link into the one shared library.
function(r120_add_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    r120_check_sources(${ARG_SOURCES})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
    if(ARG_DEPS)
        target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    endif()
endfunction()

# r120_add_test(subject SOURCES... [DEPS targets...] [LABELS labels...])
# Creates tst_<subject>, a Qt Test executable, and registers it with CTest to
# run offscreen, with the CTest labels given (see r120_label_tests).
function(r120_add_test subject)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
    set(target tst_${subject})
    r120_check_sources(${ARG_SOURCES})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE Qt5::Test ${ARG_DEPS})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;R120_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
        TIMEOUT 300)
    if(ARG_LABELS)
        r120_label_tests(${ARG_LABELS} TESTS ${target})
    endif()
endfunction()

# r120_label_tests(labels... TESTS tests...)
# Adds CTest labels to tests of the current folder. The scripts choose suites
# by label, never by name:
#   windows              the x86_64 Windows build builds it and runs it under
#                        wine64 (scripts/build-windows.sh, scripts/test-windows.sh);
#   no-i386-<reason>     the 32-bit build (scripts/test32.sh) leaves it out, for
#                        the reason the label names:
#     no-i386-qprocess     starts a program through QProcess (the r120 tool,
#                          the host, pdftotext, unzip, node), which the
#                          user-mode emulator qemu-i386 cannot run;
#     no-i386-odbc-server  needs its own PostgreSQL server behind the 64-bit
#                          ODBC driver (tests/support/PostgresCluster.h), which
#                          it starts through QProcess;
#     no-i386-x-server     runs on a real X server under xvfb-run;
#     no-i386-tree-check   checks the source tree, not a built program: the
#                          native build runs it;
#     no-i386-emulator-memory  measures the process's resident memory, which
#                          under qemu-i386 holds the emulator's own translated
#                          code too (it grows by tens of MB over a run).
# A test named here that does not exist stops the configure.
function(r120_label_tests)
    cmake_parse_arguments(ARG "" "" "TESTS" ${ARGN})
    set(labels ${ARG_UNPARSED_ARGUMENTS})
    if(NOT labels OR NOT ARG_TESTS)
        message(FATAL_ERROR "r120_label_tests needs labels and TESTS")
    endif()
    foreach(label ${labels})
        if(NOT label MATCHES "^(windows|no-i386-(qprocess|odbc-server|x-server|tree-check|emulator-memory))$")
            message(FATAL_ERROR "${CMAKE_CURRENT_LIST_FILE}: unknown test label '${label}' "
                "(cmake/R120Helpers.cmake lists the labels and what each means)")
        endif()
    endforeach()
    set_property(TEST ${ARG_TESTS} APPEND PROPERTY LABELS ${labels})
endfunction()
