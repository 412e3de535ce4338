# aoquad_export_only(<target> <names...>): the shared library <target>
# exports exactly these names and nothing else (a version script on ELF
# platforms; Windows builds use .def files, see Windows.cmake).
function(aoquad_export_only target)
  if(WIN32)
    return()
  endif()
  set(map "{\n  global:\n")
  foreach(name IN LISTS ARGN)
    string(APPEND map "    ${name};\n")
  endforeach()
  string(APPEND map "  local: *;\n};\n")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  file(WRITE ${file} "${map}")
  target_link_options(${target} PRIVATE -Wl,--version-script=${file} -Wl,--no-undefined)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${file})
endfunction()
