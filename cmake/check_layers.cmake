cmake_policy(VERSION 3.25)
# Fails when a source file of a layer includes a header of a layer above it.
# The layer order is the one the README's layer list gives; a layer may
# include itself and any layer below it. Test code is not a layer and may
# include anything.
# Inputs: SOURCE_DIR (the repository), LAYERS (the order, lowest first,
# separated by semicolons or commas).
string(REPLACE "," ";" layers "${LAYERS}")
set(violations "")
list(LENGTH layers layer_count)
foreach(layer IN LISTS layers)
  list(FIND layers ${layer} rank)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp"
       "${SOURCE_DIR}/${layer}/*.c")
  foreach(src IN LISTS sources)
    file(STRINGS "${src}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS includes)
      if(NOT line MATCHES "\"([^\"/]+)/[^\"]*\"")
        continue()
      endif()
      set(target ${CMAKE_MATCH_1})
      list(FIND layers ${target} target_rank)
      if(target_rank GREATER rank)
        file(RELATIVE_PATH rel "${SOURCE_DIR}" "${src}")
        string(STRIP "${line}" line)
        string(APPEND violations "  ${rel}: ${line} (${layer} is below ${target})\n")
      elseif(target_rank EQUAL -1 AND NOT target STREQUAL layer)
        file(RELATIVE_PATH rel "${SOURCE_DIR}" "${src}")
        string(STRIP "${line}" line)
        string(APPEND violations "  ${rel}: ${line} (${target} is no layer)\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(violations)
  message(FATAL_ERROR "Includes that run upward or out of the layers:\n${violations}")
endif()
message(STATUS "${layer_count} layers, every include runs downward")
