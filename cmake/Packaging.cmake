# Installation of the two programs with their manual pages, and the Debian
# package built from the same rules by `cpack -G DEB`.
include(GNUInstallDirs)

set(BBS_PACKAGE_NAME prescan-tools)
set(BBS_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${BBS_PACKAGE_NAME})
# Installed trees get the usual modes whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS tarvendo ruskelby RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Installed programs resolve their symbols at start and keep the relocation
# table read-only, as the distribution's own programs do.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  foreach(program tarvendo ruskelby)
    target_link_options(${program} PRIVATE "LINKER:-z,relro,-z,now")
  endforeach()
endif()

if(UNIX)
  # Manual pages and the changelog go in compressed, without a time stamp, so
  # that the package is the same from one build to the next.
  find_program(BBS_GZIP gzip)
  set(bbs_man_sources ${PROJECT_SOURCE_DIR}/docs/man/tarvendo.1
                      ${PROJECT_SOURCE_DIR}/docs/man/ruskelby.1)
  set(bbs_changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
  if(BBS_GZIP)
    set(bbs_man_pages)
    foreach(source IN LISTS bbs_man_sources)
      get_filename_component(name ${source} NAME)
      set(page ${CMAKE_BINARY_DIR}/man/${name}.gz)
      add_custom_command(OUTPUT ${page}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${BBS_GZIP} -9nc ${source} > ${page}
        DEPENDS ${source} VERBATIM)
      list(APPEND bbs_man_pages ${page})
    endforeach()
    set(bbs_changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
    add_custom_command(OUTPUT ${bbs_changelog_gz}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
      COMMAND ${BBS_GZIP} -9nc ${bbs_changelog} > ${bbs_changelog_gz}
      DEPENDS ${bbs_changelog} VERBATIM)
    add_custom_target(bbs_compressed_docs ALL DEPENDS ${bbs_man_pages} ${bbs_changelog_gz})
    set(bbs_changelog ${bbs_changelog_gz})
  else()
    set(bbs_man_pages ${bbs_man_sources})
  endif()
  install(FILES ${bbs_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${bbs_changelog}
          DESTINATION ${BBS_PACKAGE_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME ${BBS_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Prescan Tools Developers")
set(CPACK_PACKAGE_CONTACT "Prescan Tools Developers <prescan-tools@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "prescan batch builder and status toggler for a multi-node BBS")
# One line of the description per line of the package's control file.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Two small programs that work beside a multi-node bulletin-board system and"
  "its offline-mail door, on the BBS's own data files."
  "Tarvendo reads the user file and writes PreScan.bat, one door command for"
  "every user who asked for his mail packet to be prescanned in the current"
  "half of the day; run it from cron twice a day."
  "Ruskelby runs on a node while a caller is on line and moves the caller's"
  "prescan status one step round AM, PM and NO.")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
