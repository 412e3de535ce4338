# Packages made with CPack from the install rules: a zip per Windows build
# (cpack -G ZIP), a Debian package on Linux (cpack -G DEB).

# The licence and the README go with every package.
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
else()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME aoquad)
set(CPACK_PACKAGE_VENDOR "the aoquad developers")
set(CPACK_PACKAGE_CONTACT "the aoquad developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Plays analog voltage signals on the four outputs of a cDAQ module through NI-DAQmx")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  math(EXPR bits "${CMAKE_SIZEOF_VOID_P} * 8")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME aoquad-${PROJECT_VERSION}-win${bits})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n The library, its C headers, a CMake package and aoquad.pc, the console\n host aoquad-run and the simulated chassis.")
endif()
include(CPack)
