# Run by cpack once the components are installed into the package's tree,
# before the package is made (CPACK_PRE_BUILD_SCRIPTS).  It puts in Debian's
# places what shells look for outside the package's directory: the login
# script in /etc/profile.d, where login shells read it, the manual pages in
# /usr/share/man, and in /usr/bin one launcher per program, which gives the
# program its VORPEXDIR.  It adds the files that Debian asks of every
# package: the copyright, the Debian changelog (gzipped) and the lintian
# overrides.
# Input: the CPACK_ZIROZEV_* variables set in packaging.cmake.

# With the components grouped into one package, cpack installs them into a
# subdirectory named after the grouping.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/ALL_COMPONENTS_IN_ONE")
if(NOT IS_DIRECTORY "${root}")
  message(FATAL_ERROR "debian_files.cmake: no package tree at ${root}")
endif()

# move_out_of_prefix(FROM TO): moves the file or directory FROM, under the
# prefix, to TO, and removes the directories that held it up to the prefix
# once they are empty.
function(move_out_of_prefix from to)
  cmake_path(GET to PARENT_PATH destination)
  file(MAKE_DIRECTORY "${root}${destination}")
  file(RENAME "${root}${from}" "${root}${to}")
  cmake_path(GET from PARENT_PATH emptied)
  while(NOT emptied STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
    file(GLOB left "${root}${emptied}/*")
    if(left)
      break()
    endif()
    file(REMOVE_RECURSE "${root}${emptied}")
    cmake_path(GET emptied PARENT_PATH emptied)
  endwhile()
endfunction()

move_out_of_prefix("${CPACK_ZIROZEV_INSTALLED_LOGIN_SCRIPT}" "${CPACK_ZIROZEV_PROFILE_SCRIPT}")
move_out_of_prefix("${CPACK_ZIROZEV_INSTALLED_MANUAL_PAGES}" "${CPACK_ZIROZEV_MANUAL_PAGES}")

set(executable OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(installation "${CPACK_PACKAGING_INSTALL_PREFIX}")
file(GLOB programs RELATIVE "${root}${installation}" "${root}${CPACK_ZIROZEV_INSTALLED_PROGRAMS}/*")
foreach(program IN LISTS programs)
  cmake_path(GET program FILENAME program_name)
  configure_file("${CPACK_ZIROZEV_LAUNCHER_TEMPLATE}" "${root}${CPACK_ZIROZEV_LAUNCHERS}/${program_name}"
                 @ONLY FILE_PERMISSIONS ${executable})
endforeach()

set(documentation "${root}/usr/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${documentation}" "${root}/usr/share/lintian/overrides")
file(COPY_FILE "${CPACK_ZIROZEV_DEBIAN_FILES}/copyright" "${documentation}/copyright")
file(COPY_FILE "${CPACK_ZIROZEV_DEBIAN_FILES}/lintian-overrides"
     "${root}/usr/share/lintian/overrides/${CPACK_PACKAGE_NAME}")
# gzip -n: no name and no time stamp, the same bytes at each build.
execute_process(COMMAND "${CPACK_ZIROZEV_GZIP}" -9nc "${CPACK_ZIROZEV_DEBIAN_FILES}/changelog"
                OUTPUT_FILE "${documentation}/changelog.Debian.gz" COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD "${documentation}/copyright" "${documentation}/changelog.Debian.gz"
     "${root}/usr/share/lintian/overrides/${CPACK_PACKAGE_NAME}" PERMISSIONS ${readable})
file(CHMOD_RECURSE "${root}/usr" DIRECTORY_PERMISSIONS ${executable})
