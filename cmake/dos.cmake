# The DOS build: Debian's clang making 16-bit real-mode code for a 386 or
# later (32-bit operands by prefix), linked by binutils' ld into small-model
# .EXE files, one 64 KiB segment of code and one of data and stack. The C++
# library's headers are the 32-bit ones of g++-multilib; nothing of its
# compiled library is linked: the small runtime of dos/runtime stands in.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(BBS_DOS ON)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_ASM_COMPILER clang)
set(CMAKE_CXX_COMPILER_TARGET i386-linux-gnu)
set(CMAKE_ASM_COMPILER_TARGET i386-linux-gnu)
# The compiler is tried on a library: an executable needs the runtime first.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(bbs_dos_flags "-m16 -march=i386 -ffreestanding -fno-pic -fno-stack-protector")
set(CMAKE_CXX_FLAGS_INIT "${bbs_dos_flags} -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-threadsafe-statics -ffunction-sections -fdata-sections")
set(CMAKE_ASM_FLAGS_INIT "${bbs_dos_flags}")
set(CMAKE_CXX_FLAGS_RELEASE_INIT "-Oz")
set(CMAKE_CXX_FLAGS_RELWITHDEBINFO_INIT "-Oz")
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Oz")

find_program(BBS_DOS_LD ld REQUIRED)
find_program(BBS_DOS_OBJCOPY objcopy REQUIRED)
find_program(BBS_DOS_SIZE size REQUIRED)
# The link makes an ELF image laid out by the small model's script; the .EXE
# is cut from it afterwards (bbs_dos_program in dos/dos_program.cmake).
set(CMAKE_CXX_LINK_EXECUTABLE
    "${BBS_DOS_LD} -m elf_i386 --gc-sections --no-check-sections <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
