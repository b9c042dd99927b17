# Every CTest name is the same at every build: a parameterised test is named by its case, never by
# the bytes of its parameter, which change from one build to the next.
execute_process(COMMAND ${CTEST} -N --test-dir ${BUILD_DIR} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ctest -N failed: ${status}")
endif()
string(REGEX MATCHALL "Test +#[0-9]+: [^\n]*(GetParam|byte object)[^\n]*" unstable "${listing}")
if(unstable)
  list(JOIN unstable "\n" lines)
  message(FATAL_ERROR "test names that carry their parameter's bytes:\n${lines}")
endif()
