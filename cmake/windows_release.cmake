# The release zip of a Windows build, prescan-tools-VERSION-win64.zip or
# -win32.zip in the build tree:
#   cmake --build build-win64 --target release_zip
# It holds the two programs, README-Windows.txt, the licence and the
# examples of examples/windows with the sample BBS, its texts with the CR LF
# line ends that Windows' own tools show.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(bbs_windows_kind win64)
else()
  set(bbs_windows_kind win32)
endif()
set(bbs_release_name ${BBS_PACKAGE_NAME}-${PROJECT_VERSION}-${bbs_windows_kind})
set(bbs_release_zip ${CMAKE_BINARY_DIR}/${bbs_release_name}.zip)
set(bbs_release_texts
  ${PROJECT_SOURCE_DIR}/examples/windows/README-Windows.txt
  ${PROJECT_SOURCE_DIR}/examples/windows/nightly.cmd
  ${PROJECT_SOURCE_DIR}/examples/windows/nightly-task.xml
  ${PROJECT_SOURCE_DIR}/LICENSE)
file(GLOB_RECURSE bbs_release_sample CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/examples/sample-bbs/*)
add_custom_command(OUTPUT ${bbs_release_zip}
  COMMAND ${CMAKE_COMMAND}
          -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DSTAGE=${CMAKE_BINARY_DIR}/${bbs_release_name}
          -DZIP=${bbs_release_zip}
          -DPROGRAMS=$<TARGET_FILE:tarvendo>$<SEMICOLON>$<TARGET_FILE:ruskelby>
          -DSTRIP=${CMAKE_STRIP}
          -P ${PROJECT_SOURCE_DIR}/cmake/stage_windows_release.cmake
  DEPENDS tarvendo ruskelby ${bbs_release_texts} ${bbs_release_sample}
          ${PROJECT_SOURCE_DIR}/cmake/stage_windows_release.cmake ${PROJECT_SOURCE_DIR}/cmake/crlf_text.cmake
  COMMENT "Making ${bbs_release_name}.zip"
  VERBATIM)
add_custom_target(release_zip DEPENDS ${bbs_release_zip})
