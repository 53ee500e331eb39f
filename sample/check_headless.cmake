# The sample's headless run as a check: it must end by itself with exit code
# 0, print an "ok" line for every family the window program exercises and
# a summary that counts exactly these, with no failed check of the library
# and no fault found by Wine's heap checking on the way.
#   cmake -DRUN=<wine-run> -DSAMPLE=<sample.exe> -P check_headless.cmake
set(families
  "windows"
  "tab and paged panels"
  "push buttons"
  "exceptions at handler markers"
  "check boxes"
  "radio buttons"
  "item lists and popups"
  "menus"
  "multi-column list box"
  "custom-drawn controls"
  "shapes"
  "pictures with alpha"
  "text fields"
  "styled text"
  "movies"
  "clipboard"
  "data navigator"
  "timers"
  "alert window")

set(ENV{WINEDEBUG} "-all,err+heap,warn+heap")
set(ENV{APPRT_SAMPLE_INTERACTIVE} "")
set(ENV{APPRT_SAMPLE_PAUSE} "")
execute_process(COMMAND ${RUN} ${SAMPLE} RESULT_VARIABLE code OUTPUT_VARIABLE out
                ERROR_VARIABLE err TIMEOUT 240)
string(REPLACE "\r" "" out "${out}")
string(REPLACE "\r" "" err "${err}")
set(all "${out}\n${err}")
set(problems "")
if(NOT code EQUAL 0)
  list(APPEND problems "exit code ${code}")
endif()
foreach(family IN LISTS families)
  string(FIND "${out}" "\n  ok      ${family} " at)
  if(at EQUAL -1)
    list(APPEND problems "no ok line for ${family}")
  endif()
endforeach()
list(LENGTH families count)
string(FIND "${out}" "Families: ${count} worked, 0 failed" at)
if(at EQUAL -1)
  list(APPEND problems "the summary does not count ${count} families, all worked")
endif()
if(all MATCHES "Failed check")
  list(APPEND problems "the library reported a failed check")
endif()
if(all MATCHES "(^|\n)([0-9a-f]+:)?(err|warn):heap:")
  list(APPEND problems "the heap checks reported a fault")
endif()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "${out}\n${err}\nThe headless run failed:\n  ${text}")
endif()
message(STATUS "${out}")
