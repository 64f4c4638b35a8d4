# The modeller's guide as a test, run by CTest as `cmake -D... -P GuideTest.cmake`: every
# example project of GUIDE is taken out of it, built against the installed package (PREFIX)
# outside this source tree, and run; what each program writes must be what the guide shows.
#
# The guide marks its examples in the info line of each fenced block:
#   ```cpp file=shop/Shop.cpp             a file of project `shop`; blocks of one file are
#                                         joined in their order in the guide
#   ```text output=shop/shop              what program `shop` of project `shop` writes on
#                                         standard output (stream=stderr: on standard error;
#                                         exit=N: and its exit code, 0 when not given)
#   ```text output=shop/shop-batch:seven args=--replication,7 save=7.json
#                                         a run of `shop-batch` with arguments (split at
#                                         commas), named `seven`; such runs share one folder
#                                         of their project, in the guide's order, and save=
#                                         keeps the standard output there as a file
# A stream of a program that the guide shows nothing of must stay empty. A comment
#   <!-- window-run shop/shop-desktop same-as=shop/shop -->
# runs that desktop program under the offscreen platform with AutoRun.cpp beside it (Start,
# then its summary at the end of the run); it must write what the other program does.
#
# WORK_DIR is emptied first; SOURCE_DIR is the folder of this script, GENERATOR and CXX those
# of the build.

cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/../support/RunOrFail.cmake)

