include(CMakePackageConfigHelpers)

install(TARGETS aoquad EXPORT aoquadTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The library loads the simulated chassis from its own folder; its header
# lets a host set it up (trace, faults, capture) in its own process. A build
# for the real driver carries none of it.
if(AOQUAD_DRIVER STREQUAL "simulated")
  install(TARGETS daqmxsim
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/sim/include/daqmxsim.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
endif()

# For MSVC hosts: the .def file and the import libraries Windows.cmake makes.
if(WIN32)
  install(FILES ${AOQUAD_WINDOWS_LINK_FILES} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()

install(EXPORT aoquadTargets NAMESPACE aoquad::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/aoquad)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/aoquadConfig.cmake.in
  ${CMAKE_BINARY_DIR}/aoquadConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/aoquad)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/aoquadConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/aoquadConfig.cmake ${CMAKE_BINARY_DIR}/aoquadConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/aoquad)

# aoquad.pc finds the prefix from its own folder (pkg-config's pcfiledir),
# so that an install to any prefix, or an unpacked package, works as it is.
set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(IS_ABSOLUTE "${pc_dir}")
  set(AOQUAD_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH up "/root/${pc_dir}" "/root")
  string(REGEX REPLACE "/$" "" up "${up}")
  set(AOQUAD_PC_PREFIX "\${pcfiledir}/${up}")
endif()
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(AOQUAD_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(AOQUAD_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/aoquad.pc.in ${CMAKE_BINARY_DIR}/aoquad.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/aoquad.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
