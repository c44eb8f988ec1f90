# Third-party libraries, found once for the whole tree. Each comes from a Debian package
# listed in scripts/packages.txt.
set(CMAKE_AUTOMOC OFF)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Xml Widgets Network Test)
find_package(Boost 1.74 REQUIRED)
find_package(PkgConfig REQUIRED)
# FFmpeg's libraries: decoding, encoding and muxing for the media libraries, their tests and benchmarks.
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET GLOBAL libavformat libavcodec libavutil libswscale libswresample)
if(LORVEX_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(LORVEX_BUILD_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    set(LORVEX_BUILD_BENCH OFF)
  endif()
endif()
