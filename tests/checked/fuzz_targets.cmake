# The fuzz targets, each built from fuzz/fuzz_NAME.cc in the checked build
# (fuzz/CMakeLists.txt) and run for a while by the normal build's tests
# (tests/checked/CMakeLists.txt), with a corpus and regression inputs under
# fuzz/.
set(BBS_FUZZ_TARGETS numeric_value number_item_text console field_reader host_run)
