# Warnings are errors on every compiler the library is built with, in this
# project's own builds; a parent project that builds it as a subproject
# keeps the warnings but decides on errors (PARSEQVM_WARNINGS_AS_ERRORS).
option(PARSEQVM_WARNINGS_AS_ERRORS "Treat the library's build warnings as errors"
       ${PROJECT_IS_TOP_LEVEL})
function(parseqvm_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wold-style-cast -Wnon-virtual-dtor)
  if(PARSEQVM_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
