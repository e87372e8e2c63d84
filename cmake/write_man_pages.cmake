# Run by `cmake --install`: writes the manual pages into BBS_MAN_STAGE with
# the directories of this install, compressed when BBS_GZIP is set.
include("${CMAKE_CURRENT_LIST_DIR}/installed_paths.cmake")

bbs_write_filled_in("${BBS_MAN_STAGE}" ${BBS_MAN_SOURCES})
foreach(source IN LISTS BBS_MAN_SOURCES)
  get_filename_component(name "${source}" NAME_WLE)
  if(BBS_GZIP)
    execute_process(COMMAND "${BBS_GZIP}" -9nf "${BBS_MAN_STAGE}/${name}"
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "gzip could not compress ${BBS_MAN_STAGE}/${name}")
    endif()
  endif()
endforeach()
