# lorvex_add_test(<name> SOURCES <files...> LIBS <targets...> [PROPERTIES <ctest properties...>])
# One GoogleTest executable per library, discovered by CTest when the tests run (not at build
# time, where there is no display for the GL and widget suites).
include(GoogleTest)

function(lorvex_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  if(NOT ARG_SOURCES MATCHES "TestMain")
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE LORVEX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ${ARG_PROPERTIES})
endfunction()

# lorvex_add_gl_test(<name> SOURCES <files...> LIBS <targets...>)
# A GoogleTest program that renders: the GL test harness (glaro/testing) is compiled into it, so it
# sees the same GL table as the library variant it links (the shared library or its Internal twin).
# Its main() makes one GL context through Qt under the Xvfb that scripts/test starts.
function(lorvex_add_gl_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  file(GLOB harness_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/glaro/testing/*.cpp)
  lorvex_add_test(${name} SOURCES ${ARG_SOURCES} ${harness_sources} LIBS ${ARG_LIBS} Qt6::Gui GLEW::GLEW
    OpenGL::GL
    PROPERTIES ENVIRONMENT "QT_XCB_GL_INTEGRATION=xcb_glx")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/glaro/testing)
endfunction()
