# Install rules and the two package descriptions of ylib: a CMake package (ylibConfig.cmake,
# giving ylib::ylib) and ylib.pc for pkg-config. Included once, from the top CMakeLists.txt.
include(CMakePackageConfigHelpers)
include(${CMAKE_CURRENT_LIST_DIR}/ylib_link_dependencies.cmake)

set(YLIB_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ylib)
set(YLIB_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS ${YLIB_TOOL_TARGETS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The three viewer commands go into bin/, where the tools look for them on PATH; the modules
# they run, and the version file the viewers' --version reads, into share/ylib/viewers. A
# launcher finds the modules beside itself (the source tree) or at the path from bin/ to that
# folder, which is written into the installed copy.
set(YLIB_VIEWER_COMMANDS ylib_log_ui mirexaui ZOR_OutputWindow.py)
set(YLIB_VIEWER_MODULES_DIR ${CMAKE_INSTALL_DATADIR}/ylib/viewers)
file(RELATIVE_PATH ylib_viewer_modules_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
    ${CMAKE_INSTALL_FULL_DATADIR}/ylib/viewers)
foreach(command ${YLIB_VIEWER_COMMANDS})
    file(READ ${PROJECT_SOURCE_DIR}/tools/viewers/${command} launcher)
    string(REPLACE "../share/ylib/viewers" "${ylib_viewer_modules_from_bin}" launcher "${launcher}")
    file(WRITE ${PROJECT_BINARY_DIR}/generated/viewers/${command} "${launcher}")
    install(PROGRAMS ${PROJECT_BINARY_DIR}/generated/viewers/${command} DESTINATION ${CMAKE_INSTALL_BINDIR})
endforeach()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/viewers/ylib_log_ui
    ${PROJECT_SOURCE_DIR}/tools/viewers/mirexaui ${PROJECT_SOURCE_DIR}/tools/viewers/ZOR_OutputWindow.py)
file(GLOB ylib_viewer_modules LIST_DIRECTORIES false ${PROJECT_SOURCE_DIR}/tools/viewers/*.py)
list(FILTER ylib_viewer_modules EXCLUDE REGEX "/ZOR_OutputWindow\\.py$")
install(FILES ${ylib_viewer_modules} DESTINATION ${YLIB_VIEWER_MODULES_DIR})
# The viewers' --version: an installed viewer reads the project version from this file beside
# its modules (one run from the source tree reads the project() line of CMakeLists.txt instead).
file(WRITE ${PROJECT_BINARY_DIR}/generated/log_viewer.version "${PROJECT_VERSION}\n")
install(FILES ${PROJECT_BINARY_DIR}/generated/log_viewer.version DESTINATION ${YLIB_VIEWER_MODULES_DIR})
# A page for every installed command: man/<command>.1.in, carrying the project version, so
# generated like ylib_version.h. The viewer's page serves its three names.
file(GLOB ylib_man_pages CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.1.in)
foreach(page ${ylib_man_pages})
    get_filename_component(page_name ${page} NAME)
    string(REGEX REPLACE "\\.in$" "" page_name ${page_name})
    configure_file(${page} ${PROJECT_BINARY_DIR}/man/${page_name} @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/man/${page_name} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# The file format page of the tables and the schema for XML editors, both written from the
# table description (see the table-docs target).
install(FILES ${PROJECT_SOURCE_DIR}/man/molvar-tables.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)
install(FILES ${PROJECT_SOURCE_DIR}/schema/xtbl.xsd DESTINATION ${CMAKE_INSTALL_DATADIR}/ylib)
foreach(command mirexaui ZOR_OutputWindow.py)
    install(FILES ${PROJECT_BINARY_DIR}/man/ylib_log_ui.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        RENAME ${command}.1)
endforeach()

install(TARGETS ylib EXPORT ylib_targets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/lib/ylib/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ylib
    FILES_MATCHING PATTERN "*.h")
install(FILES ${PROJECT_BINARY_DIR}/generated/ylib_version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ylib)
install(EXPORT ylib_targets NAMESPACE ylib:: FILE ylibTargets.cmake DESTINATION ${YLIB_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/ylibConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/ylibConfig.cmake
    ${PROJECT_BINARY_DIR}/package/ylibConfigVersion.cmake DESTINATION ${YLIB_CMAKE_PACKAGE_DIR})
install(FILES ${PROJECT_BINARY_DIR}/package/ylib.pc DESTINATION ${YLIB_PKGCONFIG_DIR})

# ylib.pc names its prefix relative to its own folder, so an install with --prefix elsewhere
# than the configured one still points at the right place.
file(RELATIVE_PATH YLIB_PC_PREFIX_FROM_PCFILEDIR /root/${YLIB_PKGCONFIG_DIR} /root)
string(REGEX REPLACE "/$" "" YLIB_PC_PREFIX_FROM_PCFILEDIR "${YLIB_PC_PREFIX_FROM_PCFILEDIR}")

# Written once the whole project is read: only then is ylib's link line complete.
function(ylib_write_package_files)
    ylib_link_dependencies(ylib YLIB_FIND_DEPENDENCIES YLIB_PC_REQUIRES YLIB_PC_LIBS YLIB_PC_LIBS_PRIVATE)
    ylib_public_compile_flags(ylib YLIB_PC_CFLAGS)
    configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/ylibConfig.cmake.in
        ${PROJECT_BINARY_DIR}/package/ylibConfig.cmake INSTALL_DESTINATION ${YLIB_CMAKE_PACKAGE_DIR})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/ylib.pc.in ${PROJECT_BINARY_DIR}/package/ylib.pc @ONLY)
endfunction()
cmake_language(DEFER CALL ylib_write_package_files)
