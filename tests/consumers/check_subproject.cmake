cmake_minimum_required(VERSION 3.25)
# Checks how the library was built inside a parent project that sets no
# build type (the add_subdirectory consumer's build in BINARY): each of its
# sources compiled with optimisation and without -Werror, the parent's own
# source without either, and the parent's install installing nothing of the
# library.
# Usage: cmake -DBINARY=dir -P check_subproject.cmake
file(READ ${BINARY}/compile_commands.json commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(library_sources 0)
foreach(index RANGE ${last})
  string(JSON file GET "${commands}" ${index} file)
  string(JSON command GET "${commands}" ${index} command)
  if(file MATCHES "/src/[a-z_]+/[a-z0-9_]+\\.cpp$")
    math(EXPR library_sources "${library_sources} + 1")
    if(NOT command MATCHES " -O[23s]( |$)")
      message(FATAL_ERROR "${file} was built without optimisation:\n${command}")
    endif()
    if(command MATCHES "-Werror")
      message(FATAL_ERROR "${file} was built with -Werror in a parent project:\n${command}")
    endif()
  elseif(file MATCHES "load_time_host\\.c$" AND command MATCHES " -O[0-9s]")
    message(FATAL_ERROR "the parent's own source got an optimisation flag:\n${command}")
  endif()
endforeach()
if(library_sources EQUAL 0)
  message(FATAL_ERROR "no source of the library in ${BINARY}/compile_commands.json")
endif()
message(STATUS "${library_sources} sources of the library built with optimisation, "
               "without -Werror")

set(prefix ${BINARY}/install-check)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BINARY} --prefix ${prefix}
                COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
file(GLOB_RECURSE installed ${prefix}/*)
if(installed)
  message(FATAL_ERROR "the parent's install installed files of the library: ${installed}")
endif()
message(STATUS "the parent's install installs nothing of the library")
