# lorvex_add_shared_library(<name> SOURCES <files...>)
# A shared library that exports only what its headers mark with the library's API macro.
# The sources are compiled once, with hidden visibility, into <name>_objects; from those objects
# come the shared library <name> and the static <name>Internal, which the library's own tests,
# fuzz targets and benchmarks may link when they need classes that are not exported.
# Usage requirements (include folders, links) go on <name>_objects; both libraries inherit them.
function(lorvex_add_shared_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(${name}_objects OBJECT ${ARG_SOURCES})
  set_target_properties(${name}_objects PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  add_library(${name} SHARED)
  target_link_libraries(${name} PUBLIC ${name}_objects)
  add_library(${name}Internal STATIC)
  target_link_libraries(${name}Internal PUBLIC ${name}_objects)
endfunction()
