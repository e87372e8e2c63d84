# Cross-builds native 32-bit Windows programs on Linux with Debian's
# mingw-w64 (package g++-mingw-w64-i686-posix): the build for the 32-bit
# Windows whose DOS subsystem runs the BBS and its node batch files.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(BBS_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
