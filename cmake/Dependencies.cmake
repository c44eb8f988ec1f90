# Third-party libraries, found once for the whole tree. Each comes from a Debian package
# listed in scripts/packages.txt.
set(CMAKE_AUTOMOC OFF)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Xml Widgets Network Test Qml WebEngineWidgets WebChannel OpenGL
             OpenGLWidgets DBus)
find_package(Boost 1.74 REQUIRED)
find_package(PkgConfig REQUIRED)
# FFmpeg's libraries: decoding, encoding and muxing for the media libraries, their tests and benchmarks.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET GLOBAL libavformat libavcodec libavutil libswscale libswresample)
# OpenGL for the render engine: every entry point through GLEW (Debian's GLX build), GLU for the
# pixel upload's projection, GLX for the engine's context switches.
set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL GLX)
find_package(GLEW REQUIRED)
# oneTBB for the render engine's parallel passes over triangle lists.
find_package(TBB REQUIRED)
if(LORVEX_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(LORVEX_BUILD_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    set(LORVEX_BUILD_BENCH OFF)
  endif()
endif()
# OpenCV 4 (core, imgproc, video) for the vision layer. Debian's split packages install no CMake
# configuration or pkg-config file, so the headers and the three libraries are found by hand; the
# imported targets carry OpenCV's own names.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
foreach(module core imgproc video)
  find_library(OPENCV_${module}_LIBRARY opencv_${module} REQUIRED)
  add_library(opencv_${module} SHARED IMPORTED GLOBAL)
  set_target_properties(opencv_${module} PROPERTIES
    IMPORTED_LOCATION ${OPENCV_${module}_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${OPENCV_INCLUDE_DIR})
endforeach()