# A name for variables: shop/shop-desktop -> shop_shop_desktop.
function(key_of program out)
    string(MAKE_C_IDENTIFIER "${program}" key)
    set(${out} ${key} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(sources ${WORK_DIR}/src)
set(expected ${WORK_DIR}/expected)
file(MAKE_DIRECTORY ${sources} ${expected})

# Take the fenced blocks apart, one at a time. The text is never made a list: C++ is full of
# semicolons.
file(READ ${GUIDE} text)
string(REGEX MATCHALL "<!-- window-run [^ ]+ same-as=[^ ]+ -->" windowRuns "${text}")
string(PREPEND text "\n")
set(files "")
set(programs "")
set(blockCount 0)
while(TRUE)
    string(FIND "${text}" "\n```" open)
    if(open EQUAL -1)
        break()
    endif()
    math(EXPR infoStart "${open} + 4")
    string(SUBSTRING "${text}" ${infoStart} -1 text)
    string(FIND "${text}" "\n" end)
    if(end EQUAL -1)
        message(FATAL_ERROR "${GUIDE}: a fence at its end opens no block")
    endif()
    string(SUBSTRING "${text}" 0 ${end} info)
    math(EXPR bodyStart "${end} + 1")
    string(SUBSTRING "${text}" ${bodyStart} -1 text)
    # The closing fence: "```" at the start of a line.
    string(FIND "\n${text}" "\n```" close)
    if(close EQUAL -1)
        message(FATAL_ERROR "${GUIDE}: the block `${info}` is never closed")
    endif()
    set(body "")
    if(close GREATER 0)
        math(EXPR bodyLength "${close} - 1")
        string(SUBSTRING "${text}" 0 ${bodyLength} body)
        string(APPEND body "\n")
    endif()
    string(SUBSTRING "${text}" ${close} -1 text)
    string(FIND "${text}" "\n" end)
    if(end EQUAL -1)
        set(text "")
    else()
        string(SUBSTRING "${text}" ${end} -1 text)
    endif()

    if(info MATCHES "(^| )file=([^ ]+)")
        set(name ${CMAKE_MATCH_2})
        if(NOT name MATCHES "^[A-Za-z0-9_-]+/[A-Za-z0-9_./-]+$" OR name MATCHES "\\.\\.")
            message(FATAL_ERROR "${GUIDE}: file=${name} is no file of a project folder")
        endif()
        if(NOT name IN_LIST files)
            list(APPEND files ${name})
            file(WRITE ${sources}/${name} "")
        endif()
        file(APPEND ${sources}/${name} "${body}")
        math(EXPR blockCount "${blockCount} + 1")
    elseif(info MATCHES "(^| )output=([^ ]+)")
        set(program ${CMAKE_MATCH_2})
        set(stream stdout)
        if(info MATCHES "(^| )stream=stderr( |$)")
            set(stream stderr)
        endif()
        key_of(${program} key)
        if(NOT program IN_LIST programs)
            list(APPEND programs ${program})
            set(${key}_exit 0)
        endif()
        if(info MATCHES "(^| )exit=([0-9]+)")
            set(${key}_exit ${CMAKE_MATCH_2})
        endif()
        if(info MATCHES "(^| )args=([^ ]+)")
            string(REPLACE "," ";" ${key}_args "${CMAKE_MATCH_2}")
        endif()
        if(info MATCHES "(^| )save=([A-Za-z0-9_.-]+)( |$)")
            set(${key}_save ${CMAKE_MATCH_2})
        endif()
        file(WRITE ${expected}/${key}.${stream} "${body}")
        math(EXPR blockCount "${blockCount} + 1")
    endif()
endwhile()
if(NOT files OR NOT programs)
    message(FATAL_ERROR "${GUIDE}: no example files or no outputs marked")
endif()
message(STATUS "${blockCount} marked blocks: ${files}")

# Every project folder with a CMakeLists.txt, configured and built as its reader would.
set(options -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release)
set(projects "")
foreach(name IN LISTS files)
    if(name MATCHES "^([^/]+)/CMakeLists.txt$")
        list(APPEND projects ${CMAKE_MATCH_1})
    endif()
endforeach()
foreach(project IN LISTS projects)
    run(${CMAKE_COMMAND} -S ${sources}/${project} -B ${WORK_DIR}/build/${project} ${options})
    # Configured as the reader would for the programs without windows: the core alone, so
    # that no Qt is looked for (nor its warnings printed where there is no display).
    file(STRINGS ${WORK_DIR}/build/${project}/CMakeCache.txt qtEntries REGEX "^Qt6")
    if(qtEntries)
        message(SEND_ERROR "${project}: configured without options, it looks for Qt: ${qtEntries}")
    endif()
    run(${CMAKE_COMMAND} --build ${WORK_DIR}/build/${project} -j2)
endforeach()

# Compares what a program wrote on `stream` with what the guide shows (nothing when it shows
# nothing).
function(expect program stream actual)
    key_of(${program} key)
    set(shown "")
    if(EXISTS ${expected}/${key}.${stream})
        file(READ ${expected}/${key}.${stream} shown)
    endif()
    if(NOT actual STREQUAL shown)
        set(written ${WORK_DIR}/actual/${key}.${stream})
        file(WRITE ${written} "${actual}")
        file(TOUCH ${expected}/${key}.${stream})
        # The difference as diff shows it: the message of CMake would rewrap the lines.
        execute_process(COMMAND diff -u --label "the guide" --label "${program}"
            ${expected}/${key}.${stream} ${written})
        message(SEND_ERROR "${program} wrote other text on ${stream} than the guide shows (above)")
    endif()
endfunction()

# Each program runs in a folder of its own, as a reader would run it from the shell.
foreach(program IN LISTS programs)
    key_of(${program} key)
    string(REPLACE "/" ";" parts ${program})
    list(GET parts 0 project)
    list(GET parts 1 executable)
    set(folder ${WORK_DIR}/run/${key})
    if(executable MATCHES "^([^:]+):")
        set(executable ${CMAKE_MATCH_1})
        set(folder ${WORK_DIR}/run/${project}-runs)
    endif()
    file(MAKE_DIRECTORY ${folder})
    execute_process(COMMAND ${WORK_DIR}/build/${project}/${executable} ${${key}_args} WORKING_DIRECTORY ${folder}
        RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
    if(DEFINED ${key}_save)
        file(WRITE ${folder}/${${key}_save} "${out}")
    endif()
    if(NOT result STREQUAL ${key}_exit)
        message(SEND_ERROR "${program}: exit ${result}, the guide says ${${key}_exit}\nstderr: ${err}")
    endif()
    expect(${program} stdout "${out}")
    expect(${program} stderr "${err}")
    message(STATUS "${program}: ran, exit ${result}")
endforeach()

# The desktop programs: the project once more with the auto-run beside the program.
foreach(directive IN LISTS windowRuns)
    string(REGEX MATCH "window-run ([^/ ]+)/([^ ]+) same-as=([^ ]+)" directive "${directive}")
    set(project ${CMAKE_MATCH_1})
    set(executable ${CMAKE_MATCH_2})
    set(sameAs ${CMAKE_MATCH_3})
    if(NOT sameAs IN_LIST programs)
        message(FATAL_ERROR "window-run ${project}/${executable}: the guide shows no output of ${sameAs}")
    endif()
    set(build ${WORK_DIR}/build/window-${project})
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/window -B ${build} ${options} -DGUIDE_PROJECT=${sources}/${project}
        -DGUIDE_PROGRAM=${executable})
    run(${CMAKE_COMMAND} --build ${build} -j2 --target ${executable})
    set(folder ${WORK_DIR}/run/window-${project})
    file(MAKE_DIRECTORY ${folder})
    execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${build}/project/${executable}
        WORKING_DIRECTORY ${folder} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 120)
    if(NOT result EQUAL 0)
        message(SEND_ERROR "${project}/${executable} in the window: exit ${result}\nstderr: ${err}")
    endif()
    expect(${sameAs} stdout "${out}")
    message(STATUS "${project}/${executable}: ran in the window")
endforeach()
