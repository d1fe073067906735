# Modules: shared libraries of the program's own that it loads with dlopen at their first use
# (output/Module.h, class CModule). The build puts them all in one folder of the build tree,
# `cmake --install` beside the program in ${CMAKE_INSTALL_LIBDIR}/varto; the program finds
# them there relative to its executable, and in the build tree when it runs from there.

set(VARTO_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/varto)
set(VARTO_MODULE_BUILD_DIR ${PROJECT_BINARY_DIR}/modules)
file(RELATIVE_PATH VARTO_MODULE_RELATIVE_DIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/varto)

# varto_add_module(name SOURCES files... [LIBS libraries...] [NO_INSTALL]): builds the module
# `name`.so from the sources, with the libraries linked into it and not into the program. Only
# the functions marked VARTO_MODULE_EXPORT are visible; one source must say
# VARTO_MODULE_DEFINE_VERSION(). A static library of ours linked into a module must be built
# with POSITION_INDEPENDENT_CODE, and its global state is the module's own copy.
function(varto_add_module name)
    cmake_parse_arguments(M "NO_INSTALL" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} MODULE ${M_SOURCES})
    set_target_properties(${name} PROPERTIES
        PREFIX ""
        LIBRARY_OUTPUT_DIRECTORY ${VARTO_MODULE_BUILD_DIR}
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${name} PRIVATE VARTO_MODULE_VERSION="${PROJECT_VERSION}")
    # Everything the module calls must come from its own libraries: an unresolved symbol is a
    # link error here rather than a load error on a user's machine.
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
    target_link_libraries(${name} PRIVATE ${M_LIBS})
    varto_warnings(${name})
    if(NOT M_NO_INSTALL)
        install(TARGETS ${name} LIBRARY DESTINATION ${VARTO_MODULE_INSTALL_DIR})
    endif()
endfunction()

# The loader's own settings: where to look, and the version a module must have. (A program that
# loads a module should also be built after it: add_dependencies(target module).)
function(varto_module_loader target)
    target_compile_definitions(${target} PRIVATE
        VARTO_MODULE_RELATIVE_DIR="${VARTO_MODULE_RELATIVE_DIR}"
        VARTO_MODULE_VERSION="${PROJECT_VERSION}"
        VARTO_BUILD_TREE="${PROJECT_BINARY_DIR}"
        VARTO_BUILD_MODULE_DIR="${VARTO_MODULE_BUILD_DIR}")
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()
