cmake_minimum_required(VERSION 3.25)
# Checks a built DLL's export and import tables with objdump -p: exactly one
# export, ParseQVM, and imports from system DLLs only.
# Usage: cmake -DOBJDUMP=... -DDLL=... -P check_dll.cmake
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${DLL}")
endif()

# Export names: the lines after "[Ordinal/Name Pointer] Table".
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[ 0-9]+\\][^\n]*\n)*)"
       export_block "${dump}")
string(REGEX MATCHALL "\\][ \t]+[^ \t\n]+" exports "${CMAKE_MATCH_1}")
list(TRANSFORM exports REPLACE "^\\][ \t]+" "")
if(NOT exports STREQUAL "ParseQVM")
  message(FATAL_ERROR "exports of ${DLL} are '${exports}', expected ParseQVM alone")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
set(allowed kernel32.dll msvcrt.dll)
foreach(import IN LISTS imports)
  string(TOLOWER "${import}" name)
  if(NOT name IN_LIST allowed)
    message(FATAL_ERROR "${DLL} imports ${import}, which is not a system DLL")
  endif()
endforeach()
message(STATUS "${DLL}: exports ${exports}; imports ${imports}")
