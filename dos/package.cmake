# Makes the DOS package (cmake -P, with SOURCE_DIR, BUILD_DIR, VERSION and
# ZIP, the package's path): TARVENDO.EXE, RUSKELBY.EXE, README-DOS.txt with
# this build's memory figures, and LICENSE.TXT, the texts in CR LF lines.
set(stage ${BUILD_DIR}/dos-package)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})

include(${SOURCE_DIR}/cmake/crlf_text.cmake)

set(BBS_VERSION ${VERSION})
file(READ ${BUILD_DIR}/TARVENDO.EXE.memory BBS_TARVENDO_MEMORY)
file(READ ${BUILD_DIR}/RUSKELBY.EXE.memory BBS_RUSKELBY_MEMORY)
configure_file(${SOURCE_DIR}/dos/README-DOS.txt ${stage}/readme.lf @ONLY)
crlf_text(${stage}/readme.lf ${stage}/README-DOS.txt)
crlf_text(${SOURCE_DIR}/LICENSE ${stage}/LICENSE.TXT)
file(REMOVE ${stage}/readme.lf)
file(COPY ${BUILD_DIR}/TARVENDO.EXE ${BUILD_DIR}/RUSKELBY.EXE DESTINATION ${stage})
file(REMOVE ${ZIP})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip
          TARVENDO.EXE RUSKELBY.EXE README-DOS.txt LICENSE.TXT
  WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
