cmake_minimum_required(VERSION 3.25)
# Compiles the Pascal example host with fpc in Delphi mode, warnings as
# errors, against the built library.
# Usage: cmake -DFPC=fpc -DSOURCE=dir -DLIBRARY=_ParseQVM.so.1 -DBINARY=dir -P pascal_host.cmake
file(REMOVE_RECURSE ${BINARY})
file(MAKE_DIRECTORY ${BINARY})
file(CREATE_LINK ${LIBRARY} ${BINARY}/lib_ParseQVM.so SYMBOLIC)
execute_process(COMMAND ${FPC} -Mdelphi -Sew -vw -FU${BINARY} -FE${BINARY} -Fl${BINARY}
                        -Fu${SOURCE} ${SOURCE}/example.dpr
                COMMAND_ERROR_IS_FATAL ANY)
