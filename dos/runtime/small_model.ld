/* The small-model .EXE: a 32-byte header, then the code, linked at offset 0
   of its own segment, then the data, linked at offset 16 of the segment that
   follows it (DS = SS = ES), so that no object sits at the null pointer's
   address. The bytes of uninitialised data, the heap and the stack are asked
   of DOS as the header's extra paragraphs, as many as the minimum and the
   maximum, so that the program takes no more memory than it uses.
   BBS_HEAP_BYTES and BBS_STACK_BYTES come from the link line (--defsym). */
OUTPUT_FORMAT(elf32-i386)
ENTRY(_start)

SECTIONS
{
  .exe_header 0 : AT(0)
  {
    SHORT(0x5A4D)                            /* "MZ" */
    SHORT(__file_bytes % 512)                /* bytes in the last page */
    SHORT((__file_bytes + 511) / 512)        /* pages in the file */
    SHORT(0)                                 /* relocations */
    SHORT(2)                                 /* header paragraphs */
    SHORT(__extra_paragraphs)                /* minimum extra paragraphs */
    SHORT(__extra_paragraphs)                /* maximum */
    SHORT(__data_paragraph)                  /* SS, from the load segment */
    SHORT(__stack_top)                       /* SP */
    SHORT(0)                                 /* checksum, unused */
    SHORT(_start)                            /* IP */
    SHORT(0)                                 /* CS, from the load segment */
    SHORT(0x1C)                              /* relocation table */
    SHORT(0)                                 /* overlay number */
    LONG(0)
  }

  .text 0 : AT(32)
  {
    KEEP(*(.text.start))
    *(.text .text.*)
  }
  __code_bytes = SIZEOF(.text);
  __data_paragraph = (__code_bytes + 15) / 16;

  .data 16 : AT(32 + __data_paragraph * 16 + 16)
  {
    *(.rodata .rodata.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array .ctors))
    __init_array_end = .;
    *(.data .data.*)
    . = ALIGN(16);
  }
  __file_bytes = 32 + __data_paragraph * 16 + 16 + SIZEOF(.data);

  .bss (NOLOAD) : ALIGN(16)
  {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  .heap (NOLOAD) :
  {
    __heap_start = .;
    . += BBS_HEAP_BYTES;
    __heap_end = .;
  }
  .stack (NOLOAD) :
  {
    . += BBS_STACK_BYTES;
    __stack_top = .;
  }
  __extra_paragraphs = (__stack_top - 16 - SIZEOF(.data) + 15) / 16;

  ASSERT(__code_bytes <= 0x10000, "the code does not fit its 64 KiB segment")
  ASSERT(__stack_top <= 0xFFF0, "data, heap and stack do not fit their 64 KiB segment")

  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gcc_except_table*) }
}
