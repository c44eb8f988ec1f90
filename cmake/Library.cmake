# lorvex_add_shared_library(<name> SOURCES <files...>)
# A shared library that exports only what its headers mark with the library's API macro.
# The sources are compiled once, with hidden visibility, into <name>_objects; from those objects
# come the shared library <name> and the static <name>Internal, which the library's own tests,
# fuzz targets and benchmarks may link when they need classes that are not exported.
# Usage requirements (include folders, links) go on <name>_objects. <name>Internal inherits all of
# them, the private links too: an archive's users must link what its objects need. The shared
# library resolves its private links itself and hands its users only the public ones; otherwise
# every user would get the objects' private archives on its link line, and the linker would pull
# archive members (with all they need) into libraries that use none of them.
function(lorvex_add_shared_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  add_library(${name}_objects OBJECT ${ARG_SOURCES})
  set_target_properties(${name}_objects PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  add_library(${name} SHARED)
  target_link_libraries(${name} PRIVATE ${name}_objects)
  add_library(${name}Internal STATIC)
  target_link_libraries(${name}Internal PUBLIC ${name}_objects)
  # The callers set the objects' requirements after this call: copy them once the whole tree is read
  # (a deferred call's arguments are expanded when it runs, hence the name is written in here).
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _lorvex_forward_public_requirements [[${name}]])")
endfunction()

# Gives <name> the usage requirements of <name>_objects, less the objects' private links, which
# target_link_libraries records in the link interface as $<LINK_ONLY:...> entries.
function(_lorvex_forward_public_requirements name)
  foreach(property INCLUDE_DIRECTORIES SYSTEM_INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS
          COMPILE_FEATURES PRECOMPILE_HEADERS SOURCES LINK_OPTIONS LINK_DIRECTORIES LINK_DEPENDS)
    get_target_property(values ${name}_objects INTERFACE_${property})
    if(values)
      set_property(TARGET ${name} APPEND PROPERTY INTERFACE_${property} ${values})
    endif()
  endforeach()
  get_target_property(links ${name}_objects INTERFACE_LINK_LIBRARIES)
  if(links)
    list(FILTER links EXCLUDE REGEX "^\\$<LINK_ONLY:")
    set_property(TARGET ${name} APPEND PROPERTY INTERFACE_LINK_LIBRARIES ${links})
  endif()
endfunction()

# lorvex_add_plugin_module(<name> SOURCES <files...> [OUTPUT_DIRECTORY <dir>])
# An effect module: a shared object "<name>.lvxm" (no "lib" prefix, no SONAME) that exports only its
# two entry points, PluginInfo and Notify. Hidden visibility alone is not enough: template instances
# of the standard library would still be exported, and their GNU unique symbols would keep the
# module loaded after it is closed. The version script makes everything else local. Modules import
# nothing from the host, so every undefined symbol must be resolved when the module is linked.
set(LORVEX_PLUGIN_VERSION_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/PluginModule.map)
function(lorvex_add_plugin_module name)
  cmake_parse_arguments(ARG "" "OUTPUT_DIRECTORY" "SOURCES" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    SUFFIX ".lvxm"
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LINK_DEPENDS ${LORVEX_PLUGIN_VERSION_SCRIPT})
  if(ARG_OUTPUT_DIRECTORY)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIRECTORY})
  endif()
  target_link_options(${name} PRIVATE "LINKER:--version-script=${LORVEX_PLUGIN_VERSION_SCRIPT}")
  # Sanitizer runtimes resolve their symbols only when the host program loads them.
  if(NOT LORVEX_SANITIZE AND NOT LORVEX_SANITIZE_THREAD AND NOT LORVEX_FUZZ)
    target_link_options(${name} PRIVATE "LINKER:-z,defs")
  endif()
  target_link_libraries(${name} PRIVATE OxelPluginAPI)
endfunction()

# lorvex_check_model_writers(<objects target> <allowed list> <what is written, for the message>)
# A model has one writer, its setters: no public accessor of the folder's include/ hands out a part
# of it for writing but those the allowed list names with the reason why. Checked whenever a header
# or the list changes, before the objects are compiled.
function(lorvex_check_model_writers objects allowed what)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/include/*.h)
  set(checked ${CMAKE_CURRENT_BINARY_DIR}/model_writers.checked)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  add_custom_command(OUTPUT ${checked}
    COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_CURRENT_SOURCE_DIR}/include -DALLOWED=${allowed}
      -P ${PROJECT_SOURCE_DIR}/cmake/CheckModelWriters.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${checked}
    DEPENDS ${headers} ${allowed} ${PROJECT_SOURCE_DIR}/cmake/CheckModelWriters.cmake
    COMMENT "Checking that no accessor of ${folder}/include hands out ${what} for writing")
  add_custom_target(${objects}_model_writers DEPENDS ${checked})
  add_dependencies(${objects} ${objects}_model_writers)
endfunction()
