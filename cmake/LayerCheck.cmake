# The layer order of the code, and the check that keeps every include in it.
#
# The code lives in rooms (folders), and the rooms stand on floors. A file may
# include what its own room holds and what any room on a lower floor holds;
# a room on the same floor only where the table below lets it. Nothing
# includes upwards: the platform knows nothing of the suite, the session
# nothing of its windows, no window anything of the library that opens it.
#
#   6 apps          apps/host, apps/r120
#   5 library       src/library
#   4 reports       src/reports/quarters/run (the report without a window),
#                   src/reports/quarters/window (the window over the run),
#                   src/reports/quarters/tables (the run's data as tables)
#   3 search/forms  src/search, src/forms
#   2 session       src/session, src/integration, devdb/server (the embedded
#                   server's routines), devdb/demo (the demo plant, over
#                   the server)
#   1 platform      src/platform/db, src/platform/report (reads data sets),
#                   src/platform/ui
#
# A private header (*_p.h) serves the files beside it: only its own folder
# includes it.
#
# Used two ways: include()d by the configure, which then stops on the first
# tree that breaks the order, and as a script, which CTest runs so that an
# include written after the configure fails the suite:
#   cmake -DR120_SOURCE_DIR=<tree> -P LayerCheck.cmake
# Both print every offence as FILE:LINE, the include and the rule it breaks.

if(CMAKE_SCRIPT_MODE_FILE)
    cmake_minimum_required(VERSION 3.16)
endif()

# Floor names, lowest first.
set(R120_FLOORS platform session search/forms reports library apps)

# One entry per room: "FLOOR|ROOM|ROOMS OF THE SAME FLOOR IT MAY USE" (the
# last separated by commas). A file belongs to the room with the longest
# folder that holds it.
set(R120_ROOMS
    "1|src/platform/db|"
    "1|src/platform/report|src/platform/db"
    "1|src/platform/ui|"
    "2|src/session|"
    "2|devdb/server|"
    "2|devdb/demo|devdb/server"
    "2|src/integration|"
    "3|src/forms|"
    "3|src/search|"
    "4|src/reports/quarters/run|"
    "4|src/reports/quarters/window|src/reports/quarters/run"
    "4|src/reports/quarters/tables|src/reports/quarters/run"
    "5|src/library|"
    "6|apps/host|"
    "6|apps/r120|")

# The top folders whose code the check reads.
set(R120_LAYERED_DIRS src apps devdb)

# _r120_room_of(OUT_ROOM OUT_FLOOR OUT_SIBLINGS PATH): the room of PATH (a
# path relative to the source tree), its floor number and the same-floor
# rooms it may use; OUT_ROOM is empty when no room holds PATH.
function(_r120_room_of out_room out_floor out_siblings path)
    set(best_room "")
    set(best_floor "")
    set(best_siblings "")
    set(best_length 0)
    foreach(entry ${R120_ROOMS})
        string(REPLACE "|" ";" fields "${entry}")
        list(GET fields 0 floor)
        list(GET fields 1 room)
        list(LENGTH fields count)
        set(siblings "")
        if(count GREATER 2)
            list(GET fields 2 siblings)
            string(REPLACE "," ";" siblings "${siblings}")
        endif()
        string(LENGTH "${room}" length)
        string(FIND "${path}/" "${room}/" position)
        if(position EQUAL 0 AND length GREATER best_length)
            set(best_room "${room}")
            set(best_floor "${floor}")
            set(best_siblings "${siblings}")
            set(best_length ${length})
        endif()
    endforeach()
    set(${out_room} "${best_room}" PARENT_SCOPE)
    set(${out_floor} "${best_floor}" PARENT_SCOPE)
    set(${out_siblings} "${best_siblings}" PARENT_SCOPE)
endfunction()

# _r120_floor_name(OUT FLOOR): the name of floor number FLOOR.
function(_r120_floor_name out floor)
    math(EXPR index "${floor} - 1")
    list(GET R120_FLOORS ${index} name)
    set(${out} "${name}" PARENT_SCOPE)
endfunction()

# _r120_line_of(OUT CONTENT TEXT): the line number, counted from 1, where TEXT
# first appears in CONTENT.
function(_r120_line_of out content text)
    string(FIND "${content}" "${text}" position)
    string(SUBSTRING "${content}" 0 ${position} before)
    string(REGEX MATCHALL "\n" breaks "${before}")
    list(LENGTH breaks count)
    math(EXPR line "${count} + 1")
    set(${out} ${line} PARENT_SCOPE)
