# lorvex_add_test(<name> SOURCES <files...> LIBS <targets...> [PROPERTIES <ctest properties...>]
#                 [ALONE_TESTS <gtest filter>])
# ALONE_TESTS names the tests that count what the program keeps up with in real time (the frames a
# viewer shows while it plays): run beside the other suites they would count the machine's load, so
# they run alone.
# One GoogleTest executable per library, discovered by CTest when the tests run (not at build
# time, where there is no display for the GL and widget suites).
include(GoogleTest)

# Sanitizer builds read their suppression files (cmake/lsan.supp, cmake/tsan.supp: reports from
# system libraries that are not ours to fix) through the tests' own environment, so that ctest run
# by hand finds them as scripts/test does.
set(LORVEX_TEST_ENVIRONMENT_MODIFICATION "")
if(LORVEX_SANITIZE)
  set(LORVEX_TEST_ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=set:suppressions=${PROJECT_SOURCE_DIR}/cmake/lsan.supp")
elseif(LORVEX_SANITIZE_THREAD)
  # Put before the TSAN_OPTIONS of the caller's environment, so that options given by hand still
  # count (the later of two settings wins). A lock-order report names where both locks were taken.
  set(LORVEX_TEST_ENVIRONMENT_MODIFICATION
      "TSAN_OPTIONS=string_prepend:suppressions=${PROJECT_SOURCE_DIR}/cmake/tsan.supp:second_deadlock_stack=1:")
endif()

function(lorvex_add_test name)
  cmake_parse_arguments(ARG "" "ALONE_TESTS" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  # The application's test programs draw through the program's render context, whether or not
  # they name OpenGL themselves.
  if("OpenGL::GL" IN_LIST ARG_LIBS OR "app_test_support" IN_LIST ARG_LIBS)
    lorvex_keep_gl_driver_loaded(${name})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  # The application's test main prints the stack of a crash; exported symbols give it names.
  if(ARG_SOURCES MATCHES "AppTestMain")
    set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  endif()
  if(NOT ARG_SOURCES MATCHES "TestMain")
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE LORVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # Programs that show windows or render run on an X server of their own (scripts/own-display), so
  # that no other program's windows take their focus, pointer, selection or drops.
  set(display_libs OpenGL::GL app_test_support Qt6::Gui Qt6::Widgets Qt6::Test)
  foreach(lib IN LISTS display_libs)
    if(lib IN_LIST ARG_LIBS)
      set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/scripts/own-display)
      break()
    endif()
  endforeach()
  set(sanitizer_properties "")
  set(environment_modification "${LORVEX_TEST_ENVIRONMENT_MODIFICATION}")
  # Mesa's software rasteriser compiles shaders with LLVM, which holds more locks at once than
  # ThreadSanitizer's lock-order detector can track (it stops the program on an internal check).
  if(LORVEX_SANITIZE_THREAD AND ("OpenGL::GL" IN_LIST ARG_LIBS OR "app_test_support" IN_LIST ARG_LIBS))
    string(APPEND environment_modification "detect_deadlocks=0:")
  endif()
  if(environment_modification)
    set(sanitizer_properties ENVIRONMENT_MODIFICATION "${environment_modification}")
  endif()
  # The browser engine that the application's programs link frees some of its objects with a size
  # other than the one it allocated them with; AddressSanitizer would stop every test that opens a
  # web page inside that library. Only this one check goes, and only for these programs (and the
  # real program that they start, which inherits it). The variable goes through ENVIRONMENT: a
  # second entry of ENVIRONMENT_MODIFICATION does not survive the discovery of the tests.
  # In these programs the runtime's own record of a library's thread-local block, which it keeps by
  # watching __tls_get_addr, now and then holds a range that starts near address zero and spans
  # terabytes ("DTLS 40 at 0x8bc8-0x1800009cca" with LSAN_OPTIONS=log_threads=1); LeakSanitizer
  # then scans it at exit and dies with "Tracer caught signal 11" after the test has passed. Without
  # that watch the blocks are still found: the C library allocates them with the sanitizer's malloc
  # and holds them from each thread's block list, which is scanned like any other heap block.
  if(LORVEX_SANITIZE AND "app_test_support" IN_LIST ARG_LIBS)
    if("ENVIRONMENT" IN_LIST ARG_PROPERTIES)
      message(FATAL_ERROR "${name}: a sanitizer build sets ENVIRONMENT of the application's tests itself")
    endif()
    list(APPEND sanitizer_properties ENVIRONMENT "ASAN_OPTIONS=new_delete_type_mismatch=0:intercept_tls_get_addr=0")
  endif()
  if(ARG_ALONE_TESTS)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      TEST_FILTER "${ARG_ALONE_TESTS}"
      PROPERTIES ${ARG_PROPERTIES} ${sanitizer_properties} RUN_SERIAL TRUE)
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      TEST_FILTER "-${ARG_ALONE_TESTS}"
      PROPERTIES ${ARG_PROPERTIES} ${sanitizer_properties})
  else()
    gtest_discover_tests(${name}
      DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ${ARG_PROPERTIES} ${sanitizer_properties})
  endif()
