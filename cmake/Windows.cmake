# Windows specifics of the two DLLs: plain file names, exactly the library's
# exports, the version resource, the load notification and the import
# libraries that MSVC hosts link against. Included before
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

# What an MSVC host links against, shipped in lib/ (Install.cmake): the
# library's .def file and import library, and for a simulated build the
# simulator's import library. GNU ld makes import libraries too
# (libaoquad.dll.a), which MinGW hosts use.
set(AOQUAD_WINDOWS_LINK_FILES ${CMAKE_BINARY_DIR}/src/aoquad.def ${CMAKE_BINARY_DIR}/lib/aoquad.lib)
if(AOQUAD_DRIVER STREQUAL "simulated")
  list(APPEND AOQUAD_WINDOWS_LINK_FILES ${CMAKE_BINARY_DIR}/lib/daqmxsim.lib)
endif()
# llvm-dlltool writes MSVC's own import library format. GNU dlltool's links
# too, but its objects lack the safe-exception-handler mark, so that a
# 32-bit MSVC link with /SAFESEH (Visual Studio's default) refuses them.
find_program(AOQUAD_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-16 llvm-dlltool-15 llvm-dlltool-14)
if(AOQUAD_LLVM_DLLTOOL)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(aoquad_implib_tool ${AOQUAD_LLVM_DLLTOOL} -m i386)
  else()
    set(aoquad_implib_tool ${AOQUAD_LLVM_DLLTOOL} -m i386:x86-64)
  endif()
elseif(CMAKE_DLLTOOL)
  message(WARNING "llvm-dlltool not found: the MSVC import libraries come from GNU dlltool, "
                  "and 32-bit MSVC hosts must link them with /SAFESEH:NO")
  set(aoquad_implib_tool ${CMAKE_DLLTOOL})
else()
  message(FATAL_ERROR "llvm-dlltool or dlltool is needed for the import libraries of MSVC hosts")
endif()

# `implib` made from `def` at build time, as a target of the default build.
# On 32-bit each name gets the underscore that MSVC's C names carry, and -k
# imports a stdcall name such as _DAQmxStartTask@4 from the DLL's plain
# export DAQmxStartTask. It runs in the library's folder: the tool may name
# symbols after the path it is given, which has no place in a shipped file.
function(aoquad_import_library target def implib)
  get_filename_component(folder ${implib} DIRECTORY)
  get_filename_component(name ${implib} NAME)
  add_custom_command(OUTPUT ${implib}
    COMMAND ${aoquad_implib_tool} -d ${def} -k -l ${name}
    WORKING_DIRECTORY ${folder} DEPENDS ${def} VERBATIM)
  add_custom_target(${target}_msvc_import_library ALL DEPENDS ${implib})
endfunction()

# aoquad.dll: a .def file made from the export list, so that the DLL exports
# those plain cdecl names and nothing else; DllMain. An import library for
# MSVC hosts from the same file.
function(aoquad_windows_library target)
  file(STRINGS ${PROJECT_SOURCE_DIR}/src/aoquad.exports names)
  set(def "LIBRARY ${target}.dll\nEXPORTS\n")
  foreach(name IN LISTS names)
    string(APPEND def "    ${name}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/src/${target}.def CONTENT "${def}")
  target_sources(${target} PRIVATE
    ${CMAKE_BINARY_DIR}/src/${target}.def
    ${PROJECT_SOURCE_DIR}/src/platform/dll_main.c)
  # Only the .def decides what is exported, never ld's export-all fallback.
  target_link_options(${target} PRIVATE -Wl,--exclude-all-symbols)
  aoquad_import_library(${target} ${CMAKE_BINARY_DIR}/src/${target}.def
                        ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${target}.lib)
endfunction()

# daqmxsim.lib, for MSVC hosts of the simulator: on 32-bit the driver
# functions under their stdcall names (as a host that declares them as the
# driver does calls them), the variadic ones and the control functions
# under their cdecl ones; on 64-bit the plain names.
function(aoquad_simulator_import_library target)
  set(control ${DAQMXSIM_EXPORTS})
  list(FILTER control EXCLUDE REGEX "^DAQmx")
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(stdcall_def ${PROJECT_SOURCE_DIR}/sim/platform/${target}-stdcall.def)
    # Every driver function the .def lists: decorated (stdcall) or plain
    # (the variadic ones, cdecl).
    file(STRINGS ${stdcall_def} driver REGEX "^[ \t]*DAQmx[A-Za-z0-9]+(@[0-9]+)?[ \t]*$")
    list(TRANSFORM driver STRIP)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${stdcall_def})
  else()
    set(driver ${DAQMXSIM_EXPORTS})
    list(FILTER driver INCLUDE REGEX "^DAQmx")
  endif()
  set(def "LIBRARY ${target}.dll\nEXPORTS\n")
  foreach(name IN LISTS driver control)
    string(APPEND def "    ${name}\n")
  endforeach()
  set(file ${CMAKE_BINARY_DIR}/sim/${target}-import.def)
  file(CONFIGURE OUTPUT ${file} CONTENT "${def}")
  aoquad_import_library(${target} ${file} ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/${target}.lib)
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
  if(AOQUAD_DRIVER STREQUAL "simulated")
    aoquad_simulator_import_library(daqmxsim)
  endif()
  aoquad_version_resource(aoquad "aoquad: analog output on the four channels of a cDAQ module")
  aoquad_version_resource(daqmxsim "aoquad's simulated cDAQ chassis, a stand-in for the NI-DAQmx driver")
  aoquad_version_resource(aoquad-run "aoquad-run: runs the aoquad library's console routines")
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL aoquad_windows_finish)