endfunction()

# r120_check_layers(SOURCE_DIR): reads every include of the code under
# SOURCE_DIR's src/, apps/ and devdb/ and stops with the list of offences
# when one breaks the order above. An include the check cannot find in the
# tree (a system, Qt or generated header) is not the tree's business.
function(r120_check_layers source_dir)
    get_filename_component(root "${source_dir}" ABSOLUTE)
    set(globs)
    foreach(dir ${R120_LAYERED_DIRS})
        foreach(extension h hpp c cc cpp)
            list(APPEND globs "${root}/${dir}/*.${extension}")
        endforeach()
    endforeach()
    file(GLOB_RECURSE files ${globs})
    list(SORT files)

    set(offences)
    set(checked 0)
    foreach(file ${files})
        file(RELATIVE_PATH rel "${root}" "${file}")
        _r120_room_of(room floor siblings "${rel}")
        if(NOT room)
            list(APPEND offences "${rel}: in no room of the layer order (add its folder to R120_ROOMS in cmake/LayerCheck.cmake)")
            continue()
        endif()
        get_filename_component(dir "${file}" DIRECTORY)
        file(READ "${file}" content)
        # Each match starts at a line break (or the file's start), so only
        # directives at the head of a line count.
        string(REGEX MATCHALL "(^|\n)[ \t]*#[ \t]*include[ \t]*[\"<][^\">\n]+[\">]" directives "${content}")
        foreach(directive ${directives})
            math(EXPR checked "${checked} + 1")
            string(REGEX REPLACE "^\n?[ \t]*#[ \t]*include[ \t]*([\"<])([^\">\n]+)[\">]$" "\\1;\\2" parts "${directive}")
            list(GET parts 0 quote)
            list(GET parts 1 name)
            # The compiler's search: a quoted name beside the file first, then
            # the include folders every module has (src/ and the tree's root).
            set(candidates "${root}/src/${name}" "${root}/${name}")
            if(quote STREQUAL "\"")
                list(INSERT candidates 0 "${dir}/${name}")
            endif()
            set(target "")
            foreach(candidate ${candidates})
                if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
                    get_filename_component(target "${candidate}" ABSOLUTE)
                    break()
                endif()
            endforeach()
            if(NOT target)
                continue()
            endif()
            file(RELATIVE_PATH target_rel "${root}" "${target}")
            _r120_room_of(target_room target_floor unused "${target_rel}")
            set(rule "")
            if(NOT target_room)
                set(rule "${target_rel} is in no room of the layer order: shipped code includes only rooms")
            elseif(NOT target_room STREQUAL room)
                _r120_floor_name(floor_name ${floor})
                _r120_floor_name(target_floor_name ${target_floor})
                if(target_floor GREATER floor)
                    set(rule "${room} (floor ${floor}, ${floor_name}) includes ${target_room} (floor ${target_floor}, ${target_floor_name}), above it: a room uses only lower floors")
                elseif(target_floor EQUAL floor AND NOT target_room IN_LIST siblings)
                    set(rule "${room} includes ${target_room}, on its own floor (${floor}, ${floor_name}), which the layer order does not let it use")
                endif()
            endif()
            if(NOT rule AND target_rel MATCHES "_p\\.h$")
                get_filename_component(target_dir "${target}" DIRECTORY)
                if(NOT target_dir STREQUAL dir)
                    file(RELATIVE_PATH target_dir_rel "${root}" "${target_dir}")
                    set(rule "${target_rel} is private to ${target_dir_rel}/: only the files beside it include it")
                endif()
            endif()
            if(rule)
                string(STRIP "${directive}" text)
                _r120_line_of(line "${content}" "${text}")
                list(APPEND offences "${rel}:${line}: ${text}: ${rule}")
            endif()
        endforeach()
    endforeach()

    list(LENGTH files file_count)
    if(offences)
        list(LENGTH offences offence_count)
        list(JOIN offences "\n  " text)
        message(FATAL_ERROR "Includes against the layer order (cmake/LayerCheck.cmake), ${offence_count}:\n  ${text}\n")
    endif()
    message(STATUS "Layer order: ${checked} includes of ${file_count} files keep it")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT R120_SOURCE_DIR)
        message(FATAL_ERROR "LayerCheck.cmake needs -DR120_SOURCE_DIR=<source tree>")
    endif()
    r120_check_layers("${R120_SOURCE_DIR}")
endif()
