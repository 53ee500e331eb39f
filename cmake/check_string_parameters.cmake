cmake_policy(VERSION 3.25)
# Fails when an entry point declared RT_ENTRY has a bare StringRecord*
# parameter. Generated code passes a borrowed holder by address and a holder
# by value as the record itself; a parameter type must say which
# (StringRecord**, StringByValue, or StringRecordRef for a record lent for
# the call; see core/strings/string_record.h), or code written from the
# declaration passes the wrong word.
# Inputs: SOURCE_DIR, LAYERS (separated by commas).
string(REPLACE "," ";" layers "${LAYERS}")
set(problems "")
set(checked 0)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
  list(SORT sources)
  foreach(src IN LISTS sources)
    file(READ "${src}" text)
    if(NOT text MATCHES "RT_ENTRY")
      continue()
    endif()
    # Brackets and backslashes would change how CMake splits the list of
    # declarations below; neither matters to a parameter's type.
    string(REPLACE "[" "<" text "${text}")
    string(REPLACE "]" ">" text "${text}")
    string(REPLACE "\\" " " text "${text}")
    # A declaration runs from RT_ENTRY at the start of a line (macros that
    # define entry points indent it) to the first ';' or '{', so parameters
    # on later lines are seen too.
    string(REGEX MATCHALL "\n[ \t]*RT_ENTRY[ \t][^;{]*" declarations "\n${text}")
    foreach(declaration IN LISTS declarations)
      string(REGEX REPLACE "__attribute__[ \t]*\\(\\([^)]*\\)\\)" "" declaration "${declaration}")
      if(NOT declaration MATCHES "([A-Za-z_][A-Za-z0-9_#]*)[ \t\n]*\\((.*)")
        continue()
      endif()
      set(name "${CMAKE_MATCH_1}")
      set(parameters "${CMAKE_MATCH_2}")
      math(EXPR checked "${checked} + 1")
      if(parameters MATCHES "StringRecord[ \t\n]*\\*([^*]|$)")
        file(RELATIVE_PATH rel "${SOURCE_DIR}" "${src}")
        string(APPEND problems "  ${rel}: ${name} has a bare StringRecord* parameter\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR
          "Entry points must say how each string is passed: StringRecord** for a holder "
          "by address, StringByValue when the reference passes to the callee, "
          "StringRecordRef for a record lent for the call:\n${problems}")
endif()
message(STATUS "${checked} entry point declarations, none with a bare StringRecord* parameter")
