# The package tests, run by CTest as `cmake -D... -P PackageTest.cmake`:
#   STEP=install     installs the build (BUILD_DIR) into WORK_DIR/prefix and checks what is there
#   STEP=consumer    configures, builds and runs the project CONSUMER (headless, desktop)
#                    against that prefix with the compiler CXX (of CXX_ID), without link-time
#                    optimisation and, for g++, without its linker plugin: only machine code
#                    links
#   STEP=subproject  the same model through add_subdirectory of the source tree (PROJECT_DIR),
#                    where GoogleTest cannot be found
# SOURCE_DIR is the folder of this script and of the projects.
# Each step starts from an empty folder of its own under WORK_DIR.

cmake_minimum_required(VERSION 3.25)

set(expected "clock 20.00, Line: passed 12, longest 3, waited 2.00 on average")
set(prefix ${WORK_DIR}/prefix)

include(${CMAKE_CURRENT_LIST_DIR}/../support/RunOrFail.cmake)

# Runs the program; its standard output must be the walkers' summary.
function(expect_summary)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors
        TIMEOUT 120)
    string(STRIP "${output}" output)
    if(NOT result EQUAL 0 OR NOT output STREQUAL expected)
        message(FATAL_ERROR "${ARGN}: exit ${result}\nstdout: ${output}\nexpected: ${expected}\nstderr: ${errors}")
    endif()
    message(STATUS "${ARGN}: ${output}")
endfunction()

function(configure_and_build source build)
    file(REMOVE_RECURSE ${build})
    run(${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR} ${ARGN})
    run(${CMAKE_COMMAND} --build ${build} -j2)
endfunction()

if(STEP STREQUAL "install")
    file(REMOVE_RECURSE ${prefix})
    run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

    # Every header under include/orvek/<layer>/, and every project header it includes is
    # installed too (<orvek/...>): a model compiles against the package alone. None includes
    # Boost: the context switch stays inside the libraries.
    file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/*)
    list(LENGTH headers count)
    if(count EQUAL 0 OR NOT EXISTS ${prefix}/include/orvek/kernel/Kernel.h)
        message(FATAL_ERROR "no headers under ${prefix}/include/orvek")
    endif()
    foreach(header IN LISTS headers)
        if(NOT header MATCHES "^orvek/[a-z]+/[A-Za-z0-9_]+\\.h$")
            message(FATAL_ERROR "installed outside include/orvek/<layer>/: include/${header}")
        endif()
        file(STRINGS ${prefix}/include/${header} includes REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS includes)
            if(line MATCHES "[<\"]boost/")
                message(FATAL_ERROR "include/${header} includes Boost: ${line}")
            elseif(line MATCHES "\"")
                message(FATAL_ERROR "include/${header} includes a header by a quoted name: ${line}")
            elseif(line MATCHES "<(orvek/[^>]+)>" AND NOT EXISTS ${prefix}/include/${CMAKE_MATCH_1})
                message(FATAL_ERROR "include/${header} includes <${CMAKE_MATCH_1}>, which is not installed")
            endif()
        endforeach()
    endforeach()
    message(STATUS "${count} headers, all includes resolved under include/orvek")

    file(GLOB_RECURSE config ${prefix}/*/OrvekConfig.cmake)
    if(NOT config)
        message(FATAL_ERROR "no OrvekConfig.cmake under ${prefix}")
    endif()
    string(REPLACE "," ";" libraries "${LIBRARIES}")
    foreach(library IN LISTS libraries)
        file(GLOB_RECURSE archive ${prefix}/*/lib${library}.a)
        if(NOT archive)
            message(FATAL_ERROR "lib${library}.a is not installed")
        endif()
    endforeach()

elseif(STEP STREQUAL "consumer")
    get_filename_component(compilerName ${CXX} NAME)
    set(build ${WORK_DIR}/${CONSUMER}-${compilerName})
    set(options -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF)
    if(CXX_ID STREQUAL "GNU")
        # Without the plugin the linker cannot read g++'s intermediate code either.
        list(APPEND options -DCMAKE_EXE_LINKER_FLAGS=-fno-use-linker-plugin)
    endif()
    if(CONSUMER STREQUAL "headless")
        # The Qt-free core must not need Qt.
        list(APPEND options -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON)
        configure_and_build(${SOURCE_DIR}/headless ${build} ${options})
        expect_summary(${build}/walkers)
    else()
        configure_and_build(${SOURCE_DIR}/desktop ${build} ${options})
        expect_summary(${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ${build}/walkers-desktop --walk)
    endif()

elseif(STEP STREQUAL "subproject")
    set(build ${WORK_DIR}/subproject)
    # Any look for GoogleTest fails the configuration.
    configure_and_build(${SOURCE_DIR}/subproject ${build} -DORVEK_SOURCE_DIR=${PROJECT_DIR}
        -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_BUILD_TYPE=Debug -DORVEK_CORE_ONLY=ON
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DGTest_DIR=${WORK_DIR}/no-such-folder)
    expect_summary(${build}/walkers)

else()
    message(FATAL_ERROR "unknown STEP '${STEP}'")
endif()
