# Run by `cmake --install`: writes the manual pages into BBS_MAN_STAGE with
# the programs' directory of this install, compressed when BBS_GZIP is set.
if(IS_ABSOLUTE "${BBS_INSTALL_BINDIR}")
  set(BBS_BINDIR "${BBS_INSTALL_BINDIR}")
else()
  set(BBS_BINDIR "${CMAKE_INSTALL_PREFIX}/${BBS_INSTALL_BINDIR}")
endif()
# Cron's own search path already holds the system's directories.
if(BBS_BINDIR STREQUAL "/usr/bin" OR BBS_BINDIR STREQUAL "/bin")
  set(BBS_CRON_PATH "/usr/bin:/bin")
else()
  set(BBS_CRON_PATH "${BBS_BINDIR}:/usr/bin:/bin")
endif()

file(MAKE_DIRECTORY "${BBS_MAN_STAGE}")
foreach(source IN LISTS BBS_MAN_SOURCES)
  get_filename_component(name "${source}" NAME_WLE)
  file(READ "${source}" text)
  string(CONFIGURE "${text}" text @ONLY)
  file(WRITE "${BBS_MAN_STAGE}/${name}" "${text}")
  if(BBS_GZIP)
    execute_process(COMMAND "${BBS_GZIP}" -9nf "${BBS_MAN_STAGE}/${name}"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip could not compress ${BBS_MAN_STAGE}/${name}")
    endif()
  endif()
endforeach()
