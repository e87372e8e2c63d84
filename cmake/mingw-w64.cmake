# What both mingw-w64 toolchain files share: Debian's cross compilers with
# POSIX threads, for the Windows processor the including file names in
# BBS_MINGW_TRIPLE, linked statically so that the .exe files need no DLL
# beside them.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${BBS_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BBS_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BBS_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${BBS_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
