cmake_minimum_required(VERSION 3.25)
# Builds a consumer project of the library in a folder of its own and runs
# its host on the test files.
# Usage: cmake -DSOURCE=dir -DBINARY=dir -DOPTIONS=opt|opt -DEXPECTED=file
#              -DFILES=file|file [-DLIBRARY_DIR=dir] -P build_and_check.cmake
string(REPLACE "|" ";" options "${OPTIONS}")
file(REMOVE_RECURSE ${BINARY})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja ${options}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring ${SOURCE} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} -j 4 RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "building ${SOURCE} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DCOMMAND=${BINARY}/consumer|${FILES}
                        -DEXPECTED=${EXPECTED} -DLIBRARY_DIR=${LIBRARY_DIR}
                        -P ${CMAKE_CURRENT_LIST_DIR}/check_output.cmake
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the consumer of ${SOURCE} did not print the expected report")
endif()
