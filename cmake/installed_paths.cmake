# Included by the install-time writers of the pages and the operator's
# examples: the directories of this install (`cmake --install --prefix` may
# move them) and the one way their @NAME@ placeholders are filled in.
foreach(dir BINDIR DOCDIR)
  if(IS_ABSOLUTE "${BBS_INSTALL_${dir}}")
    set(bbs_${dir} "${BBS_INSTALL_${dir}}")
  else()
    set(bbs_${dir} "${CMAKE_INSTALL_PREFIX}/${BBS_INSTALL_${dir}}")
  endif()
endforeach()
# A crontab's search path: the programs' directory, then the one where the
# operator's own commands (the door's, the emulator's) are put, then the
# system's, which are cron's own.
set(bbs_CRON_PATH "/usr/local/bin:/usr/bin:/bin")
if(NOT bbs_BINDIR MATCHES "^(/usr/local/bin|/usr/bin|/bin)$")
  set(bbs_CRON_PATH "${bbs_BINDIR}:${bbs_CRON_PATH}")
endif()

# Only these are filled in: the texts' own @WORDS@, the names of the user
# record's fields, stand as written.
function(bbs_fill_in_paths text_var)
  set(text "${${text_var}}")
  string(REPLACE "@BBS_BINDIR@" "${bbs_BINDIR}" text "${text}")
  string(REPLACE "@BBS_CRON_PATH@" "${bbs_CRON_PATH}" text "${text}")
  string(REPLACE "@BBS_EXAMPLES_DIR@" "${bbs_DOCDIR}/examples" text "${text}")
  set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

# Writes each source into the stage folder, its name without a final .in,
# with the paths of this install filled in.
function(bbs_write_filled_in stage)
  file(MAKE_DIRECTORY "${stage}")
  foreach(source IN LISTS ARGN)
    get_filename_component(name "${source}" NAME)
    string(REGEX REPLACE "\\.in$" "" name "${name}")
    file(READ "${source}" text)
    bbs_fill_in_paths(text)
    file(WRITE "${stage}/${name}" "${text}")
  endforeach()
endfunction()
