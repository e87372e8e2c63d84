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

# -mregparm=3: the first three arguments in registers, 5 % less code
# than pushing them; the runtime's functions that the compiler itself calls
# say where they take theirs.
set(bbs_dos_flags "-m16 -march=i386 -mregparm=3 -ffreestanding -fno-pic -fno-stack-protector")
set(CMAKE_CXX_FLAGS_INIT "${bbs_dos_flags} -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-threadsafe-statics -ffunction-sections -fdata-sections")
set(CMAKE_ASM_FLAGS_INIT "${bbs_dos_flags}")

find_program(BBS_DOS_LD ld REQUIRED)
# The programs' code is optimised as one at the link (-flto, dos/CMakeLists.txt):
# the code of both must fit one 64 KiB segment, and only the whole program
# shows which copies of the C++ library's functions can go. ld reads clang's
# bitcode through the plugin that comes with clang.
find_program(bbs_dos_clang clang++ REQUIRED)
file(REAL_PATH ${bbs_dos_clang} bbs_dos_clang)
get_filename_component(bbs_dos_llvm ${bbs_dos_clang} DIRECTORY)
find_file(BBS_DOS_LTO_PLUGIN LLVMgold.so HINTS ${bbs_dos_llvm}/../lib REQUIRED NO_DEFAULT_PATH)
find_program(BBS_DOS_OBJCOPY objcopy REQUIRED)
find_program(BBS_DOS_SIZE size REQUIRED)
# The link makes an ELF image laid out by the small model's script; the .EXE
# is cut from it afterwards (bbs_dos_program in dos/dos_program.cmake).
# The link's optimisation also folds functions that came out the same
# (copies of the C++ library's templates for kinds alike in the segment):
# 164 bytes of Tarvendo's code.
set(CMAKE_CXX_LINK_EXECUTABLE
    "${BBS_DOS_LD} -m elf_i386 -plugin ${BBS_DOS_LTO_PLUGIN} -plugin-opt=-enable-merge-functions --gc-sections --no-check-sections <LINK_FLAGS> <OBJECTS> -o <TARGET> <LINK_LIBRARIES>")
