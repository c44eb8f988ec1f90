# cmake -DROOT=<folder> -P CheckBareCodes.cmake
# The program names its type, field, tool, action and message codes: a code written as a bare
# number says nothing of what it means and breaks silently when a code moves. Fails naming the file
# and line of each integer literal from 1000 to 99999 in a source or header under ROOT, tests
# included, outside the headers that define the codes, that is used as a code:
# - compared (== or !=, either way round) or written as a case label;
# - cast to a code (DataType(...), DataField(...), static_cast<...>(...));
# - given to something named for a code: assigned to or initialising a variable, member or list
#   whose name ends in field, id, tool, action, message, shortcut or code (n.field = 5602,
#   kPanelShortcutIds = {5024, 5025}, for (int id : {5003, 5004})), or passed to a call whose name
#   holds one of those words or that posts, notifies, sets data, makes a view event or reads or
#   writes the metadata's integers (rows.Field(3001, on), SetIntegerValue(owner, 4701, 1200),
#   HandleShortcut(5025), SetDataCmd(model, 1404, id, 2607, frame));
# - the first or last column of a table row that also names a code (a tool entry
#   {5000, icon, text, ToolSelection}).
#
# Deliberately not reported, because such numbers are sizes, times and counts as often as codes:
# - relational tests (<, <=, >, >=), arithmetic, and initialisers, braced lists and arguments of
#   anything not named for a code (resize(1920, 1080), SetSampleRate(48000), WaitFor(done, 5000),
#   {1024, "1 KB"}): a range of codes is a named set, and a set is written as a braced list of
#   names or numbers beside its name;
# - named constants and enumerators (constexpr int kActivePanelField = 4707, Field = 1004): they
#   are how a code is named;
# - a comparison whose left operand names a measure (a width, height, size, length, time,
#   duration, count, rate, hertz or milliseconds), the case labels of a switch over one
#   (switch (hertz) { case 48000: }), and static_assert lines (offsets and sizes);
# - casts to an arithmetic type (static_cast<int>(1000), static_cast<double>(2000));
# - floating-point literals (1000.0, 2e3), numbers of six digits or more, and numbers inside
#   comments and string literals.
cmake_minimum_required(VERSION 3.25)

# The headers that define the codes, by file name wherever they lie: the named sets written there
# compare codes by definition.
set(ENUM_HEADERS
  DataType.h
  TreeItem.h
  PanelType.h
  MetadataKeys.h
)

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "ROOT must name the folder to scan (given: '${ROOT}')")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

