# Checks that the library's dynamic symbol table defines exactly the names
# of the export list, each as a function: no C++ symbols, no driver names.
#   cmake -DNM=<nm> -DLIBRARY=<library file> -DEXPORTS=<export list> -P export_check.cmake
cmake_policy(SET CMP0057 NEW)  # IN_LIST
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
file(STRINGS ${EXPORTS} expected)

string(REPLACE "\n" ";" lines "${listing}")
set(found "")
set(problems "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>[@version]"
  if(NOT line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) ([^@ ]+)")
    continue()
  endif()
  set(type ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  list(APPEND found ${name})
  if(NOT name IN_LIST expected)
    string(APPEND problems "  exported but not in the list: ${name} (${type})\n")
  elseif(NOT type STREQUAL "T")
    string(APPEND problems "  exported, but not as a function: ${name} (${type})\n")
  endif()
endforeach()
foreach(name IN LISTS expected)
  if(NOT name IN_LIST found)
    string(APPEND problems "  in the list but not exported: ${name}\n")
  endif()
endforeach()

if(problems)
  message(FATAL_ERROR "${LIBRARY}:\n${problems}")
endif()
list(LENGTH expected count)
message(STATUS "exactly the ${count} listed functions are exported")
