# lorvex_add_fuzzer(<name> SOURCES <files...> LIBS <targets...> CORPUS <folder>)
# A fuzz target defines LLVMFuzzerTestOneInput. In the normal build it is linked with a replay
# driver and CTest runs it once over its seed corpus, so every seed stays a regression test.
# Configured with clang and LORVEX_FUZZ=ON, it becomes a libFuzzer program:
#   scripts/setup --fuzz
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DLORVEX_FUZZ=ON
#   cmake --build build-fuzz --target fuzzers
#   build-fuzz/bin/<name> -max_total_time=600 <a scratch copy of the corpus>
# The target `fuzzers` builds every fuzz target and what they link, nothing else.
if(NOT TARGET fuzzers)
  add_custom_target(fuzzers)
endif()

function(lorvex_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_dependencies(fuzzers ${name})
  if(LORVEX_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/FuzzReplayMain.cpp)
    if(LORVEX_BUILD_TESTS)
      add_test(NAME ${name}.corpus COMMAND ${name} ${ARG_CORPUS})
      if(LORVEX_TEST_ENVIRONMENT_MODIFICATION)
        set_tests_properties(${name}.corpus PROPERTIES
          ENVIRONMENT_MODIFICATION "${LORVEX_TEST_ENVIRONMENT_MODIFICATION}")
      endif()
    endif()
  endif()
endfunction()
