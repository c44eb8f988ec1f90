# cmake -DNM=<nm> -DLIBRARY=<shared library> -DFORBIDDEN=<text> -P CheckLibraryExports.cmake
# Fails when a demangled name among the library's defined dynamic symbols contains FORBIDDEN, or is
# an instance of a standard-library or Boost template (a function, a static member, or the type
# information or virtual table of such a class): a sealed library exports its interface and nothing
# of its inside, and the instances its sources happen to make are inside too. Each caller makes its
# own; an exported one would take the place of the caller's in the whole process.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${NM} -DC --defined-only "${LIBRARY}" RESULT_VARIABLE status OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} could not read ${LIBRARY}: ${errors}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
list(LENGTH lines count)
if(count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports nothing")
endif()
# The entity a symbol names, after nm's address and kind letter and the special-name prefix; a
# function template instance shows its return type first, which is the namespace's own in every case
# that matters here (std::pair<...> std::_Rb_tree<...>::_M_insert_unique<...>(...)).
set(instance_pattern
  "^[0-9a-fA-F]* [A-Za-z] ((typeinfo name|typeinfo|vtable|VTT|construction vtable|guard variable) for |(non-)?virtual thunk to )?(std|boost|__gnu_cxx)::")
set(offending "")
set(instances "")
set(instance_count 0)
foreach(line ${lines})
  string(FIND "${line}" "${FORBIDDEN}" found)
  if(NOT found EQUAL -1)
    string(APPEND offending "  ${line}\n")
  endif()
  if(line MATCHES "${instance_pattern}")
    math(EXPR instance_count "${instance_count} + 1")
    string(APPEND instances "  ${line}\n")
  endif()
endforeach()
if(offending)
  message(FATAL_ERROR "${LIBRARY} exports names containing ${FORBIDDEN}:\n${offending}")
endif()
if(instance_count GREATER 0)
  message(FATAL_ERROR
    "${LIBRARY} exports ${instance_count} standard-library or Boost template instances:\n${instances}")
endif()
message(STATUS "${LIBRARY}: ${count} exported names, none containing ${FORBIDDEN}, "
  "no standard-library or Boost template instance")
