# Makes the wheel of a build in a staging folder: the package's sources as
# they are (every module, whatever it holds), the build's library files
# under the names the package and the library load them by, and setup.py,
# built with the system's setuptools and wheel (no download).
#   cmake -DPYTHON= -DPACKAGE= -DSETUP= -DREADME= -DLICENSE= -DSTAGE= -DDIST=
#         "-DLIBRARIES=file|name;..." -P make_wheel.cmake
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE} ${DIST})
file(COPY ${PACKAGE} DESTINATION ${STAGE} PATTERN __pycache__ EXCLUDE PATTERN "*.pyc" EXCLUDE)
get_filename_component(package_name ${PACKAGE} NAME)
foreach(pair IN LISTS LIBRARIES)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 name)
  # The file itself, not a link to it: a wheel holds no links.
  configure_file(${file} ${STAGE}/${package_name}/${name} COPYONLY)
endforeach()
configure_file(${SETUP} ${STAGE}/setup.py COPYONLY)
configure_file(${README} ${STAGE}/README.md COPYONLY)
configure_file(${LICENSE} ${STAGE}/LICENSE COPYONLY)
execute_process(
  COMMAND ${PYTHON} -c "import sys, setuptools.build_meta as b; print(b.build_wheel(sys.argv[1]))" ${DIST}
  WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the wheel could not be built (${status}):\n${out}\n${err}")
endif()
