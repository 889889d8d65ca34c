cmake_minimum_required(VERSION 3.25)
# Compiles and links a C host with exactly the flags that
# `pkg-config --cflags --libs parseqvm` prints for the installed library,
# then runs it with the installed lib/ as the only library folder.
# Usage: cmake -DPREFIX=dir -DSOURCE_DIR=repo -DBINARY=dir -DFILES=f|f
#              -DEXPECTED=file -P pkg_config_consumer.cmake
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/lib/pkgconfig)
execute_process(COMMAND pkg-config --cflags --libs parseqvm OUTPUT_VARIABLE flags
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "pkg-config --cflags --libs parseqvm: ${flags}")
separate_arguments(flags UNIX_COMMAND "${flags}")
file(MAKE_DIRECTORY ${BINARY})
execute_process(COMMAND cc -std=c89 -Wall -Wextra -Wpedantic -Werror
                        ${SOURCE_DIR}/bindings/c/load_time_host.c ${flags}
                        -o ${BINARY}/consumer
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} -DCOMMAND=${BINARY}/consumer|${FILES}
                        -DEXPECTED=${EXPECTED} -DLIBRARY_DIR=${PREFIX}/lib
                        -P ${CMAKE_CURRENT_LIST_DIR}/check_output.cmake
                COMMAND_ERROR_IS_FATAL ANY)