endfunction()

# The launcher's promise, which the widget suites rely on without checking: two programs started at
# once get two servers, each server goes with its program, and the program's exit status is kept.
add_test(NAME TestDisplays.EachProgramHasAServerOfItsOwnThatGoesWithIt
  COMMAND bash -c [=[
    set -u
    launcher="$1"
    # Each program notes its display and its server, the launcher's other child (the display's
    # number alone is taken again by the next test's server at once).
    note='echo "$DISPLAY $(pgrep -P "$PPID" -x Xvfb)" > "$0"; sleep 1'
    "$launcher" sh -c "$note" "$TMPDIR/first" &
    "$launcher" sh -c "$note" "$TMPDIR/second"
    wait $!
    read -r first firstServer < "$TMPDIR/first"; read -r second secondServer < "$TMPDIR/second"
    [[ -n "$first" && "$first" != "$second" && "$first" != "${DISPLAY:-}" ]] || { echo "displays: '$first' '$second'"; exit 1; }
    for server in "$firstServer" "$secondServer"; do
      ! grep -qs Xvfb "/proc/$server/cmdline" || { echo "the server $server outlived its program"; exit 1; }
    done
    "$launcher" sh -c 'exit 3'; status=$?
    [[ $status -eq 3 ]] || { echo "exit status $status, not 3"; exit 1; }
  ]=] check ${PROJECT_SOURCE_DIR}/scripts/own-display)
set_tests_properties(TestDisplays.EachProgramHasAServerOfItsOwnThatGoesWithIt PROPERTIES
  ENVIRONMENT_MODIFICATION "TMPDIR=set:${CMAKE_BINARY_DIR}/Testing/Temporary")

# lorvex_add_gl_test(<name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest program that renders: the GL test harness (glaro/testing) is compiled into it, so it
# sees the same GL table as the library variant it links (the shared library or its Internal twin).
# Its main() makes one GL context through Qt under the Xvfb that scripts/test starts.
function(lorvex_add_gl_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  # The harness alone: the engine's own test support beside it is the glaro_test_support library.
  set(harness_dir ${PROJECT_SOURCE_DIR}/glaro/testing)
  set(harness_sources ${harness_dir}/GlTest.cpp ${harness_dir}/GlTestContext.cpp ${harness_dir}/GlTestMain.cpp
    ${harness_dir}/TestImage.cpp)
  lorvex_add_test(${name} SOURCES ${ARG_SOURCES} ${harness_sources} LIBS ${ARG_LIBS} Qt6::Gui GLEW::GLEW
    OpenGL::GL
    PROPERTIES ENVIRONMENT "QT_XCB_GL_INTEGRATION=xcb_glx")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/glaro/testing)
endfunction()

# lorvex_add_writer_bypass_tests(<test prefix> <target prefix> <last write> <fixture> <objects target>)
# The compiler is the other half of the model writers' check: each write past the setters in the
# fixture (WRITE=1..last) fails to compile, while the same file with its reads only (WRITE=0)
# compiles. The targets are built by the tests alone, one at a time.
function(lorvex_add_writer_bypass_tests test_prefix target_prefix last fixture objects)
  foreach(write RANGE ${last})
    add_library(${target_prefix}_${write} OBJECT EXCLUDE_FROM_ALL ${fixture})
    target_compile_definitions(${target_prefix}_${write} PRIVATE WRITE=${write})
    target_link_libraries(${target_prefix}_${write} PRIVATE ${objects})
    add_test(NAME ${test_prefix}_${write}
      COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${target_prefix}_${write})
    set_tests_properties(${test_prefix}_${write} PROPERTIES RUN_SERIAL TRUE)
    if(NOT write EQUAL 0)
      # Refused by the compiler in the write itself, not by anything else going wrong.
      get_filename_component(fixture_name ${fixture} NAME)
      set_tests_properties(${test_prefix}_${write} PROPERTIES
        PASS_REGULAR_EXPRESSION "${fixture_name}:[0-9]+:[0-9]+: error")
    endif()
  endforeach()
endfunction()
