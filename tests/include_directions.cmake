# The folders of src/ depend one way: interface on framemap, framemap on
# kernels and accounting, those two on format and common, and format and
# common on nothing else of src/. Fails, naming the line, when an include runs the other way.
# (interface/ may include every folder.)
#   cmake -DSOURCE_DIR=<src folder> -P include_directions.cmake
cmake_minimum_required(VERSION 3.25)
set(allowed_format format)
set(allowed_common common)
set(allowed_accounting accounting format common)
set(allowed_kernels kernels format common)
set(allowed_framemap framemap kernels accounting format common)
set(failures "")
foreach(folder format common accounting kernels framemap)
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${folder}/*.h"
                            "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"[^\"]+\"")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([^\"/]+)/.*" "\\1" target "${line}")
      if(target STREQUAL line)
        continue()  # no folder: a header beside the file, or a generated one
      endif()
      if(NOT target IN_LIST allowed_${folder})
        file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
        list(APPEND failures "${name}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " report)
  message(FATAL_ERROR "includes against the folders' direction:\n  ${report}")
endif()
