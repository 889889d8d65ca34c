# An image's version resource holds its file name and version: the bytes of
# its .rsrc section, as objdump dumps them, hold both in UTF-16.
#
#   cmake -DOBJDUMP=... -DIMAGE=qvminfo.exe -DVERSION=1.0.0
#         -P check_version_resource.cmake
execute_process(COMMAND ${OBJDUMP} -s -j .rsrc ${IMAGE}
                OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${IMAGE} has no .rsrc section")
endif()
# Each line: an address, then 35 columns of four groups of hex bytes (padded
# on the last line), then the text.
set(hex "")
string(REPLACE "\n" ";" lines "${dump}")
foreach(line IN LISTS lines)
  if(line MATCHES "^ [0-9a-f]+ (.+)$")
    string(SUBSTRING "${CMAKE_MATCH_1}" 0 35 bytes)
    string(REPLACE " " "" bytes "${bytes}")
    string(APPEND hex "${bytes}")
  endif()
endforeach()
get_filename_component(name "${IMAGE}" NAME)
foreach(text IN ITEMS "${name}" "${VERSION}" "FileVersion")
  string(HEX "${text}" ascii)
  string(REGEX REPLACE "(..)" "\\100" utf16 "${ascii}")
  string(FIND "${hex}" "${utf16}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the version resource of ${IMAGE} lacks \"${text}\"")
  endif()
endforeach()
