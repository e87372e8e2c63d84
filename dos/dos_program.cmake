# bbs_dos_program(TARGET NAME HEAP_BYTES STACK_BYTES): links TARGET, an
# executable target of the DOS build, into NAME (RUSKELBY.EXE) beside it by
# the small model's linker script, and prints its memory: code, data, heap
# and stack, and their sum against the 128 KiB a program may take beside a
# loaded host.
set(BBS_DOS_LINKER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/runtime/small_model.ld)
set(BBS_DOS_MEMORY_FIGURE ${CMAKE_CURRENT_LIST_DIR}/memory_figure.cmake)

function(bbs_dos_program target name heap_bytes stack_bytes)
  target_link_libraries(${target} PRIVATE bbs_dos_runtime)
  # The runtime's start-up pulls main in; the runtime comes once more after
  # the program's own libraries for what they ask of it.
  target_link_options(${target} PRIVATE
    -T ${BBS_DOS_LINKER_SCRIPT}
    --defsym=BBS_HEAP_BYTES=${heap_bytes} --defsym=BBS_STACK_BYTES=${stack_bytes})
  set_target_properties(${target} PROPERTIES SUFFIX .elf LINK_DEPENDS ${BBS_DOS_LINKER_SCRIPT})
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${BBS_DOS_OBJCOPY} -O binary $<TARGET_FILE:${target}>
            $<TARGET_FILE_DIR:${target}>/${name}
    COMMAND ${CMAKE_COMMAND} -DSIZE=${BBS_DOS_SIZE} -DELF=$<TARGET_FILE:${target}>
            -DNAME=${name} -DFIGURE=$<TARGET_FILE_DIR:${target}>/${name}.memory
            -P ${BBS_DOS_MEMORY_FIGURE}
    VERBATIM)
endfunction()
