# Installation and the Debian package.
#
# An installation directory holds the programs in bin, their manual pages in
# share/man (install.cmake), the compiled catalogues in lib/locale and, in
# the component login_environment, a login script in etc/profile.d.  The
# programs find the catalogues through VORPEXDIR, the installation
# directory.  The build tree has the same lib/locale, so VORPEXDIR=<build
# dir> works as well.  Every component installs under the prefix given to
# `cmake --install` (and DESTDIR).

# Shipped catalogues, compiled with the program.
set(zirozev_catalogues
  ${PROJECT_SOURCE_DIR}/translations/zirozev_fr.ts
  ${PROJECT_SOURCE_DIR}/translations/vexgen_fr.ts
  ${PROJECT_SOURCE_DIR}/translations/xelpident_fr.ts)
set_source_files_properties(${zirozev_catalogues} PROPERTIES OUTPUT_LOCATION ${ZIROZEV_LOCALE_DIR})
qt_add_lrelease(zirozev TS_FILES ${zirozev_catalogues} QM_FILES_OUTPUT_VARIABLE zirozev_qm_files)
install(FILES ${zirozev_qm_files} DESTINATION lib/locale COMPONENT program)

# The login script names the installation directory, which is only known
# when installing (--prefix): it is written then, from its template.
set(login_script_template ${CMAKE_CURRENT_LIST_DIR}/zirozev.sh.in)
string(CONFIGURE [=[
  set(login_directory "@CMAKE_INSTALL_SYSCONFDIR@/profile.d")
  cmake_path(ABSOLUTE_PATH login_directory BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}")
  set(login_script "$ENV{DESTDIR}${login_directory}/zirozev.sh")
  message(STATUS "Installing: ${login_script}")
  set(ZIROZEV_INSTALL_DIR "${CMAKE_INSTALL_PREFIX}")
  configure_file("@login_script_template@" "${login_script}" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${login_script}")
]=] login_script_install @ONLY)
install(CODE "${login_script_install}" COMPONENT login_environment EXCLUDE_FROM_ALL)

# The package installs under a fixed directory.  Shells find what it holds
# in Debian's places, where debian_files.cmake puts it with the files that
# Debian asks of a package: the manual pages in /usr/share/man, for each
# program a launcher in /usr/bin that runs it with that directory as
# VORPEXDIR when the variable is unset or empty, and for login shells the
# login script in /etc/profile.d, moved there from the prefix's sysconfdir.
set(ZIROZEV_PACKAGE_PREFIX /opt/vorpex)
set(ZIROZEV_PROFILE_SCRIPT /etc/profile.d/zirozev.sh)
set(ZIROZEV_PACKAGE_LAUNCHERS /usr/bin)
set(ZIROZEV_PACKAGE_MANUAL_PAGES /usr/share/man)
set(CPACK_ZIROZEV_DEBIAN_FILES ${CMAKE_CURRENT_LIST_DIR}/debian)
set(CPACK_ZIROZEV_GZIP ${ZIROZEV_GZIP})
set(CPACK_ZIROZEV_LAUNCHER_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/launcher.sh.in)
set(CPACK_ZIROZEV_INSTALLED_LOGIN_SCRIPT ${CMAKE_INSTALL_SYSCONFDIR}/profile.d/zirozev.sh)
set(CPACK_ZIROZEV_INSTALLED_PROGRAMS ${CMAKE_INSTALL_BINDIR})
set(CPACK_ZIROZEV_INSTALLED_MANUAL_PAGES ${CMAKE_INSTALL_MANDIR})
foreach(installed LOGIN_SCRIPT PROGRAMS MANUAL_PAGES)
  cmake_path(ABSOLUTE_PATH CPACK_ZIROZEV_INSTALLED_${installed} BASE_DIRECTORY ${ZIROZEV_PACKAGE_PREFIX})
endforeach()
set(CPACK_ZIROZEV_PROFILE_SCRIPT ${ZIROZEV_PROFILE_SCRIPT})
set(CPACK_ZIROZEV_LAUNCHERS ${ZIROZEV_PACKAGE_LAUNCHERS})
set(CPACK_ZIROZEV_MANUAL_PAGES ${ZIROZEV_PACKAGE_MANUAL_PAGES})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_files.cmake)
# Files under /etc are the administrator's: dpkg keeps their local changes.
file(WRITE ${PROJECT_BINARY_DIR}/packaging/conffiles "${ZIROZEV_PROFILE_SCRIPT}\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VENDOR "The zirozev developers")
# The same maintainer as in debian/changelog, which the package test checks.
set(CPACK_PACKAGE_CONTACT "The zirozev developers <zirozev-devel@lists.zirozev.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compare the load reports of system-testing runs")
set(CPACK_PACKAGE_DESCRIPTION "\
zirozev, the System Testing Load Report Generator, reads the report files of
system-testing runs and writes a table that compares them: one row per
scenario, SEND, MESSAGE and PRINT element, one value column per report file.
zirozev-compare compares the same rows against a baseline run, flags the
changes beyond a threshold as regressions or improvements and writes them as
text, CSV, JSON or HTML, with an exit status for CI jobs.
zirozev-history records every campaign in an SQLite file or on a PostgreSQL
server, gates a night's runs against the nights before and finds when each
element changed.
The programs install under ${ZIROZEV_PACKAGE_PREFIX}. The commands zirozev,
zirozev-compare and zirozev-history in ${ZIROZEV_PACKAGE_LAUNCHERS} run them
from any shell, with VORPEXDIR set to ${ZIROZEV_PACKAGE_PREFIX} when it is
unset or empty; login shells also get VORPEXDIR and ${ZIROZEV_PACKAGE_PREFIX}/bin on
their search path.")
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
  get_property(programs GLOBAL PROPERTY ZIROZEV_PROGRAMS)
  get_property(manual_pages GLOBAL PROPERTY ZIROZEV_MANUAL_PAGES)
  add_test(NAME packaging.installed_catalogues
           COMMAND sh ${packaging_tests}/installed_catalogues.sh
                   ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_VERSION} ${programs})
  foreach(page IN LISTS manual_pages)
    cmake_path(GET page FILENAME page_name)
    add_test(NAME packaging.manual_page.${page_name}
             COMMAND sh ${packaging_tests}/manual_page.sh ${page} ${PROJECT_VERSION})
  endforeach()
  add_test(NAME packaging.component_install
           COMMAND sh ${packaging_tests}/component_install.sh
                   ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR} ${CPACK_COMPONENTS_ALL})
  add_test(NAME packaging.debian_package
           COMMAND sh ${packaging_tests}/debian_package.sh
                   ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_VERSION}
                   ${ZIROZEV_PACKAGE_PREFIX} ${ZIROZEV_PROFILE_SCRIPT}
                   ${ZIROZEV_PACKAGE_LAUNCHERS} ${ZIROZEV_PACKAGE_MANUAL_PAGES}
                   ${CPACK_ZIROZEV_DEBIAN_FILES} ${programs})
  add_test(NAME packaging.plain_shell
           COMMAND sh ${packaging_tests}/plain_shell.sh
                   ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR} ${ZIROZEV_PACKAGE_PREFIX}
                   ${ZIROZEV_PACKAGE_LAUNCHERS} ${ZIROZEV_PACKAGE_MANUAL_PAGES} ${programs})
  add_test(NAME packaging.lintian
           COMMAND sh ${packaging_tests}/lintian.sh ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR})
  set_tests_properties(packaging.lintian PROPERTIES SKIP_RETURN_CODE 77)
  # cpack builds its preinstall target in the build tree: two at once race
  # over the same files.
  set_tests_properties(packaging.debian_package packaging.plain_shell packaging.lintian
                       PROPERTIES RESOURCE_LOCK zirozev_build_tree)
endif()
