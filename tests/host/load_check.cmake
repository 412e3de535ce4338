# Checks that loading and unloading the library run nothing of its own: its
# constructor and destructor arrays hold only the compiler runtime's one
# entry each (frame_dummy and __do_global_dtors_aux), so no static object of
# the library does work at load or unload.
#   cmake -DREADELF=<readelf> -DLIBRARY=<library file> -P load_check.cmake
execute_process(COMMAND ${READELF} -d -W ${LIBRARY} OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READELF} failed on ${LIBRARY}")
endif()
execute_process(COMMAND ${READELF} -h ${LIBRARY} OUTPUT_VARIABLE header)
if(header MATCHES "ELF64")
  set(entry 8)
else()
  set(entry 4)
endif()
foreach(array INIT_ARRAYSZ FINI_ARRAYSZ)
  if(dynamic MATCHES "\\(${array}\\)[ \t]+([0-9]+)")
    if(CMAKE_MATCH_1 GREATER entry)
      message(FATAL_ERROR "${LIBRARY}: ${array} is ${CMAKE_MATCH_1} bytes, more than the runtime's own entry")
    endif()
  endif()
endforeach()
message(STATUS "nothing of the library's own runs at load or unload")
