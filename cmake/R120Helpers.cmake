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

# r120_add_test(subject SOURCES... [DEPS targets...])
# Creates tst_<subject>, a Qt Test executable, and registers it with CTest to
# run offscreen.
function(r120_add_test subject)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    set(target tst_${subject})
    r120_check_sources(${ARG_SOURCES})
    add_executable(${target} ${ARG_SOURCES})
    target_link_libraries(${target} PRIVATE Qt5::Test ${ARG_DEPS})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;R120_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
        TIMEOUT 300)
endfunction()
