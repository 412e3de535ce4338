# Packages made with CPack from the install rules: a zip per Windows build
# (cpack -G ZIP), a Debian package on Linux (cpack -G DEB). A build for the
# real driver makes the package a lab installs, `aoquad`; a build for the
# simulated chassis makes `aoquad-sim`, which says so in its name.

# The licence, the README and the user guide go with every package.
if(WIN32)
  set(aoquad_doc_dir .)
else()
  set(aoquad_doc_dir ${CMAKE_INSTALL_DOCDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${aoquad_doc_dir})
if(EXISTS ${PROJECT_SOURCE_DIR}/docs)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs DESTINATION ${aoquad_doc_dir}
          FILES_MATCHING PATTERN "*.md")
endif()

set(aoquad_summary "Plays analog voltage signals on the four outputs of a cDAQ module")
if(AOQUAD_DRIVER STREQUAL "simulated")
  set(CPACK_PACKAGE_NAME aoquad-sim)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${aoquad_summary}, simulated (no hardware)")
  set(aoquad_description
      "Built for aoquad's simulated chassis, a stand-in for the NI-DAQmx driver\nthat it carries: it plays on no hardware. For evaluation, development and\ntests without a chassis; a lab installs the package aoquad instead.\nHolds the library, its C headers, a CMake package and aoquad.pc, the\nconsole host aoquad-run, the Python package aoquad for Debian's python3,\nthe MATLAB and Octave toolbox, the simulated chassis and its header.")
  set(aoquad_other_package aoquad)
else()
  set(CPACK_PACKAGE_NAME aoquad)
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${aoquad_summary} through NI-DAQmx")
  set(aoquad_description
      "Built for the NI-DAQmx driver: it needs NI-DAQmx for Linux (libnidaqmx.so.1),\nwhich is no Debian package; install it from NI. Without it every output\ncall fails with a text that says so.\nHolds the library, its C headers, a CMake package and aoquad.pc, the\nconsole host aoquad-run, the Python package aoquad for Debian's python3\nand the MATLAB and Octave toolbox.")
  set(aoquad_other_package aoquad-sim)
endif()
set(CPACK_PACKAGE_VENDOR "the aoquad developers")
set(CPACK_PACKAGE_CONTACT "the aoquad developers")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_CHECKSUM SHA256)

if(WIN32)
  math(EXPR bits "${CMAKE_SIZEOF_VOID_P} * 8")
  set(CPACK_GENERATOR ZIP)
  # Kept apart for the zip's check: include(CPack) leaves the source
  # package's name in CPACK_PACKAGE_FILE_NAME.
  set(AOQUAD_ZIP_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win${bits})
  set(CPACK_PACKAGE_FILE_NAME ${AOQUAD_ZIP_NAME})
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  # What the binaries link (libsndfile for play, the C and C++ runtimes),
  # as dpkg-shlibdeps reads it from them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Both install the same library files.
  set(CPACK_DEBIAN_PACKAGE_CONFLICTS ${aoquad_other_package})
  # CPack puts the summary first.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "${aoquad_description}")
  # The Python package needs numpy; the library and aoquad-run do not.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS python3-numpy)
  # What python3 compiled of the package goes with it.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian-prerm.in ${CMAKE_BINARY_DIR}/debian/prerm @ONLY)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/prerm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
