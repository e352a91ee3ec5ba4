# Where the programs and their manual pages install, relative to the prefix
# (GNU layout: bin, share/man).  The catalogues are not part of that layout:
# they stay in lib/locale under the prefix, where the programs look for them
# (packaging.cmake).
include(GNUInstallDirs)
find_program(ZIROZEV_GZIP gzip REQUIRED)

# zirozev_install_program(TARGET MANUAL_PAGE)
#
# Installs the executable TARGET into the bin directory and MANUAL_PAGE (a
# source file named after its section, such as docs/zirozev.1), gzipped, into
# share/man/man<section>, both in the component "program" that the Debian
# package holds.  A stripped install (`cmake --install --strip`, and the
# package) also takes out of the program the .comment and .note sections,
# which only name the compilers.  The packaging tests check every program
# registered here.
function(zirozev_install_program target manual_page)
  cmake_path(ABSOLUTE_PATH manual_page BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  cmake_path(GET manual_page FILENAME page_name)
  cmake_path(GET manual_page EXTENSION LAST_ONLY section)
  string(SUBSTRING ${section} 1 -1 section)
  set(page_copy ${PROJECT_BINARY_DIR}/packaging/man/${page_name})
  # gzip -n: no name and no time stamp in the header, so that the same page
  # always gives the same bytes.
  add_custom_command(OUTPUT ${page_copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${manual_page} ${page_copy}
    COMMAND ${ZIROZEV_GZIP} -9nf ${page_copy}
    DEPENDS ${manual_page}
    COMMENT "Compressing the manual page ${page_name}"
    VERBATIM)
  add_custom_target(${target}_manual_page ALL DEPENDS ${page_copy}.gz)

  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:${target}>\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()" COMPONENT program)
  install(FILES ${page_copy}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT program)

  set_property(GLOBAL APPEND PROPERTY ZIROZEV_PROGRAMS ${target})
  set_property(GLOBAL APPEND PROPERTY ZIROZEV_MANUAL_PAGES ${manual_page})
endfunction()
