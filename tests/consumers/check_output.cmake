cmake_minimum_required(VERSION 3.25)
# Runs a host on the test files and compares what it prints with the
# expected report, line for line; the host must also exit with 0.
# Usage: cmake -DCOMMAND=program|arg|... -DEXPECTED=file
#              [-DWORKING_DIRECTORY=dir] [-DLIBRARY_DIR=dir] -P check_output.cmake
string(REPLACE "|" ";" command "${COMMAND}")
if(NOT WORKING_DIRECTORY)
  set(WORKING_DIRECTORY .)
endif()
if(LIBRARY_DIR)
  set(ENV{LD_LIBRARY_PATH} "${LIBRARY_DIR}")
endif()
execute_process(COMMAND ${command} WORKING_DIRECTORY ${WORKING_DIRECTORY}
                OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
string(REPLACE "\r\n" "\n" output "${output}")
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 0 OR NOT output STREQUAL expected)
  message(FATAL_ERROR "${command}\nexit status: ${status}\nprinted:\n${output}"
                      "expected:\n${expected}errors:\n${errors}")
endif()
message(STATUS "${command}: the expected report")
