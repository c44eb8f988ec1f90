# cmake -DROOT=<folder> -P CheckBareCodes.cmake
# The program names its type, field and control codes: a four-digit code written as a bare number
# in a comparison, a case label or a cast says nothing of what it means and breaks silently when a
# code moves. Fails naming the file and line of each comparison (== or !=, either way round), case
# label or cast (DataType(...), DataField(...), static_cast<...>(...)) of an integer literal from
# 1000 to 4999 in a source or header under ROOT, tests included, outside the headers that define
# the codes.
#
# Deliberately not reported, because such numbers are sizes, times and counts as often as codes:
# - relational tests (<, <=, >, >=), arithmetic, initialisers and braced lists: a range of codes
#   is a named set, and a set is written as a braced list of names or numbers beside its name;
# - a comparison whose left operand names a measure (a width, height, size, length, time,
#   duration, count, rate or milliseconds), and static_assert lines (offsets and sizes);
# - casts to an arithmetic type (static_cast<int>(1000), static_cast<double>(2000));
# - floating-point literals (1000.0, 2e3) and numbers inside comments.
cmake_minimum_required(VERSION 3.25)

# The headers that define the codes, by file name wherever they lie: the named sets written there
# compare codes by definition.
set(ENUM_HEADERS
  DataType.h
  TreeItem.h
  PanelType.h
)

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "ROOT must name the folder to scan (given: '${ROOT}')")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(code "[1-4][0-9][0-9][0-9]")
# What may follow a code literal: an integer suffix, then anything but a digit, a letter, a
# point or a digit separator (so that 1000.0f, 1000ms and 1'000 are no codes).
set(after "[uUlL]*([^0-9A-Za-z_.']|$)")
set(before "(^|[^0-9A-Za-z_.'])")
set(compare_right "(==|!=)[ \t]*${code}${after}")
set(compare_left "${before}${code}[uUlL]*[ \t]*(==|!=)")
set(case_label "(^|[^0-9A-Za-z_])case[ \t]+${code}${after}")
set(code_cast "(^|[^0-9A-Za-z_])(DataType|DataField)[ \t]*[({][ \t]*${code}${after}")
set(static_cast "static_cast<([^>]*)>[ \t]*\\([ \t]*${code}${after}")
# A left operand that names a measure, just before the ==.
set(measure "([Ww]idth|[Hh]eight|[Ss]ize|[Ll]ength|[Tt]ime|[Dd]uration|[Cc]ount|[Rr]ate|[a-z]Ms|_ms|(^|[^A-Za-z])ms|[Mm]illiseconds)(\\(\\))?[ \t]*(==|!=)[ \t]*${code}")
set(arithmetic_type "^[ \t]*(const[ \t]+)?(bool|char|short|int|long|long long|unsigned|unsigned int|unsigned long|float|double|long double|qreal|qint64|quint64|qint32|quint32|size_t|std::size_t|std::u?int(8|16|32|64)_t|u?int(8|16|32|64)_t)[ \t]*$")
# Files with none of these are not read line by line.
set(quick "(==|!=|case|[({])[ \t]*${code}|${code}[uUlL]*[ \t]*(==|!=)")

file(GLOB_RECURSE sources RELATIVE "${ROOT}" LIST_DIRECTORIES false
  "${ROOT}/*.h" "${ROOT}/*.hpp" "${ROOT}/*.inl" "${ROOT}/*.cpp" "${ROOT}/*.cc")
list(SORT sources)

set(offending "")
set(offending_count 0)
set(scanned 0)
foreach(source IN LISTS sources)
  get_filename_component(name "${source}" NAME)
  if(name IN_LIST ENUM_HEADERS)
    continue()
  endif()
  math(EXPR scanned "${scanned} + 1")
  file(READ "${ROOT}/${source}" content)
  if(NOT content MATCHES "${quick}")
    continue()
  endif()
  # One list item a line: the characters that CMake's lists give a meaning lose it first.
  string(REPLACE "\\" "<bs>" content "${content}")
  string(REPLACE ";" "<sc>" content "${content}")
  string(REPLACE "[" "<ob>" content "${content}")
  string(REPLACE "]" "<cb>" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    string(REGEX REPLACE "//.*$" "" text "${line}")
    if(NOT text MATCHES "${quick}" OR text MATCHES "static_assert")
      continue()
    endif()
    set(found "")
    if(text MATCHES "${case_label}")
      set(found "case label")
    elseif(text MATCHES "${code_cast}")
      set(found "cast")
    elseif(text MATCHES "${static_cast}")
      if(NOT CMAKE_MATCH_1 MATCHES "${arithmetic_type}")
        set(found "cast")
      endif()
    endif()
    if(found STREQUAL "" AND (text MATCHES "${compare_right}" OR text MATCHES "${compare_left}"))
      # Every comparison of the line must name a measure for the line to pass.
      string(REGEX REPLACE "${measure}" "" rest "${text}")
      if(rest MATCHES "${compare_right}" OR rest MATCHES "${compare_left}")
        set(found "comparison")
      endif()
    endif()
    if(found STREQUAL "")
      continue()
    endif()
    string(STRIP "${line}" shown)
    string(REPLACE "<sc>" ";" shown "${shown}")
    string(REPLACE "<ob>" "[" shown "${shown}")
    string(REPLACE "<cb>" "]" shown "${shown}")
    string(REPLACE "<bs>" "\\" shown "${shown}")
    string(APPEND offending "  ${source}:${line_number}: bare code in a ${found}: ${shown}\n")
    math(EXPR offending_count "${offending_count} + 1")
  endforeach()
endforeach()

if(offending_count GREATER 0)
  message(FATAL_ERROR "${offending_count} bare four-digit codes under ${ROOT} (name them in the enum that "
    "holds their code space, or a named set beside their one user):\n${offending}")
endif()
list(JOIN ENUM_HEADERS ", " exempt)
message(STATUS "${scanned} files under ${ROOT}: no bare four-digit code outside ${exempt}")
