# Runs the real kvizbor-cfg as a teacher would: init, write, show and back, and bad input.
# Called by CTest with -DTOOL=<kvizbor-cfg> -DEXAMPLES=<folder of .settings> -DWORK=<scratch>.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# cfg(ok|fail [OUT file] [IN file] ARGS ...): runs the tool; its stderr lands in cfg_stderr.
function(cfg expect)
  cmake_parse_arguments(C "" "OUT;IN" "ARGS" ${ARGN})
  set(redirects OUTPUT_VARIABLE ignored)
  if(C_OUT)
    set(redirects OUTPUT_FILE "${C_OUT}")
  endif()
  if(C_IN)
    list(APPEND redirects INPUT_FILE "${C_IN}")
  endif()
  execute_process(COMMAND "${TOOL}" ${C_ARGS} WORKING_DIRECTORY "${WORK}"
                  RESULT_VARIABLE status ERROR_VARIABLE err ${redirects})
  if(expect STREQUAL "ok" AND NOT status EQUAL 0)
    message(FATAL_ERROR "kvizbor-cfg ${C_ARGS} failed (${status}):\n${err}")
  elseif(expect STREQUAL "fail" AND status EQUAL 0)
    message(FATAL_ERROR "kvizbor-cfg ${C_ARGS} succeeded, but should have failed")
  endif()
  set(cfg_stderr "${err}" PARENT_SCOPE)
endfunction()

function(expect_same a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${a}" "${b}" RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${a} and ${b} differ")
  endif()
endfunction()

function(expect_files dir)
  file(GLOB found RELATIVE "${dir}" "${dir}/*")
  list(SORT found)
  set(wanted ${ARGN})
  list(SORT wanted)
  if(NOT "${found}" STREQUAL "${wanted}")
    message(FATAL_ERROR "${dir} holds [${found}], expected [${wanted}]")
  endif()
endfunction()

# write, show, write again: the second file is the first, byte for byte, and nothing is said.
function(round_trip name settings)
  set(dir "${WORK}/${name}")
  file(MAKE_DIRECTORY "${dir}/again")
  cfg(ok ARGS write "${settings}" "${dir}/ZX_TEMA5.CFG")
  if(NOT cfg_stderr STREQUAL "")
    message(FATAL_ERROR "write ${settings} complained:\n${cfg_stderr}")
  endif()
  file(SIZE "${dir}/ZX_TEMA5.CFG" size)
  if(NOT size EQUAL 3984)
    message(FATAL_ERROR "${name}: ZX_TEMA5.CFG has ${size} bytes, not 83 records of 48")
  endif()
  cfg(ok OUT "${dir}/shown.settings" ARGS show "${dir}/ZX_TEMA5.CFG")
  cfg(ok ARGS write "${dir}/shown.settings" "${dir}/again/ZX_TEMA5.CFG")
  expect_same("${dir}/ZX_TEMA5.CFG" "${dir}/again/ZX_TEMA5.CFG")
  expect_files("${dir}" ZX_TEMA5.CFG again shown.settings)
endfunction()

# init prints a text that write accepts.
cfg(ok OUT "${WORK}/init.settings" ARGS init ZX_TEMA5)
file(READ "${WORK}/init.settings" init_text)
foreach(line "test_id = ZX_TEMA5" "shuffle_questions = 0" "time_per_question_minutes = 0"
        "results_output = 0" "setting.22 = 0" "# Настройка 36, по подразбиране 0:")
  string(FIND "${init_text}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "init does not print the line \"${line}\"")
  endif()
endforeach()
round_trip(init "${WORK}/init.settings")
# ... with the usual grading scale, which write stores and show gives back.
file(READ "${WORK}/init/shown.settings" shown_text)
foreach(line "50 = Среден (3.00)" "65 = Добър (4.00)" "80 = Много добър (5.00)" "90 = Отличен (6.00)")
  string(FIND "${shown_text}" "\n${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "init, write and show do not give the grade line \"${line}\"")
  endif()
endforeach()
foreach(example demo evaluating timed)
  round_trip(${example} "${EXAMPLES}/${example}.settings")
endforeach()

