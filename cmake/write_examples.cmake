# Run by `cmake --install`: writes the operator's examples into
# BBS_EXAMPLES_STAGE with the directories of this install filled in.
include("${CMAKE_CURRENT_LIST_DIR}/installed_paths.cmake")

bbs_write_filled_in("${BBS_EXAMPLES_STAGE}" ${BBS_EXAMPLE_SOURCES})
