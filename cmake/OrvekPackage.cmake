# Orvek as a package for other projects. Users name the libraries the same way whether they
# take an installed package (find_package(Orvek)) or the source tree (add_subdirectory):
#   Orvek::core     the Qt-free core: kernel, library, collections, animation, link
#   Orvek::programs RunBatchProgram: the batch program, replications and their report
#   Orvek::desktop  everything a desktop program needs (DesktopProgram, RunDesktopProgram)
# and each library on its own (Orvek::kernel, Orvek::library, ... Orvek::gui). A model includes
# the public headers, <orvek/kernel/Kernel.h> and the like, from include/orvek/ in the tree and
# when installed; the internal headers beside the sources are never installed.

include(CMakePackageConfigHelpers)

set(ORVEK_PACKAGE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Orvek)

# Gives each target (followed by its name for users) its Orvek:: name and installs it with
# the export set.
function(orvek_export_libraries exportSet)
    set(targets "")
    while(ARGN)
        list(POP_FRONT ARGN target name)
        set_target_properties(${target} PROPERTIES EXPORT_NAME ${name})
        add_library(Orvek::${name} ALIAS ${target})
        list(APPEND targets ${target})
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            continue()
        endif()
        # With link-time optimisation g++ writes only its intermediate code into the objects,
        # which no other compiler (nor another g++, nor a link without g++'s linker plugin)
        # can use. The libraries carry machine code beside it: our programs and LTO users
        # still optimise across them, everyone else links the machine code.
        get_target_property(ipo ${target} INTERPROCEDURAL_OPTIMIZATION)
        if(ipo)
            if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
                target_compile_options(${target} PRIVATE -ffat-lto-objects)
            else()
                set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION OFF)
            endif()
        endif()
    endwhile()
    install(TARGETS ${targets} EXPORT ${exportSet}
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
    install(EXPORT ${exportSet} NAMESPACE Orvek:: DESTINATION ${ORVEK_PACKAGE_CMAKE_DIR}
        COMPONENT Development)
endfunction()

# The public headers of the layers, under include/orvek/<layer>/ as in the tree.
function(orvek_install_headers)
    foreach(layer IN LISTS ARGN)
        install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/orvek/${layer}/
            DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvek/${layer}
            COMPONENT Development FILES_MATCHING PATTERN "*.h")
    endforeach()
endfunction()

add_library(orvek_core INTERFACE)
target_link_libraries(orvek_core INTERFACE
    orvek_kernel orvek_library orvek_collections orvek_animation_core orvek_link)
orvek_export_libraries(OrvekCoreTargets
    orvek_core core
    orvek_kernel kernel
    orvek_library library
    orvek_collections collections
    orvek_animation_core animation
    orvek_link link)
orvek_install_headers(kernel library collections animation link)

# The batch program for any model (RunBatchProgram): Qt-free, a component of its own.
orvek_export_libraries(OrvekProgramsTargets orvek_programs programs)
orvek_install_headers(programs)

if(NOT ORVEK_CORE_ONLY)
    set(ORVEK_PACKAGE_HAS_DESKTOP ON)
    orvek_export_libraries(OrvekDesktopTargets
        orvek_views views
        orvek_figures figures
        orvek_animation_gui animation_gui
        orvek_gui gui
        orvek_desktop desktop)
    orvek_install_headers(views desktop)
else()
    set(ORVEK_PACKAGE_HAS_DESKTOP OFF)
endif()

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/OrvekConfig.cmake.in
    ${PROJECT_BINARY_DIR}/OrvekConfig.cmake
    INSTALL_DESTINATION ${ORVEK_PACKAGE_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/OrvekConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/OrvekConfig.cmake ${PROJECT_BINARY_DIR}/OrvekConfigVersion.cmake
    DESTINATION ${ORVEK_PACKAGE_CMAKE_DIR} COMPONENT Development)

# The programs: the ship lock and the M/M/c queue (desktop and headless), and the
# coordinating server.
foreach(program halvo halvo-batch mmc mmc-batch orvek-server)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Programs)
    endif()
endforeach()

# cpack -G DEB in the build folder: one package with the programs, the libraries, their
# headers and the CMake package.
if(PROJECT_IS_TOP_LEVEL)
    set(CPACK_PACKAGE_NAME orvek)
    set(CPACK_PACKAGE_VENDOR "Orvek")
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
        "Process-oriented discrete-event simulation toolkit (C++20) with the Halvo ship lock model")
    set(CPACK_PACKAGE_CONTACT "Orvek developers")
    set(CPACK_GENERATOR DEB)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION devel)
    # The programs' shared libraries, found by dpkg-shlibdeps; and what users of the static
    # libraries build with.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(orvekDevDepends "libboost-context-dev (>= 1.74)")
    if(ORVEK_PACKAGE_HAS_DESKTOP)
        string(APPEND orvekDevDepends ", qt6-base-dev")
    endif()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${orvekDevDepends}")
    include(CPack)
endif()
