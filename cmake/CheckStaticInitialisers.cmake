# cmake -DNM=<nm> -DLIBRARY=<file> -P CheckStaticInitialisers.cmake
#
# Fails when LIBRARY runs a static initialiser of its own at load time (a
# global object with a constructor or a destructor): the library's load step
# may run before any of them, so the library holds no such object. The
# compiler names each file's initialiser _GLOBAL__sub_I_<file>; the only one
# allowed is the resource registration that Qt's rcc writes (qrc_*).
# Needs the library's symbol table: a stripped library fails too.

foreach(var NM LIBRARY)
    if(NOT ${var})
        message(FATAL_ERROR "CheckStaticInitialisers.cmake needs -D${var}=...")
    endif()
endforeach()

execute_process(COMMAND ${NM} ${LIBRARY}
    OUTPUT_VARIABLE symbols ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} ${LIBRARY} failed (${status}): ${errors}")
endif()
if(NOT symbols MATCHES "\n[0-9a-fA-F]+ t ")
    # A stripped library would pass without being looked at.
    message(FATAL_ERROR "${LIBRARY} has no local symbols (stripped?): nothing to check")
endif()

string(REGEX MATCHALL "_GLOBAL__sub_I_[^\n]*" initialisers "${symbols}")
set(offenders)
foreach(symbol ${initialisers})
    string(REGEX REPLACE "^_GLOBAL__sub_I_(.*)$" "\\1" file "${symbol}")
    if(NOT file MATCHES "^qrc_")
        list(APPEND offenders ${file})
    endif()
endforeach()
if(offenders)
    list(REMOVE_DUPLICATES offenders)
    list(JOIN offenders "\n  " names)
    message(FATAL_ERROR "${LIBRARY} builds objects at load time, in:\n  ${names}\n"
        "Use compile-time constants (constexpr, QLatin1String, std::array) or a "
        "function-local static instead of a global object.")
endif()
message(STATUS "${LIBRARY}: no static initialiser (Qt's resource registration aside)")
