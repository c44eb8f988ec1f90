# Compiler launcher, linker and warning flags shared by every target.
include(CheckLinkerFlag)

find_program(LORVEX_CCACHE ccache)
if(LORVEX_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${LORVEX_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${LORVEX_CCACHE})
endif()

# GNU ld is many times slower than mold on our link-heavy test tree.
check_linker_flag(CXX "-fuse-ld=mold" LORVEX_HAVE_MOLD)
if(LORVEX_HAVE_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

add_compile_options(-Wall -Wextra)

# GCC 12's straight-line (SLP) vectoriser drops a double -> float -> double round trip when it
# pairs two such stores (S{double(float(a.X * k)), double(float(a.Y * k))} keeps full precision at
# -O2). The document model rounds to float on purpose in many places, so keep it off there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-fno-tree-slp-vectorize)
endif()

if(LORVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# lorvex_keep_gl_driver_loaded(<target>): in sanitizer builds, a program that draws with GL keeps
# Mesa's driver loaded to its end (cmake/KeepGlDriverLoaded.cpp): LeakSanitizer then sees the
# driver's process-lifetime blocks under a name the suppression file gives, and ThreadSanitizer, which
# ignores the driver's calls by its name, does not fail the program when the driver is unloaded.
# Nothing otherwise.
function(lorvex_keep_gl_driver_loaded target)
  if(LORVEX_SANITIZE OR LORVEX_SANITIZE_THREAD)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/KeepGlDriverLoaded.cpp)
    target_compile_definitions(${target} PRIVATE
      LORVEX_GL_DRIVER_FOLDER="/usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/dri")
  endif()
endfunction()

if(LORVEX_SANITIZE_THREAD)
  if(LORVEX_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer cannot be used in one build")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(LORVEX_FUZZ)
  # Coverage instrumentation for every library the fuzz targets reach; the targets add the driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
endif()
