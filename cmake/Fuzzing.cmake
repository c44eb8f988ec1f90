# lorvex_add_fuzzer(<name> SOURCES <files...> LIBS <targets...> CORPUS <folder> [DICT <file>])
# A fuzz target defines LLVMFuzzerTestOneInput. In the normal build it is linked with a replay
# driver and CTest runs it once over its seed corpus, so every seed stays a regression test.
# Configured with clang and LORVEX_FUZZ=ON, it becomes a libFuzzer program:
#   scripts/setup --fuzz
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DLORVEX_FUZZ=ON
#   cmake --build build-fuzz --target fuzzers
#   scripts/fuzz                     # every target for a minute on a scratch copy of its corpus
# The target `fuzzers` builds every fuzz target and what they link, nothing else. `fuzzers.tsv` in
# the build folder lists each target's program, seed corpus and dictionary for scripts/fuzz, one
# tab-separated line each, so that the script never keeps a second list of them.
if(NOT TARGET fuzzers)
  add_custom_target(fuzzers)
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL lorvex_write_fuzz_manifest)
endif()

function(lorvex_write_fuzz_manifest)
  get_property(lines GLOBAL PROPERTY LORVEX_FUZZ_MANIFEST)
  list(JOIN lines "\n" content)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/fuzzers.tsv CONTENT "${content}\n")
endfunction()

function(lorvex_add_fuzzer name)
  cmake_parse_arguments(ARG "" "CORPUS;DICT" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_CORPUS)
    message(FATAL_ERROR "${name}: a fuzz target needs its seed corpus (CORPUS)")
  endif()
  set_property(GLOBAL APPEND PROPERTY LORVEX_FUZZ_MANIFEST
               "${name}\t$<TARGET_FILE:${name}>\t${ARG_CORPUS}\t${ARG_DICT}")
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_dependencies(fuzzers ${name})
  if(LORVEX_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    # What only a libFuzzer program has (a custom mutator, which calls back into libFuzzer).
    target_compile_definitions(${name} PRIVATE LORVEX_LIBFUZZER)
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
