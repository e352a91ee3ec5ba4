# Installation and the Debian package.
#
# An installation directory holds bin/zirozev, the compiled catalogues in
# lib/locale and the manual page; the program finds the catalogues through
# VORPEXDIR, the installation directory.  The build tree has the same
# lib/locale, so VORPEXDIR=<build dir> works as well.

# Shipped catalogues, compiled with the program.
set(zirozev_catalogues
  ${PROJECT_SOURCE_DIR}/translations/zirozev_fr.ts
  ${PROJECT_SOURCE_DIR}/translations/vexgen_fr.ts
  ${PROJECT_SOURCE_DIR}/translations/xelpident_fr.ts)
set_source_files_properties(${zirozev_catalogues} PROPERTIES OUTPUT_LOCATION ${ZIROZEV_LOCALE_DIR})
qt_add_lrelease(zirozev TS_FILES ${zirozev_catalogues} QM_FILES_OUTPUT_VARIABLE zirozev_qm_files)

# The program's own files, relative to the prefix: `cmake --install` and the
# package install the same tree.
install(TARGETS zirozev RUNTIME DESTINATION bin COMPONENT program)
install(FILES ${zirozev_qm_files} DESTINATION lib/locale COMPONENT program)
install(FILES ${PROJECT_SOURCE_DIR}/docs/zirozev.1 DESTINATION share/man/man1 COMPONENT program)

# The package installs under a fixed directory, which login shells learn from
# /etc/profile.d.  That script lies outside any prefix: it belongs to the
# package only, never to a plain `cmake --install`.
set(ZIROZEV_PACKAGE_PREFIX /opt/vorpex)
set(ZIROZEV_PROFILE_SCRIPT /etc/profile.d/zirozev.sh)
configure_file(${CMAKE_CURRENT_LIST_DIR}/zirozev.sh.in ${PROJECT_BINARY_DIR}/packaging/zirozev.sh @ONLY)
get_filename_component(profile_directory ${ZIROZEV_PROFILE_SCRIPT} DIRECTORY)
install(FILES ${PROJECT_BINARY_DIR}/packaging/zirozev.sh DESTINATION ${profile_directory}
        COMPONENT login_environment EXCLUDE_FROM_ALL)
# Files under /etc are the administrator's: dpkg keeps their local changes.
file(WRITE ${PROJECT_BINARY_DIR}/packaging/conffiles "${ZIROZEV_PROFILE_SCRIPT}\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VENDOR "The zirozev developers")
set(CPACK_PACKAGE_CONTACT "The zirozev developers <zirozev@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "\
zirozev reads the report files of system-testing runs and writes a table
that compares them: one row per scenario, SEND, MESSAGE and PRINT element,
one value column per report file.  It installs under ${ZIROZEV_PACKAGE_PREFIX}
and sets VORPEXDIR and the search path for login shells.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${ZIROZEV_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
# One package holding both components.
set(CPACK_COMPONENTS_ALL program login_environment)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# dpkg-shlibdeps (dpkg-dev) derives the dependencies, libqt6core6 among them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

if(BUILD_TESTING)
  set(packaging_tests ${CMAKE_CURRENT_LIST_DIR}/tests)
  add_test(NAME packaging.installed_catalogues
           COMMAND sh ${packaging_tests}/installed_catalogues.sh
                   ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_VERSION})
  add_test(NAME packaging.manual_page
           COMMAND sh ${packaging_tests}/manual_page.sh
                   ${PROJECT_SOURCE_DIR}/docs/zirozev.1 ${PROJECT_VERSION})
  add_test(NAME packaging.debian_package
           COMMAND sh ${packaging_tests}/debian_package.sh
                   ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_VERSION}
                   ${ZIROZEV_PACKAGE_PREFIX} ${ZIROZEV_PROFILE_SCRIPT})
endif()
