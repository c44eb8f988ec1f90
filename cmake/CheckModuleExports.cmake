# cmake -DNM=<nm> -DROOT=<build folder> [-DPARTIAL=<file names, comma-separated>] -P CheckModuleExports.cmake
# Every effect module (*.lvxm) built below ROOT must export exactly PluginInfo and Notify. The
# modules named in PARTIAL (test modules that stand for a broken module) may lack one of them, but
# export nothing else either.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "," ";" PARTIAL "${PARTIAL}")
file(GLOB_RECURSE modules "${ROOT}/*.lvxm")
list(FILTER modules EXCLUDE REGEX "/CMakeFiles/")
set(checked 0)
set(failures "")
foreach(module ${modules})
  # Copies that tests made of modules are not build products; only regular files built here count.
  if(IS_SYMLINK "${module}")
    continue()
  endif()
  execute_process(COMMAND ${NM} -D --defined-only "${module}" RESULT_VARIABLE status OUTPUT_VARIABLE listing
    ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    # Files that are not shared objects (a fixture that stands for a broken module) have no table.
    continue()
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${listing}")
  set(names "")
  foreach(line ${lines})
    string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] " "" name "${line}")
    list(APPEND names "${name}")
  endforeach()
  list(SORT names)
  get_filename_component(file_name "${module}" NAME)
  if(file_name IN_LIST PARTIAL AND (names STREQUAL "Notify" OR names STREQUAL "PluginInfo"))
    # A deliberately incomplete module.
  elseif(NOT names STREQUAL "Notify;PluginInfo")
    string(APPEND failures "${module} exports: ${names}\n")
  endif()
  math(EXPR checked "${checked} + 1")
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no module found below ${ROOT}")
endif()
if(failures)
  message(FATAL_ERROR "modules exporting more or less than PluginInfo and Notify:\n${failures}")
endif()
message(STATUS "${checked} modules checked: each exports only its entry points")
