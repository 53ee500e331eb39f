# rtl_layer(): the build of one layer folder, called from its CMakeLists.txt.
# Compiles every .cpp below the folder (recursively) except those the
# caller names in EXCLUDE, into the static library rtl_<layer>, which links
# the nearest layer below that exists. The folder's exports.h, when present,
# joins the export lists.
set_property(GLOBAL PROPERTY RTL_LAYER_TARGETS "")
set_property(GLOBAL PROPERTY RTL_EXPORT_LISTS "")

function(rtl_layer)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;LIBRARIES" ${ARGN})
  get_filename_component(layer ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  set(target rtl_${layer})
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(${target} PRIVATE ${RTL_WARNINGS} PUBLIC ${RTL_TARGET_FLAGS})
  target_compile_definitions(${target} PUBLIC UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
    _WIN32_WINNT=0x0601)
  get_property(below GLOBAL PROPERTY RTL_LAYER_TARGETS)
  if(below)
    list(GET below -1 lower)
    target_link_libraries(${target} PUBLIC ${lower})
  endif()
  target_link_libraries(${target} PUBLIC ${ARG_LIBRARIES})
  set_property(GLOBAL APPEND PROPERTY RTL_LAYER_TARGETS ${target})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/exports.h)
    set_property(GLOBAL APPEND PROPERTY RTL_EXPORT_LISTS ${CMAKE_CURRENT_SOURCE_DIR}/exports.h)
  endif()
endfunction()
