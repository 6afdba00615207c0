# Replays every fuzz target's seed corpus and kept crash inputs under the normal test
# build (with its sanitizers), one ctest test per target.
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)

add_library(veldor_fuzz_replay_support STATIC ${VELDOR_FUZZ_DIR}/fuzz_support.cc)
target_link_libraries(veldor_fuzz_replay_support PUBLIC veldor_core)

foreach(target ${VELDOR_FUZZ_TARGETS})
  add_executable(${target}_replay ${VELDOR_FUZZ_DIR}/${target}_fuzz.cc
                 ${VELDOR_FUZZ_DIR}/replay_main.cc)
  target_link_libraries(${target}_replay PRIVATE veldor_fuzz_replay_support)
  add_test(NAME fuzz_replay.${target}
    COMMAND ${target}_replay ${VELDOR_FUZZ_DIR}/corpus/${target}
            ${VELDOR_FUZZ_DIR}/regressions/${target})
endforeach()
