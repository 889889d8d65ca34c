# The package files that go with the installed library (whose own install
# rules are in src/): ParseQVMConfig.cmake and ParseQVMConfigVersion.cmake for find_package,
# parseqvm.pc for pkg-config, and qvminfo.
include(CMakePackageConfigHelpers)

set(parseqvm_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ParseQVM)
install(EXPORT ParseQVMTargets NAMESPACE ParseQVM::
        DESTINATION ${parseqvm_cmake_dir})
configure_package_config_file(
  ${PROJECT_SOURCE_DIR}/cmake/ParseQVMConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ParseQVMConfig.cmake
  INSTALL_DESTINATION ${parseqvm_cmake_dir})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/ParseQVMConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ParseQVMConfig.cmake
              ${PROJECT_BINARY_DIR}/ParseQVMConfigVersion.cmake
        DESTINATION ${parseqvm_cmake_dir})

# The .pc file finds its prefix from its own place (pcfiledir), so an
# installed tree can move and the file holds no path of the build machine.
# The library's file name does not begin with "lib", so the link is
# -l:_ParseQVM.so (the file itself) rather than -l_ParseQVM.
function(parseqvm_pc_path out path)
  if(IS_ABSOLUTE "${path}")
    set(${out} "${path}" PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${path}" PARENT_SCOPE)
  endif()
endfunction()
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(PARSEQVM_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH pc_to_prefix "/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/")
  string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
  set(PARSEQVM_PC_PREFIX "\${pcfiledir}/${pc_to_prefix}")
endif()
parseqvm_pc_path(PARSEQVM_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
parseqvm_pc_path(PARSEQVM_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
if(WIN32)
  set(PARSEQVM_LINK_NAME _ParseQVM.dll.a)
else()
  set(PARSEQVM_LINK_NAME _ParseQVM.so)
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/parseqvm.pc.in
               ${PROJECT_BINARY_DIR}/parseqvm.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/parseqvm.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# qvminfo reads with the library's code linked in and loads a library only
# when --library names one, so it needs no link to the library beside it.
if(TARGET qvminfo)
  install(TARGETS qvminfo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
