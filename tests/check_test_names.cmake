# Every CTest name is the same at every build: a parameterised test is named by its case, never by
# the bytes of its parameter, which change from one build to the next. And every name begins with
# the folder under tests/ that registers it and an underscore (a GoogleTest case by its suite,
# instantiated without a prefix), so that `ctest -R '^FOLDER_'` picks all of a folder's tests.
execute_process(COMMAND ${CTEST} -N --test-dir ${BUILD_DIR} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N failed: ${status}")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*(GetParam|byte object)[^\n]*" unstable "${listing}")
if(unstable)
  list(JOIN unstable "\n" lines)
  message(FATAL_ERROR "test names that carry their parameter's bytes:\n${lines}")
endif()

# The folder of a test is its working directory's, the build folder of the CMakeLists.txt that
# registered it.
execute_process(COMMAND ${CTEST} -N -V --test-dir ${BUILD_DIR} OUTPUT_VARIABLE verbose RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N -V failed: ${status}")
endif()
string(REGEX MATCHALL "\n[0-9]+: Working Directory: [^\n]*" directories "${verbose}")
foreach(line IN LISTS directories)
  string(REGEX MATCH "^\n([0-9]+): Working Directory: (.*)$" matched "${line}")
  cmake_path(GET CMAKE_MATCH_2 FILENAME folder_of_${CMAKE_MATCH_1})
endforeach()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*" tests "${listing}")
set(misnamed)
foreach(test IN LISTS tests)
  string(REGEX MATCH "^Test +#([0-9]+): (.*)$" matched "${test}")
  set(folder "${folder_of_${CMAKE_MATCH_1}}")
  set(name "${CMAKE_MATCH_2}")
  if(folder STREQUAL "" OR NOT name MATCHES "^${folder}_")
    list(APPEND misnamed "${name} (in tests/${folder})")
  endif()
endforeach()
if(misnamed)
  list(JOIN misnamed "\n" lines)
  message(FATAL_ERROR "test names that do not begin with their folder and _:\n${lines}")
endif()
