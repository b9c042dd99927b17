# The check of a tool's command lines that end at once, for a cmake -P script that sets TOOL (the
# tool) and may set WORK (the folder it runs in) before including this file.
#
# run(STATUS PATTERN ARGS ...): the tool run with ARGS ends with STATUS, and
# PATTERN matches the stream it speaks on: the standard output for 0, the standard error
# otherwise, where the other stream stays empty. Nothing it says is in the English of Qt's
# command line parser.
function(run expected pattern)
  set(where)
  if(DEFINED WORK)
    set(where WORKING_DIRECTORY "${WORK}")
  endif()
  execute_process(COMMAND "${TOOL}" ${ARGN} ${where} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(expected EQUAL 0)
    set(said "${out}")
    set(other "${err}")
  else()
    set(said "${err}")
    set(other "${out}")
  endif()
  if(NOT status EQUAL expected OR NOT said MATCHES "${pattern}" OR NOT other STREQUAL ""
     OR "${out}${err}" MATCHES "Usage:|Options:|Arguments:|Unknown option|Missing value|Unexpected value|Displays")
    cmake_path(GET TOOL FILENAME tool)
    message(SEND_ERROR "${tool} ${ARGN}: status ${status}, not ${expected}, or no \"${pattern}\";"
                       "\noutput:\n${out}\nerrors:\n${err}")
  endif()
endfunction()
