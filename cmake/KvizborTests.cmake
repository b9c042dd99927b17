# How every test of the tree is registered. A test is named <folder>_<subject>: the folder under
# tests/ that registers it, then what it checks, so that `ctest -R '^report_'` runs a folder and
# a failing name says where to look. tests_names_stable holds every name to that rule.
#
#   kvizbor_gtest(<subject> SOURCES ... LIBS ... [OWN_MAIN] [DISCOVERY_TIMEOUT <s>] <properties>)
#     The GoogleTest program <folder>_<subject>, linked with LIBS and GoogleTest's main (with
#     OWN_MAIN the sources bring theirs); each case is a CTest test named by its suite, which
#     begins with <folder>_.
#   kvizbor_script_test(<subject> SCRIPT <file> | COMMAND <program> [ARGS ...] [LAUNCHER ...]
#                       [PYTHON <interpreter>] [X_SERVER] [CONFIGURATIONS ...] <properties>)
#     The test <folder>_<subject> that runs a Python (.py) or CMake (.cmake, ARGS being its -D
#     definitions) script, a shell script, or a program, after the LAUNCHER's words. X_SERVER
#     runs it on an X server of its own, alone and labelled xwindow. Exit status 77 is a skip.
#     An argument cannot hold a semicolon, which CMake takes for the end of a list element.
#
#   <properties>: [LABELS ...] [TIMEOUT <s>] [PROCESSORS <n>] [RESOURCE_LOCK ...] [RUN_SERIAL]
#                 [FIXTURES_SETUP ...] [FIXTURES_CLEANUP ...] [FIXTURES_REQUIRED ...]
#                 [ENVIRONMENT <VAR=value> ...] (added to the common environment below)

include(GoogleTest)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(KVIZBOR_XVFB_RUN xvfb-run)

# What every test runs with: the shared Python helpers of tests/support importable by name.
set(KVIZBOR_TEST_ENVIRONMENT "PYTHONPATH=${PROJECT_SOURCE_DIR}/tests/support")
# The X server of a real-window test. -noreset: the server must not restart between two
# programs, when the first one's kill leaves it without clients and the next start would find
# no display.
set(KVIZBOR_TEST_X_SERVER -a -s "-screen 0 1280x800x24 -nolisten tcp -noreset")

# The properties a test can be given, each set whole (a list stays one value).
set(kvizbor_test_flags RUN_SERIAL)
set(kvizbor_test_values TIMEOUT PROCESSORS)
set(kvizbor_test_lists LABELS RESOURCE_LOCK FIXTURES_SETUP FIXTURES_CLEANUP FIXTURES_REQUIRED ENVIRONMENT)
set(kvizbor_test_properties ${kvizbor_test_flags} ${kvizbor_test_values} ${kvizbor_test_lists})

# The name of a test of the calling folder.
function(kvizbor_test_name variable subject)
  cmake_path(GET CMAKE_CURRENT_SOURCE_DIR FILENAME folder)
  set(${variable} ${folder}_${subject} PARENT_SCOPE)
endfunction()

# Words before the first option belong to none of them (a missing SOURCES, SCRIPT or ARGS).
macro(kvizbor_test_refuse_unknown)
  if(T_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "${CMAKE_CURRENT_FUNCTION}(${subject}): unknown words ${T_UNPARSED_ARGUMENTS}")
  endif()
endmacro()

# The environment a test asked for, after the common one.
macro(kvizbor_test_common_environment)
  set(T_ENVIRONMENT ${KVIZBOR_TEST_ENVIRONMENT} ${T_ENVIRONMENT})
endmacro()

