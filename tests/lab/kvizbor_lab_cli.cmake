# Runs the real kvizbor-lab with command lines that end at once: each gives its exit status and
# says what it must in Bulgarian, and none needs a display.
# Called by CTest with -DTOOL=<kvizbor-lab>.
cmake_minimum_required(VERSION 3.25)

# run(STATUS PATTERN ARGS ...): the exit status, and a pattern that its stream matches: the
# standard output for 0, the standard error otherwise, where the other stream stays empty.
function(run expected pattern)
  execute_process(COMMAND "${TOOL}" ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected EQUAL 0)
    set(said "${out}")
    set(other "${err}")
  else()
    set(said "${err}")
    set(other "${out}")
  endif()
  if(NOT status EQUAL expected OR NOT said MATCHES "${pattern}" OR NOT other STREQUAL ""
     OR "${out}${err}" MATCHES "Usage:|Options:|Unknown option|Missing value|Unexpected value")
    message(SEND_ERROR "kvizbor-lab ${ARGN}: status ${status}, not ${expected}, or no \"${pattern}\";"
                       "\noutput:\n${out}\nerrors:\n${err}")
  endif()
endfunction()

set(usage "Употреба: kvizbor-lab \\[--db ФАЙЛ")
run(0 "${usage}.*--lesson-start ЧАС.*~/.pgpass.*2 грешен команден ред" --help)
run(0 "^kvizbor-lab [0-9]" --version)
run(2 "^kvizbor-lab: непознати настройки: --bogus, -x\n${usage}" --bogus -x)
run(2 "^kvizbor-lab: непозната настройка: --bogus\n${usage}" --bogus)
run(2 "^kvizbor-lab: след --db липсва стойност\n${usage}" --db)
run(2 "след --lesson-start липсва стойност" --lesson-start)
run(2 "настройката --help не приема стойност" --help=all)
run(2 "излишни думи: archive.sqlite" archive.sqlite)
run(2 "началото на урока «25:00» не се разбира" --lesson-start 25:00)
