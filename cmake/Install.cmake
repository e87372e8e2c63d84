# Installation of the two programs with their manual pages and the
# operator's examples. The Debian package is built from these rules by
# debian/rules.
include(GNUInstallDirs)
# The documents go under the package's own name, as Debian has them.
set(bbs_docdir "${CMAKE_INSTALL_DATAROOTDIR}/doc/${BBS_PACKAGE_NAME}")

# Installed trees get the usual modes whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS tarvendo ruskelby RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The runner of the batch file in DOSBox goes beside them, as a program of the
# package that its updates reach, under a name that no other package takes.
if(UNIX)
  install(PROGRAMS ${PROJECT_SOURCE_DIR}/examples/operator/prescan-run-dos
          DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Installed programs resolve their symbols at start and keep the relocation
# table read-only, as the distribution's own programs do.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  foreach(program tarvendo ruskelby)
    target_link_options(${program} PRIVATE "LINKER:-z,relro,-z,now")
  endforeach()
endif()

# The C++ runtime linked into the programs: a run then starts without
# binding the thousands of symbols of the shared libstdc++, a millisecond or
# more of every call, which is as much as a scan of 10,000 users. The Debian
# package links it shared, as the distribution's programs do, so that its
# updates reach them.
option(BBS_STATIC_CXX_RUNTIME "Link the C++ runtime into the programs" ON)
if(BBS_STATIC_CXX_RUNTIME AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT BBS_SANITIZE
   AND NOT BBS_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  foreach(program tarvendo ruskelby)
    target_link_options(${program} PRIVATE -static-libstdc++ -static-libgcc)
  endforeach()
endif()

if(UNIX)
  # The pages name the directory the programs go to, which is known only when
  # they are installed (`cmake --install --prefix` may move it), so they are
  # written then, into the build tree, and installed from there. They go in
  # compressed, without a time stamp, so that an install is the same from one
  # build to the next.
  find_program(BBS_GZIP gzip)
  set(bbs_man_stage ${CMAKE_BINARY_DIR}/man)
  set(bbs_man_pages)
  set(bbs_man_sources)
  foreach(program tarvendo ruskelby prescan-run-dos)
    list(APPEND bbs_man_sources ${PROJECT_SOURCE_DIR}/docs/man/${program}.1.in)
    set(page ${bbs_man_stage}/${program}.1)
    if(BBS_GZIP)
      string(APPEND page .gz)
    endif()
    list(APPEND bbs_man_pages ${page})
  endforeach()
  install(CODE "
    set(BBS_MAN_SOURCES \"${bbs_man_sources}\")
    set(BBS_MAN_STAGE \"${bbs_man_stage}\")
    set(BBS_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(BBS_INSTALL_DOCDIR \"${bbs_docdir}\")
    set(BBS_GZIP \"${BBS_GZIP}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/write_man_pages.cmake\")")
  install(FILES ${bbs_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # The operator's examples name the programs' directory too.
  set(bbs_examples_source ${PROJECT_SOURCE_DIR}/examples/operator)
  set(bbs_examples_stage ${CMAKE_BINARY_DIR}/examples)
  set(bbs_example_texts README crontab logrotate tarvendo@.service tarvendo@.timer)
  set(bbs_example_sources)
  foreach(name ${bbs_example_texts})
    list(APPEND bbs_example_sources ${bbs_examples_source}/${name})
  endforeach()
  install(CODE "
    set(BBS_EXAMPLE_SOURCES \"${bbs_example_sources}\")
    set(BBS_EXAMPLES_STAGE \"${bbs_examples_stage}\")
    set(BBS_INSTALL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(BBS_INSTALL_DOCDIR \"${bbs_docdir}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/write_examples.cmake\")")
  list(TRANSFORM bbs_example_texts PREPEND ${bbs_examples_stage}/)
  install(FILES ${bbs_example_texts} DESTINATION ${bbs_docdir}/examples)
endif()
