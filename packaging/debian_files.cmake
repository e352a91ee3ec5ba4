# Run by cpack once the components are installed into the package's tree,
# before the package is made (CPACK_PRE_BUILD_SCRIPTS).  It moves the login
# script from the prefix's sysconfdir to /etc/profile.d, where login shells
# read it, and adds the files that Debian asks of every package: the
# copyright, the Debian changelog (gzipped) and the lintian overrides.
# Input: the CPACK_ZIROZEV_* variables set in packaging.cmake.

# With the components grouped into one package, cpack installs them into a
# subdirectory named after the grouping.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/ALL_COMPONENTS_IN_ONE")
if(NOT IS_DIRECTORY "${root}")
  message(FATAL_ERROR "debian_files.cmake: no package tree at ${root}")
endif()

cmake_path(GET CPACK_ZIROZEV_PROFILE_SCRIPT PARENT_PATH profile_directory)
file(MAKE_DIRECTORY "${root}${profile_directory}")
file(RENAME "${root}${CPACK_ZIROZEV_INSTALLED_LOGIN_SCRIPT}" "${root}${CPACK_ZIROZEV_PROFILE_SCRIPT}")
# Remove the directories that held the login script, now empty, up to the prefix.
cmake_path(GET CPACK_ZIROZEV_INSTALLED_LOGIN_SCRIPT PARENT_PATH emptied)
while(NOT emptied STREQUAL CPACK_PACKAGING_INSTALL_PREFIX)
  file(GLOB left "${root}${emptied}/*")
  if(left)
    break()
  endif()
  file(REMOVE_RECURSE "${root}${emptied}")
  cmake_path(GET emptied PARENT_PATH emptied)
endwhile()

set(documentation "${root}/usr/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${documentation}" "${root}/usr/share/lintian/overrides")
set(readable OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY_FILE "${CPACK_ZIROZEV_DEBIAN_FILES}/copyright" "${documentation}/copyright")
file(COPY_FILE "${CPACK_ZIROZEV_DEBIAN_FILES}/lintian-overrides"
     "${root}/usr/share/lintian/overrides/${CPACK_PACKAGE_NAME}")
# gzip -n: no name and no time stamp, the same bytes at each build.
execute_process(COMMAND "${CPACK_ZIROZEV_GZIP}" -9nc "${CPACK_ZIROZEV_DEBIAN_FILES}/changelog"
                OUTPUT_FILE "${documentation}/changelog.Debian.gz" COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD "${documentation}/copyright" "${documentation}/changelog.Debian.gz"
     "${root}/usr/share/lintian/overrides/${CPACK_PACKAGE_NAME}" PERMISSIONS ${readable})
file(CHMOD_RECURSE "${root}/usr" DIRECTORY_PERMISSIONS
     OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
