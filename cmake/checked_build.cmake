# The compiler flags of the checked builds: the sanitizers, and the coverage
# instrumentation that the fuzz targets feed on.
if(BBS_SANITIZE)
  set(BBS_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined
                          -fno-omit-frame-pointer)
  add_compile_options(${BBS_SANITIZER_FLAGS})
  add_link_options(${BBS_SANITIZER_FLAGS})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The runtime linked in, as clang does: the end-to-end runs preload the
    # time-faking library, which a shared runtime refuses to follow.
    add_link_options(-static-libasan -static-libubsan)
  endif()
  add_library(bbs_sanitizer_defaults OBJECT ${CMAKE_CURRENT_LIST_DIR}/sanitizer_defaults.cc)
  link_libraries(bbs_sanitizer_defaults)
endif()
if(BBS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BBS_FUZZ needs clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  if(NOT BBS_BUILD_TESTS)
    message(FATAL_ERROR "BBS_FUZZ needs BBS_BUILD_TESTS=ON: the targets use the test stand-ins")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
