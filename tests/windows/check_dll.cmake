# Checks a DLL's export and import tables, read with objdump -p.
#   -DOBJDUMP=...  -DDLL=path
#   -DEXACT_EXPORTS=a;b;...     the DLL exports exactly these names
#   -DREQUIRED_EXPORTS=a;b;...  it exports at least these names
#   -DNM=... -DFORBIDDEN_CODE=a;b;...  it defines none of these functions
#     (named without their leading underscores), as read with nm
# and no decorated name (stdcall's @N, C++'s _Z...), and it
# imports only Windows's own DLLs.
cmake_minimum_required(VERSION 3.16)
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()
string(REPLACE "\n" ";" lines "${dump}")

# "[Ordinal/Name Pointer] Table" lists the exported names as "[   n] name".
set(exports "")
set(imports "")
set(in_names FALSE)
foreach(line IN LISTS lines)
  if(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(in_names TRUE)
  elseif(in_names AND line MATCHES "^[ \t]+\\[ *[0-9]+\\] ([^ \t]+)$")
    list(APPEND exports ${CMAKE_MATCH_1})
  elseif(in_names AND NOT line MATCHES "^[ \t]*$")
    set(in_names FALSE)
  endif()
  if(line MATCHES "^[ \t]*DLL Name: (.+)$")
    list(APPEND imports ${CMAKE_MATCH_1})
  endif()
endforeach()

set(errors "")
foreach(name IN LISTS exports)
  if(name MATCHES "@|^_Z|^\\?")
    string(APPEND errors "  exports a decorated name: ${name}\n")
  endif()
endforeach()
if(DEFINED EXACT_EXPORTS)
  foreach(name IN LISTS exports)
    if(NOT name IN_LIST EXACT_EXPORTS)
      string(APPEND errors "  exports ${name}, which is not on its export list\n")
    endif()
  endforeach()
endif()
foreach(name IN LISTS EXACT_EXPORTS REQUIRED_EXPORTS)
  if(NOT name IN_LIST exports)
    string(APPEND errors "  does not export ${name}\n")
  endif()
endforeach()

# Windows's own DLLs only: never MinGW's runtime DLLs, never the driver.
foreach(name IN LISTS imports)
  string(TOLOWER "${name}" lower)
  if(NOT lower MATCHES "^(kernel32|user32|advapi32|msvcrt|ucrtbase|ntdll|version|api-ms-win-.*)\\.dll$")
    string(APPEND errors "  imports ${name}, which is not a Windows system DLL\n")
  endif()
endforeach()

# Runtimes that must stay out of the DLL, told by a function of theirs that
# the linker would have copied in.
if(DEFINED NM AND DEFINED FORBIDDEN_CODE)
  execute_process(COMMAND ${NM} --defined-only ${DLL} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} --defined-only ${DLL} failed")
  endif()
  string(REPLACE "\n" ";" symbols "${symbols}")
  foreach(line IN LISTS symbols)
    if(line MATCHES " [A-Za-z] _*([A-Za-z0-9_]+)$" AND CMAKE_MATCH_1 IN_LIST FORBIDDEN_CODE)
      string(APPEND errors "  defines ${CMAKE_MATCH_1}\n")
    endif()
  endforeach()
endif()

if(errors)
  message(FATAL_ERROR "${DLL}:\n${errors}exports: ${exports}\nimports: ${imports}")
endif()
list(LENGTH exports n)
message(STATUS "${DLL}: ${n} plain exports; imports ${imports}")
