# Windows specifics of the two DLLs: plain file names, exactly the library's
# exports, the version resource and the load notification. Included before
# the subdirectories; the per-target steps run once the whole tree is read.
if(CMAKE_VERSION VERSION_LESS 3.19)
  message(FATAL_ERROR "Windows builds need CMake 3.19 or newer (cmake_language DEFER)")
endif()
enable_language(RC)

# libgcc, libstdc++ and winpthread linked in, so that the DLLs and programs
# need nothing but Windows's own DLLs on a lab PC, however they were built.
if(MINGW)
  add_link_options(-static)
endif()

# The 32-bit code computes in SSE2 as the 64-bit code does, not in the x87
# unit's extended precision, so that both DLLs give the same sine bit for bit.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  add_compile_options(-msse2 -mfpmath=sse)
endif()

# aoquad.dll and daqmxsim.dll, as hosts load them by name: no "lib" prefix.
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_SHARED_MODULE_PREFIX "")

# A version resource for `target`: the project's version, its makers and
# licence, and what the file is, for which architecture.
function(aoquad_version_resource target description)
  # FILEVERSION wants four numbers.
  foreach(part MAJOR MINOR PATCH TWEAK)
    if(NOT PROJECT_VERSION_${part})
      set(PROJECT_VERSION_${part} 0)
    endif()
  endforeach()
  set(AOQUAD_RC_VERSION
      "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${PROJECT_VERSION_TWEAK}")
  set(AOQUAD_RC_DESCRIPTION "${description}")
  math(EXPR AOQUAD_RC_BITS "${CMAKE_SIZEOF_VOID_P} * 8")
  set(AOQUAD_RC_NAME ${target})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(AOQUAD_RC_FILETYPE VFT_APP)
    set(AOQUAD_RC_FILE ${target}.exe)
  else()
    set(AOQUAD_RC_FILETYPE VFT_DLL)
    set(AOQUAD_RC_FILE ${target}.dll)
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/src/platform/version.rc.in
                 ${CMAKE_BINARY_DIR}/src/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/src/${target}.rc)
endfunction()

# aoquad.dll: a .def file made from the export list, so that the DLL exports
# those plain cdecl names and nothing else; DllMain.
function(aoquad_windows_library target)
  file(STRINGS ${PROJECT_SOURCE_DIR}/src/aoquad.exports names)
  set(def "EXPORTS\n")
  foreach(name IN LISTS names)
    string(APPEND def "    ${name}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/src/${target}.def CONTENT "${def}")
  target_sources(${target} PRIVATE
    ${CMAKE_BINARY_DIR}/src/${target}.def
    ${PROJECT_SOURCE_DIR}/src/platform/dll_main.c)
  # Only the .def decides what is exported, never ld's export-all fallback.
  target_link_options(${target} PRIVATE -Wl,--exclude-all-symbols)
endfunction()

# daqmxsim.dll stands in for nicaiu.dll: on 32-bit the driver's functions are
# stdcall, exported without their @N suffix, as the driver exports them.
# ld's import library then lacks the decorated names that stdcall callers
# (the simulator's own tests) link against; a second one made by dlltool
# maps them onto the plain exports.
function(aoquad_windows_simulator target)
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    return()
  endif()
  target_link_options(${target} PRIVATE -Wl,--kill-at)
  if(NOT CMAKE_DLLTOOL)
    message(FATAL_ERROR "dlltool is needed for the simulator's stdcall import library")
  endif()
  set(def ${PROJECT_SOURCE_DIR}/sim/platform/${target}-stdcall.def)
  set(implib ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/lib${target}-stdcall.a)
  if(NOT EXISTS ${implib} OR ${def} IS_NEWER_THAN ${implib})
    file(MAKE_DIRECTORY ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY})
    execute_process(
      COMMAND ${CMAKE_DLLTOOL} --def ${def} --kill-at --output-lib ${implib}
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "dlltool could not make ${implib} from ${def}")
    endif()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def})
  target_link_libraries(${target} INTERFACE ${implib})
endfunction()

function(aoquad_windows_finish)
  aoquad_windows_library(aoquad)
  aoquad_windows_simulator(daqmxsim)
  aoquad_version_resource(aoquad "aoquad: analog output on the four channels of a cDAQ module")
  aoquad_version_resource(daqmxsim "aoquad's simulated cDAQ chassis, a stand-in for the NI-DAQmx driver")
  aoquad_version_resource(aoquad-run "aoquad-run: runs the aoquad library's console routines")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL aoquad_windows_finish)