set(code "[1-9][0-9][0-9][0-9][0-9]?")
# What may follow a code literal: an integer suffix, then anything but a digit, a letter, a
# point or a digit separator (so that 1000.0f, 1000ms and 1'000 are no codes).
set(after "[uUlL]*([^0-9A-Za-z_.']|$)")
set(before "(^|[^0-9A-Za-z_.'])")
set(compare_right "(==|!=)[ \t]*${code}${after}")
set(compare_left "${before}${code}[uUlL]*[ \t]*(==|!=)")
set(case_label "(^|[^0-9A-Za-z_])case[ \t]+${code}${after}")
set(code_cast "(^|[^0-9A-Za-z_])(DataType|DataField)[ \t]*[({][ \t]*${code}${after}")
set(static_cast "static_cast<([^>]*)>[ \t]*\\([ \t]*${code}${after}")
# A variable, member or list named for a code, given a code directly or in a braced list.
set(code_word "([Ff]ield|[Ii]d|ID|[Tt]ool|[Aa]ction|[Mm]essage|[Ss]hortcut|[Cc]ode)s?")
# The direct form leaves out named constants and enumerators (kActiveField = 4707, Field = 1004),
# which are how a code is named; a braced list is a code wherever it stands.
set(lower_name "(^|[^0-9A-Za-z_])(([a-jl-z_]|k[a-z0-9_])[A-Za-z0-9_]*${code_word}|(field|id|tool|action|message|shortcut|code)s?)")
set(id_assigned "${lower_name}[ \t]*=[ \t]*${code}${after}")
set(id_listed "(^|[^0-9A-Za-z_])[A-Za-z0-9_]*${code_word}[ \t]*(=[^;=]*[{]|[{]|:[ \t]*[{])[ \t]*${code}${after}")
# A loop counter's first value is one end of a range.
set(loop_start "for[ \t]*[(][^;:]*=[ \t]*${code}[^;]*<sc>")
# A call named for a code, given a code as an argument of its own (not of a call nested in it).
set(id_call "(^|[^0-9A-Za-z_])[A-Za-z0-9_]*(Field|Tool|Action|Shortcut|Message|Notif|Notice|Post|[Ss]etData|ViewEvent|IntegerValue)[A-Za-z0-9_]*[ \t]*[(](([^()]|[(][^()]*[)])*[,{])?[ \t]*${code}${after}")
# A table row that names a code beside a bare one.
set(code_name "(^|[^0-9A-Za-z_])(DataType|DataField|Tool|ScreenType|PanelType)[A-Z][A-Za-z0-9]*([^0-9A-Za-z_(]|$)")
# The code is the row's first or last column: a mask or a size sits between them.
set(row_code "[{][ \t]*${code}[uUlL]*[ \t]*,|,[ \t]*${code}[uUlL]*[ \t]*[}]")
# A name of a measure, and a left operand that names one just before the ==.
set(measure_word "([Ww]idth|[Hh]eight|[Ss]ize|[Ll]ength|[Tt]ime|[Dd]uration|[Cc]ount|[Rr]ate|[Hh]ertz|Hz|[a-z]Ms|_ms|(^|[^A-Za-z])ms|[Mm]illiseconds)")
set(measure "${measure_word}(\\(\\))?[ \t]*(==|!=)[ \t]*${code}")
set(arithmetic_type "^[ \t]*(const[ \t]+)?(bool|char|short|int|long|long long|unsigned|unsigned int|unsigned long|float|double|long double|qreal|qint64|quint64|qint32|quint32|size_t|std::size_t|std::u?int(8|16|32|64)_t|u?int(8|16|32|64)_t)[ \t]*$")
# Files with none of these are not read line by line.
set(quick "(==|!=|case|[({=:,])[ \t]*${code}|${code}[uUlL]*[ \t]*(==|!=)")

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
  # The case labels of a switch over a measure (a sample rate in hertz) are values, not codes.
  set(measure_switch FALSE)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    string(REGEX REPLACE "//.*$" "" text "${line}")
    # Text in string literals is no code ("SetData(1920)").
    string(REGEX REPLACE "\"[^\"]*\"" "\"\"" text "${text}")
    if(text MATCHES "(^|[^0-9A-Za-z_])switch[ \t]*[(]([^{]*)")
      if(CMAKE_MATCH_2 MATCHES "${measure_word}")
        set(measure_switch TRUE)
      else()
        set(measure_switch FALSE)
      endif()
    endif()
    if(NOT text MATCHES "${quick}" OR text MATCHES "static_assert")
      continue()
    endif()
    set(found "")
    if(text MATCHES "${case_label}")
      if(NOT measure_switch)
        set(found "case label")
      endif()
    elseif(text MATCHES "${code_cast}")
      set(found "cast")
    elseif(text MATCHES "${static_cast}")
      if(NOT CMAKE_MATCH_1 MATCHES "${arithmetic_type}")
        set(found "cast")
      endif()
    endif()
    if(found STREQUAL "" AND (text MATCHES "${id_listed}" OR
        (text MATCHES "${id_assigned}" AND NOT text MATCHES "${loop_start}")))
      set(found "code given by name")
    elseif(found STREQUAL "" AND text MATCHES "${id_call}")
      set(found "code argument")
    elseif(found STREQUAL "" AND text MATCHES "${row_code}" AND text MATCHES "${code_name}")
      set(found "table row")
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
  message(FATAL_ERROR "${offending_count} bare codes under ${ROOT} (name them in the enum that "
    "holds their code space, or a named set beside their one user):\n${offending}")
endif()
list(JOIN ENUM_HEADERS ", " exempt)
message(STATUS "${scanned} files under ${ROOT}: no bare code outside ${exempt}")
