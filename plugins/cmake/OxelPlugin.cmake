# oxel_add_plugin(<Name> DEST 2D|VideoTransitions|Audio SOURCES <files...> [TEST_MODULE])
# An effect module named exactly like the deliverable: the shared object "<Name>.lvxm" (no prefix,
# no SONAME) in plugins/<DEST>/<Name>/ of the build tree and of the install tree (the source folder
# is the name in lower case). It exports only PluginInfo and Notify (hidden visibility, the version script, and
# --exclude-libs so that nothing of the static libraries it carries is exported either); every
# symbol must be resolved when it is linked (-z defs), since a module imports nothing from the
# host. GL modules carry their own copy of the framework and link the shared GLEW and libGL;
# audio modules (DEST Audio) neither.
#
# Beside it, the object library <Name>_impl holds the same sources compiled without the two entry
# points, for the unit tests: any number of modules link into one test program that way.
#
# TEST_MODULE builds a module that only tests load (into plugin-test-modules/ of the build tree,
# never installed, never in the plug-in folder the host scans).

set(OXEL_PLUGIN_FOLDER ${CMAKE_BINARY_DIR}/plugins)
set(OXEL_TEST_MODULE_FOLDER ${CMAKE_BINARY_DIR}/plugin-test-modules)

function(oxel_add_plugin name)
  cmake_parse_arguments(ARG "TEST_MODULE" "DEST" "SOURCES" ${ARGN})
  # A name split by a formatter ("fly - eye") would build a module under its first word.
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "oxel_add_plugin(${name}): unexpected arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT ARG_DEST MATCHES "^(2D|VideoTransitions|Audio)$")
    message(FATAL_ERROR "oxel_add_plugin(${name}): DEST must be 2D, VideoTransitions or Audio")
  endif()
  if(ARG_DEST STREQUAL "Audio")
    set(base OxelPluginAPI)
  else()
    set(base OxelFramework)
  endif()

  add_library(${name}_impl OBJECT ${ARG_SOURCES})
  target_compile_definitions(${name}_impl PRIVATE OXEL_MODULE_WITHOUT_ENTRY_POINTS)
  target_link_libraries(${name}_impl PUBLIC ${base})
  # Tests reach a module's definition and pure functions through the headers beside its sources.
  target_include_directories(${name}_impl PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

  if(ARG_TEST_MODULE)
    set(folder ${OXEL_TEST_MODULE_FOLDER}/${ARG_DEST}/${name})
  else()
    set(folder ${OXEL_PLUGIN_FOLDER}/${ARG_DEST}/${name})
  endif()
  lorvex_add_plugin_module(${name} SOURCES ${ARG_SOURCES} OUTPUT_DIRECTORY ${folder})
  target_link_libraries(${name} PRIVATE ${base})
  target_link_options(${name} PRIVATE "LINKER:--exclude-libs,ALL")

  if(NOT ARG_TEST_MODULE)
    set_property(GLOBAL APPEND PROPERTY OXEL_PLUGIN_MODULES ${name})
    install(TARGETS ${name} LIBRARY DESTINATION plugins/${ARG_DEST}/${name})
  endif()
endfunction()

# add_subdirectory for every child folder that has a CMakeLists.txt, so that a new module only
# adds its own folder.
function(oxel_add_module_folders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child ${children})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
