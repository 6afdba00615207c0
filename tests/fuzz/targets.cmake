# The fuzz targets and their shared support, for both the libFuzzer build and the replay.
set(VELDOR_FUZZ_TARGETS data_file search text memo index input)
set(VELDOR_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
