# qvminfo.exe with names outside ASCII: run from a folder of such a name, it
# reads files of such names, loads a library from such a folder, and writes
# the names as UTF-8 in its text report and escaped in JSON. Standard input
# gives the report of the file.
#
#   cmake -DEMULATOR=wine -DQVMINFO=... -DLIBRARY=... -DEXAMPLES=...
#         -DWORK=... -P qvminfo_names.cmake
set(folder "${WORK}/qvminfo-names/dossier é ☃ 名前")
file(REMOVE_RECURSE "${WORK}/qvminfo-names")
file(MAKE_DIRECTORY "${folder}")
file(COPY_FILE "${QVMINFO}" "${folder}/qvminfo.exe")
file(COPY_FILE "${LIBRARY}" "${folder}/_ParseQVM.dll")
set(good "${folder}/séquence ☃ 日本.qvm")
set(cut "${folder}/coupé.qvm")
file(COPY_FILE "${EXAMPLES}/segments.qvm" "${good}")
file(COPY_FILE "${EXAMPLES}/cut-short.qvm" "${cut}")

function(run_tool expected_status)
  execute_process(COMMAND ${EMULATOR} "${folder}/qvminfo.exe" ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err ${input})
  if(NOT status EQUAL expected_status)
    message(FATAL_ERROR "qvminfo ${ARGN}: status ${status}\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "expected ${pattern} in:\n${text}")
  endif()
endfunction()

run_tool(0 --json "${good}" "${cut}")
expect("${out}" "s\\\\u00e9quence \\\\u2603 \\\\u65e5\\\\u672c\\.qvm\",\"marks\":[^\n]*\"frame_count\":118")
expect("${out}" "coup\\\\u00e9\\.qvm\",\"marks\":[^\n]*\"frame_count\":22,.*\"list_end\":{\"reason\":\"end_of_input\",\"offset\":[0-9]+,\"line\":29,\"column\":6}")
expect("${out}" "\"code\":\"no_end_value\"")

run_tool(0 "${good}")
expect("${out}" "séquence ☃ 日本\\.qvm")
expect("${out}" "ended by the end value 9 at line 125, column 1")

# ParseQVM takes names in the system code page: a name that it cannot
# spell is refused by name, and an ASCII one is read.
run_tool(1 --json --library "${folder}/_ParseQVM.dll" "${good}"
         "${EXAMPLES}/segments.qvm")
expect("${out}" "\"code\":\"unrepresentable_name\"")
expect("${out}" "segments\\.qvm\",\"marks\":[^\n]*}],\"frame_count\":118,\"frame_rate\":25")

run_tool(1 --json "${folder}/absent ☃.qvm")
expect("${out}" "\\\\u2603\\.qvm\",\"error\":\"cannot be opened: No such file or directory\",\"code\":\"cannot_open\"")

set(input INPUT_FILE "${cut}")
run_tool(0 --json -)
expect("${out}" "{\"file\":\"-\",\"marks\":[^\n]*}],\"frame_count\":22,")
expect("${out}" "\"line\":29,\"column\":6")
