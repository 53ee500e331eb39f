cmake_policy(VERSION 3.25)
# Fails when a folder's README names a family that is not there, or when a
# layer has no README. A family line is a list item that starts with a
# folder name in backquotes (- `name/` ...), relative to the README's own
# folder; a newcomer finds code by those names, so a renamed or removed
# folder must take its line along.
# Inputs: SOURCE_DIR (the repository), LAYERS (the folders that must have a
# README, separated by semicolons or commas).
string(REPLACE "," ";" layers "${LAYERS}")
set(problems "")
set(checked 0)
foreach(layer IN LISTS layers)
  if(NOT EXISTS "${SOURCE_DIR}/${layer}/README.md")
    string(APPEND problems "  ${layer}/README.md: missing\n")
  endif()
endforeach()
file(GLOB readmes "${SOURCE_DIR}/*/README.md")
list(SORT readmes)
foreach(readme IN LISTS readmes)
  get_filename_component(folder "${readme}" DIRECTORY)
  file(RELATIVE_PATH rel "${SOURCE_DIR}" "${readme}")
  file(READ "${readme}" text)
  # Semicolons and brackets would change how CMake splits the lines below;
  # none of them can be part of a family's name.
  string(REPLACE ";" " " text "${text}")
  string(REPLACE "[" " " text "${text}")
  string(REPLACE "]" " " text "${text}")
  string(REPLACE "\\" " " text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^- `([^` ]+/)`")
      continue()
    endif()
    set(family "${CMAKE_MATCH_1}")
    math(EXPR checked "${checked} + 1")
    if(NOT IS_DIRECTORY "${folder}/${family}")
      string(APPEND problems "  ${rel}: ${family} is no folder\n")
    endif()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "READMEs that name what is not there:\n${problems}")
endif()
list(LENGTH readmes readme_count)
message(STATUS "${readme_count} READMEs, ${checked} families, every one a folder")
