# Plays one end-to-end script: zelvo headless over a fresh data folder, in a
# fresh working folder (where the script's screenshots go).
#   cmake -DZELVO=... -DSCRIPT=... -DASSETS=... -DWORK=... -P run.cmake
# A script named *.fail.script must fail (exit 1) and print every text given
# on its "# expect: TEXT" lines; any other script must end with exit 0.
# A script with a sibling SCRIPT.next goes on in a second run of zelvo over
# the same data folder once the first has ended: a restart of the app.
# A script named *.tablet.script plays the tablet (--tablet).
set(DEVICE)
if(SCRIPT MATCHES "\\.tablet\\.script$")
  set(DEVICE --tablet)
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/data")
execute_process(
  COMMAND "${ZELVO}" --headless --data-dir "${WORK}/data" --assets-dir "${ASSETS}" --script "${SCRIPT}" ${DEVICE}
  WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(SCRIPT MATCHES "\\.fail\\.script$")
  if(NOT rc EQUAL 1)
    message(FATAL_ERROR "expected the script to fail with exit code 1, got ${rc}")
  endif()
  file(STRINGS "${SCRIPT}" expected REGEX "^# expect: ")
  if(NOT expected)
    message(FATAL_ERROR "a failing script names its message on a '# expect: TEXT' line")
  endif()
  foreach(line IN LISTS expected)
    string(REGEX REPLACE "^# expect: " "" text "${line}")
    string(FIND "${out}${err}" "${text}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the output lacks: ${text}")
    endif()
  endforeach()
elseif(NOT rc EQUAL 0)
  message(FATAL_ERROR "the script failed with exit code ${rc}")
endif()
if(EXISTS "${SCRIPT}.next" AND NOT SCRIPT MATCHES "\\.fail\\.script$")
  execute_process(
    COMMAND "${ZELVO}" --headless --data-dir "${WORK}/data" --assets-dir "${ASSETS}" --script "${SCRIPT}.next" ${DEVICE}
    WORKING_DIRECTORY "${WORK}" RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${out}${err}")
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the restarted run failed with exit code ${rc}")
  endif()
endif()
