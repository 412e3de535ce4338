# Runs one of the documentation's examples as a reader would, from a folder
# of its own that holds the build's programs as build/bin (the examples name
# them as seen from the source tree's root), and checks how it ended and
# what it printed.
#   cmake "-DCOMMAND=program;argument..." -DWORK_DIR= -DBUILD_BIN= -DEXIT=
#         "-DMATCH=regex" -P run_example.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/build)
file(CREATE_LINK ${BUILD_BIN} ${WORK_DIR}/build/bin SYMBOLIC)
string(REPLACE "\\;" ";" COMMAND "${COMMAND}")
execute_process(COMMAND ${COMMAND} WORKING_DIRECTORY ${WORK_DIR}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REPLACE "\r\n" "\n" out "${out}")
if(NOT status STREQUAL EXIT OR NOT out MATCHES "${MATCH}")
  message(FATAL_ERROR "${COMMAND} exited ${status} (not ${EXIT}), or its output does not match "
                      "'${MATCH}':\n${out}\n${err}")
endif()
