# Puts the release zip's files in STAGE and zips them into ZIP, run by the
# release_zip target (cmake -P) with SOURCE_DIR, STAGE, ZIP, PROGRAMS and
# STRIP.
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE}/examples)

# Without the debugging information, a tenth of their size.
foreach(program ${PROGRAMS})
  get_filename_component(name ${program} NAME)
  execute_process(COMMAND ${STRIP} --strip-debug -o ${STAGE}/${name} ${program}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${program} was not copied")
  endif()
endforeach()

include(${SOURCE_DIR}/cmake/crlf_text.cmake)
crlf_text(${SOURCE_DIR}/examples/windows/README-Windows.txt ${STAGE}/README-Windows.txt)
crlf_text(${SOURCE_DIR}/LICENSE ${STAGE}/LICENSE.txt)
crlf_text(${SOURCE_DIR}/examples/windows/nightly.cmd ${STAGE}/examples/nightly.cmd)

# schtasks /xml reads the task in UTF-16, as the Task Scheduler writes its
# own: a byte-order mark, then each character in two bytes.
file(READ ${SOURCE_DIR}/examples/windows/nightly-task.xml task)
string(REPLACE "encoding=\"UTF-8\"" "encoding=\"UTF-16\"" task "${task}")
string(REPLACE "\n" "\r\n" task "${task}")
# The mark U+FEFF goes first, which iconv writes as the bytes FF FE.
string(ASCII 239 187 191 byte_order_mark)
file(WRITE ${STAGE}/nightly-task.utf8 "${byte_order_mark}${task}")
find_program(ICONV iconv REQUIRED)
execute_process(COMMAND ${ICONV} -f UTF-8 -t UTF-16LE ${STAGE}/nightly-task.utf8
                OUTPUT_FILE ${STAGE}/examples/nightly-task.xml RESULT_VARIABLE failed)
file(REMOVE ${STAGE}/nightly-task.utf8)
file(READ ${STAGE}/examples/nightly-task.xml start LIMIT 2 HEX)
if(failed OR NOT start STREQUAL "fffe")
  message(FATAL_ERROR "iconv could not write the task in UTF-16 (${start})")
endif()

file(COPY ${SOURCE_DIR}/examples/sample-bbs DESTINATION ${STAGE}/examples)

# The entries at the zip's top, so that it unpacks into the folder chosen.
file(REMOVE ${ZIP})
file(GLOB entries RELATIVE ${STAGE} ${STAGE}/*)
list(SORT entries)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${entries}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "the zip ${ZIP} was not made")
endif()