# The settings text may come from the standard input.
file(MAKE_DIRECTORY "${WORK}/stdin")
cfg(ok IN "${EXAMPLES}/demo.settings" ARGS write - "${WORK}/stdin/ZX_TEMA5.CFG")
expect_same("${WORK}/demo/ZX_TEMA5.CFG" "${WORK}/stdin/ZX_TEMA5.CFG")

# A bad line: its file and line number on stderr, a failure status, and no file written.
file(WRITE "${WORK}/bad.settings" "test_id = ZX_TEMA5\n# next line is wrong\nshuffle_questions = yes\n")
file(MAKE_DIRECTORY "${WORK}/bad")
cfg(fail ARGS write "${WORK}/bad.settings" "${WORK}/bad/ZX_TEMA5.CFG")
if(NOT cfg_stderr MATCHES "bad\\.settings:3: грешка: ")
  message(FATAL_ERROR "no line number in the message:\n${cfg_stderr}")
endif()
expect_files("${WORK}/bad")

# Bad input over an existing file leaves it as it was, and leaves no temporary file beside it.
file(COPY "${WORK}/demo/ZX_TEMA5.CFG" DESTINATION "${WORK}/bad")
cfg(fail ARGS write "${WORK}/bad.settings" "${WORK}/bad/ZX_TEMA5.CFG")
expect_same("${WORK}/demo/ZX_TEMA5.CFG" "${WORK}/bad/ZX_TEMA5.CFG")
expect_files("${WORK}/bad" ZX_TEMA5.CFG)

# A file name other than the test identifier's is written, with a warning.
cfg(ok ARGS write "${EXAMPLES}/demo.settings" "${WORK}/bad/OTHER.CFG")
if(NOT cfg_stderr MATCHES "ZX_TEMA5\\.CFG")
  message(FATAL_ERROR "no warning about the file name:\n${cfg_stderr}")
endif()

# Files that cannot be read or written, files that are no configuration, wrong usage.
cfg(fail ARGS write "${WORK}/missing.settings" "${WORK}/bad/MISSING.CFG")
cfg(fail ARGS write "${EXAMPLES}/demo.settings" "${WORK}/no/such/folder/ZX_TEMA5.CFG")
if(NOT cfg_stderr MATCHES "не може да се запише")
  message(FATAL_ERROR "no reason for the failed write:\n${cfg_stderr}")
endif()
file(WRITE "${WORK}/short.cfg" "0123456789012345678901234567890123456789012345678")
cfg(fail ARGS show "${WORK}/short.cfg")
cfg(fail ARGS show "${WORK}/missing.cfg")
cfg(fail ARGS)
cfg(fail ARGS write "${EXAMPLES}/demo.settings")
expect_files("${WORK}/bad" ZX_TEMA5.CFG OTHER.CFG)

# --help prints the usage, in Bulgarian, on the standard output and succeeds.
execute_process(COMMAND "${TOOL}" --help RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "Употреба:.*kvizbor-cfg write НАСТРОЙКИ CFG" OR NOT err STREQUAL "")
  message(FATAL_ERROR "kvizbor-cfg --help gave status ${status}, output:\n${out}\nerrors:\n${err}")
endif()

# Settings without effect are written, each with a warning at its line; show warns again.
file(WRITE "${WORK}/advice.settings"
     "test_id = ZX_TEMA5\nallow_going_back = 1\nend_at_min_questions = 1\nmin_questions = 3\n")
file(MAKE_DIRECTORY "${WORK}/advice")
cfg(ok ARGS write "${WORK}/advice.settings" "${WORK}/advice/ZX_TEMA5.CFG")
if(NOT cfg_stderr MATCHES "advice\\.settings:3: предупреждение: настройка 8 \\(end_at_min_questions\\)"
   OR NOT cfg_stderr MATCHES "advice\\.settings:4: предупреждение: настройка 31 \\(min_questions\\): 3 е под 5")
  message(FATAL_ERROR "no warnings at the lines of the settings:\n${cfg_stderr}")
endif()
expect_files("${WORK}/advice" ZX_TEMA5.CFG)
cfg(ok OUT "${WORK}/advice/shown.settings" ARGS show "${WORK}/advice/ZX_TEMA5.CFG")
if(NOT cfg_stderr MATCHES "ZX_TEMA5\\.CFG: предупреждение: настройка 8 ")
  message(FATAL_ERROR "show does not warn about the settings:\n${cfg_stderr}")
endif()
