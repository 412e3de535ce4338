# Makes the build's zip with CPack and checks that it holds what a lab PC
# needs: the DLLs, the console host, the headers, the README and the licence.
#   cmake -DCPACK= -DBUILD_DIR= -DWORK_DIR= -DNAME= -P zip_check.cmake
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CPACK} -G ZIP -B ${WORK_DIR} --config ${BUILD_DIR}/CPackConfig.cmake
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(zip ${WORK_DIR}/${NAME}.zip)
if(NOT status EQUAL 0 OR NOT EXISTS ${zip})
  message(FATAL_ERROR "cpack did not make ${zip} (${status}):\n${out}\n${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${zip} RESULT_VARIABLE status OUTPUT_VARIABLE listing)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list ${zip}")
endif()
foreach(file bin/aoquad.dll bin/daqmxsim.dll bin/aoquad-run.exe include/aoquad.h
             include/aoquad_types.h README.md LICENSE)
  if(NOT listing MATCHES "(^|\n)${NAME}/${file}\n")
    message(FATAL_ERROR "${zip} lacks ${file}:\n${listing}")
  endif()
endforeach()
message(STATUS "${zip} holds the DLLs, aoquad-run, the headers, the README and the licence")
