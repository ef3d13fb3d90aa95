# Turns what a library target links and defines publicly into the two package descriptions:
# find_dependency() lines for its CMake package, and Requires/Libs/Cflags for its .pc file.
#
# Every imported target a consumer must be able to name needs a rule saying how it is found.
# The common ones are known below; give a new one its rule beside the target_link_libraries()
# that brings it in:
#
#   ylib_declare_package_dependency(PkgConfig::FOO
#       FIND "find_dependency(PkgConfig)\npkg_check_modules(FOO REQUIRED IMPORTED_TARGET foo)"
#       PC_REQUIRES foo)
#
# PC_LIBS_PRIVATE goes to Libs.private: what a static link needs that must not be named by a
# path of the build machine (the LZX codec's archive, by its name).
#
# Plain library names become -l<name>, paths stay paths; a namespaced target without a rule stops
# the configuration rather than install a package that cannot be used.

include_guard(GLOBAL)

function(ylib_declare_package_dependency target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "FIND" "PC_REQUIRES;PC_LIBS;PC_LIBS_PRIVATE")
    set_property(GLOBAL PROPERTY ylib_dependency_find_${target} "${arg_FIND}")
    set_property(GLOBAL PROPERTY ylib_dependency_pc_requires_${target} "${arg_PC_REQUIRES}")
    set_property(GLOBAL PROPERTY ylib_dependency_pc_libs_${target} "${arg_PC_LIBS}")
    set_property(GLOBAL PROPERTY ylib_dependency_pc_libs_private_${target} "${arg_PC_LIBS_PRIVATE}")
    set_property(GLOBAL PROPERTY ylib_dependency_declared_${target} TRUE)
endfunction()

ylib_declare_package_dependency(Threads::Threads FIND "find_dependency(Threads)"
    PC_LIBS ${CMAKE_THREAD_LIBS_INIT})
ylib_declare_package_dependency(ZLIB::ZLIB FIND "find_dependency(ZLIB)" PC_REQUIRES zlib)

# An item of an interface property as an installed consumer sees it: $<LINK_ONLY:x> (how a static
# library carries its private dependencies) and $<INSTALL_INTERFACE:x> are x, $<BUILD_INTERFACE:x>
# is nothing. Any other expression cannot be written into a .pc file.
function(ylib_installed_item item out)
    if(item MATCHES "^\\$<(LINK_ONLY|INSTALL_INTERFACE):(.*)>$")
        set(item "${CMAKE_MATCH_2}")
    elseif(item MATCHES "^\\$<BUILD_INTERFACE:")
        set(item "")
    elseif(item MATCHES "\\$<")
        message(FATAL_ERROR "ylib's interface holds '${item}', which its package files cannot describe")
    endif()
    set(${out} "${item}" PARENT_SCOPE)
endfunction()

function(ylib_link_dependencies target out_find out_pc_requires out_pc_libs out_pc_libs_private)
    get_property(items TARGET ${target} PROPERTY INTERFACE_LINK_LIBRARIES)
    get_property(link_options TARGET ${target} PROPERTY INTERFACE_LINK_OPTIONS)
    set(find "")
    set(requires "")
    set(libs "")
    set(libs_private "")
    foreach(raw IN LISTS items)
        ylib_installed_item("${raw}" item)
        if(item STREQUAL "")
            continue()
        endif()
        get_property(declared GLOBAL PROPERTY ylib_dependency_declared_${item})
        if(declared)
            get_property(item_find GLOBAL PROPERTY ylib_dependency_find_${item})
            get_property(item_requires GLOBAL PROPERTY ylib_dependency_pc_requires_${item})
            get_property(item_libs GLOBAL PROPERTY ylib_dependency_pc_libs_${item})
            get_property(item_libs_private GLOBAL PROPERTY ylib_dependency_pc_libs_private_${item})
            string(APPEND find "${item_find}\n")
            list(APPEND requires ${item_requires})
            list(APPEND libs ${item_libs})
            list(APPEND libs_private ${item_libs_private})
        elseif(item MATCHES "::")
            message(FATAL_ERROR "ylib links '${item}': say how its consumers find it with "
                "ylib_declare_package_dependency() (cmake/ylib_link_dependencies.cmake)")
        elseif(TARGET ${item})
            message(FATAL_ERROR "ylib links the project's own target '${item}', which is not installed")
        elseif(IS_ABSOLUTE "${item}" OR item MATCHES "^-")
            list(APPEND libs "${item}")
        else()
            list(APPEND libs "-l${item}")
        endif()
    endforeach()
    foreach(raw IN LISTS link_options)
        ylib_installed_item("${raw}" item)
        list(APPEND libs ${item})
    endforeach()
    list(REMOVE_DUPLICATES requires)
    list(JOIN requires ", " requires)
    list(JOIN libs " " libs)
    list(JOIN libs_private " " libs_private)
    set(${out_find} "${find}" PARENT_SCOPE)
    set(${out_pc_requires} "${requires}" PARENT_SCOPE)
    set(${out_pc_libs} "${libs}" PARENT_SCOPE)
    set(${out_pc_libs_private} "${libs_private}" PARENT_SCOPE)
endfunction()

# -D and other compile flags of the target's interface, for the Cflags line.
function(ylib_public_compile_flags target out)
    get_property(definitions TARGET ${target} PROPERTY INTERFACE_COMPILE_DEFINITIONS)
    get_property(options TARGET ${target} PROPERTY INTERFACE_COMPILE_OPTIONS)
    set(flags "")
    foreach(raw IN LISTS definitions)
        ylib_installed_item("${raw}" item)
        if(NOT item STREQUAL "")
            list(APPEND flags "-D${item}")
        endif()
    endforeach()
    foreach(raw IN LISTS options)
        ylib_installed_item("${raw}" item)
        list(APPEND flags ${item})
    endforeach()
    list(JOIN flags " " flags)
    set(${out} "${flags}" PARENT_SCOPE)
endfunction()
