cmake_minimum_required(VERSION 3.25)
# Compiles a C host for Windows with the cross compiler's C front end, every
# warning an error: the README's LoadLibraryA example (the C block after
# "A Windows host that loads the DLL at run time"), or the run-time or the
# load-time linking host of the bindings (the latter linked with the
# import library in LIBRARY_DIR).
# Usage: cmake -DCOMPILER=...-g++ -DHOST=readme_example|run_time_host|load_time_host
#              -DSOURCE_DIR=repo -DBINARY=dir
#              -DLIBRARY_DIR=dir -P windows_host.cmake
if(HOST STREQUAL "readme_example")
  file(READ ${SOURCE_DIR}/README.md readme)
  string(FIND "${readme}" "A Windows host that loads the DLL at run time" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "README.md has no run-time loading example")
  endif()
  string(SUBSTRING "${readme}" ${start} -1 rest)
  string(REGEX MATCH "```c\n([^`]*)```" block "${rest}")
  set(source ${BINARY}/readme_example.c)
  file(WRITE ${source} "${CMAKE_MATCH_1}")
else()
  set(source ${SOURCE_DIR}/bindings/c/${HOST}.c)
endif()
set(link)
if(HOST STREQUAL "load_time_host")
  # -static would pass over the import library: -Bdynamic for it alone.
  set(link -L${LIBRARY_DIR} -Wl,-Bdynamic -l_ParseQVM -Wl,-Bstatic)
endif()
execute_process(COMMAND ${COMPILER} -x c -std=c99 -Wall -Wextra -Wpedantic -Werror
                        -I${SOURCE_DIR}/include
                        -I${SOURCE_DIR}/bindings/c
                        ${source} ${link} -o ${BINARY}/${HOST}.exe -static
                COMMAND_ERROR_IS_FATAL ANY)
