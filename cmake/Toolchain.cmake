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

if(LORVEX_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(LORVEX_FUZZ)
  # Coverage instrumentation for every library the fuzz targets reach; the targets add the driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address)
endif()
