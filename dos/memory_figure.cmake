# Prints a DOS program's memory from its linked image (cmake -P, with SIZE
# the binutils size program, ELF the image, NAME the program's file name),
# and writes the line into FIGURE for the package's README.
execute_process(COMMAND ${SIZE} -A ${ELF} OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
foreach(section text data bss heap stack)
  set(${section} 0)
  if(sections MATCHES "\n\\.${section} +([0-9]+)")
    set(${section} ${CMAKE_MATCH_1})
  endif()
endforeach()
math(EXPR data_bytes "16 + ${data} + ${bss}")
math(EXPR total "${text} + ${data_bytes} + ${heap} + ${stack}")
set(figure "${NAME}: code ${text}, data ${data_bytes}, heap ${heap}, stack ${stack}; ${total} of 131072 bytes in all")
message("${figure}")
file(WRITE "${FIGURE}" "${figure}")
if(total GREATER 131072)
  message(FATAL_ERROR "${NAME} takes more than 128 KiB")
endif()