function(kvizbor_gtest subject)
  cmake_parse_arguments(T "OWN_MAIN;${kvizbor_test_flags}" "DISCOVERY_TIMEOUT;${kvizbor_test_values}"
                        "SOURCES;LIBS;${kvizbor_test_lists}" ${ARGN})
  kvizbor_test_refuse_unknown()
  kvizbor_test_name(target ${subject})
  add_executable(${target} ${T_SOURCES})
  if(T_OWN_MAIN)
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest)
  else()
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest_main)
  endif()
  if(NOT T_DISCOVERY_TIMEOUT)
    set(T_DISCOVERY_TIMEOUT 30)
  endif()
  # A parameterised case is named by its name generator, not by its parameter's bytes.
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT ${T_DISCOVERY_TIMEOUT} NO_PRETTY_VALUES
                       TEST_LIST ${target}_cases)
  # The cases are known only once the program is built, and gtest_discover_tests splits a list
  # value into words: a file that CTest reads after the cases' own sets their properties whole.
  kvizbor_test_common_environment()
  set(text "")
  foreach(key IN LISTS kvizbor_test_properties)
    if(T_${key})
      string(APPEND text " ${key} [==[${T_${key}}]==]")
    endif()
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
  file(WRITE ${file} "if(${target}_cases)\n  set_tests_properties(\${${target}_cases} PROPERTIES${text})\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

function(kvizbor_script_test subject)
  cmake_parse_arguments(T "X_SERVER;${kvizbor_test_flags}" "SCRIPT;PYTHON;${kvizbor_test_values}"
                        "COMMAND;ARGS;LAUNCHER;CONFIGURATIONS;${kvizbor_test_lists}" ${ARGN})
  kvizbor_test_refuse_unknown()
  kvizbor_test_name(name ${subject})
  if(T_SCRIPT)
    cmake_path(ABSOLUTE_PATH T_SCRIPT BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    if(NOT T_PYTHON)
      set(T_PYTHON ${Python3_EXECUTABLE})
    endif()
    if(T_SCRIPT MATCHES "\\.py$")
      set(command ${T_PYTHON} ${T_SCRIPT} ${T_ARGS})
    elseif(T_SCRIPT MATCHES "\\.cmake$")
      set(command ${CMAKE_COMMAND} ${T_ARGS} -P ${T_SCRIPT})
    else()
      set(command ${T_SCRIPT} ${T_ARGS})
    endif()
  elseif(T_COMMAND)
    list(POP_FRONT T_COMMAND program)
    if(TARGET ${program}) # a program of the build, wherever it comes in the command
      set(program $<TARGET_FILE:${program}>)
    endif()
    set(command ${program} ${T_COMMAND} ${T_ARGS})
  else()
    message(FATAL_ERROR "kvizbor_script_test(${subject}): neither SCRIPT nor COMMAND")
  endif()
  if(T_X_SERVER)
    if(NOT KVIZBOR_XVFB_RUN)
      message(FATAL_ERROR "kvizbor_script_test(${subject}): X_SERVER without xvfb-run")
    endif()
    set(command ${KVIZBOR_XVFB_RUN} ${KVIZBOR_TEST_X_SERVER} ${T_LAUNCHER} ${command})
    # Alone, so that a busy machine neither races two X servers nor delays the typed keys. The
    # program ends inside the X event loop, where the system's X, D-Bus and font libraries
    # still hold memory: a sanitizer build checks every error but leaks here.
    set(T_RUN_SERIAL TRUE)
    list(APPEND T_LABELS xwindow)
    list(APPEND T_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
  else()
    set(command ${T_LAUNCHER} ${command})
  endif()
  set(configurations)
  if(T_CONFIGURATIONS)
    set(configurations CONFIGURATIONS ${T_CONFIGURATIONS})
  endif()
  add_test(NAME ${name} ${configurations} COMMAND ${command})
  # 77 is the tree's "skipped": a script says so where the machine cannot run its case.
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  kvizbor_test_common_environment()
  foreach(key IN LISTS kvizbor_test_properties)
    if(T_${key})
      set_property(TEST ${name} PROPERTY ${key} ${T_${key}})
    endif()
  endforeach()
endfunction()
