# Makes the build's zip with CPack and checks that it holds what a lab PC
# or an evaluation needs, and nothing of the other variant: the DLLs, the
# console host, the headers, the .def file and the import libraries for
# MSVC and MinGW hosts, the wheel, the Octave package and the toolbox, the
# README, the user guide and the licence, at the paths the guide names; the
# simulated chassis, its header and its import library only in the
# simulated zip. Then, from the unpacked zip, a C host linked against the
# MSVC-style aoquad.lib opens the outputs (on the simulated chassis, or
# fails to find the real driver with the library's "driver missing"
# status), aoquad-run.exe names its driver, and in the simulated zip a host
# that declares the driver's functions as the driver does links against
# daqmxsim.lib and calls them.
#   cmake -DCPACK= -DBUILD_DIR= -DWORK_DIR= -DNAME= -DDRIVER=simulated|nidaqmx -DVERSION=
#         -DSOURCE_DIR= -DSOUND= [-DWHEEL=] [-DOCTAVE_PACKAGE=]
#         "-DEXPORTS=name;..." -DC_COMPILER= "-DEMULATOR=runner;args" -DCHANNELS= -DMODULE=
#         -DOUTPUTS_HOST= -DDRIVER_STYLE_HOST= [-DCLANG= -DLLD_LINK= -DMSVC_TARGET=
#         -DMSVC_STYLE_HOST=] -P zip_check.cmake
set(driver_missing -1000006)
# The runner and its arguments as a list (they come with escaped separators).
string(REPLACE "\\;" ";" EMULATOR "${EMULATOR}")

include(${CMAKE_CURRENT_LIST_DIR}/../package/script_helpers.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
run("cpack" ${CPACK} -G ZIP -B ${WORK_DIR} --config ${BUILD_DIR}/CPackConfig.cmake)
set(zip ${WORK_DIR}/${NAME}.zip)
if(NOT EXISTS ${zip})
  file(GLOB made ${WORK_DIR}/*.zip)
  message(FATAL_ERROR "cpack made ${made}, not ${zip}")
endif()
run("listing ${zip}" ${CMAKE_COMMAND} -E tar tf ${zip})
set(listing "${out}")

set(present bin/aoquad.dll bin/aoquad-run.exe include/aoquad.h include/aoquad_host.h
    include/aoquad_types.h lib/aoquad.def lib/aoquad.lib lib/libaoquad.dll.a README.md LICENSE
    share/aoquad/matlab/aoquad_mex.c)
# The wheel of its bitness and the Octave package, as the build made them.
foreach(made IN ITEMS WHEEL OCTAVE_PACKAGE)
  if(${made})
    get_filename_component(file ${${made}} NAME)
    list(APPEND present ${made}_FOLDER/${file})
  endif()
endforeach()
list(TRANSFORM present REPLACE "^WHEEL_FOLDER/" "python/")
list(TRANSFORM present REPLACE "^OCTAVE_PACKAGE_FOLDER/" "octave/")
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/../../docs)
  list(APPEND present docs/building-and-packaging.md)
endif()
if(DRIVER STREQUAL "simulated")
  list(APPEND present bin/daqmxsim.dll include/daqmxsim.h lib/daqmxsim.lib)
endif()
foreach(file IN LISTS present)
  if(NOT listing MATCHES "(^|\n)${NAME}/${file}\n")
    message(FATAL_ERROR "${zip} lacks ${file}:\n${listing}")
  endif()
endforeach()
if(NOT DRIVER STREQUAL "simulated" AND listing MATCHES "daqmxsim")
  message(FATAL_ERROR "${zip}, built for the real driver, holds the simulated chassis:\n${listing}")
endif()

# Every Windows path of the guide and the examples is one of a zip as it
# unpacks: its top folder is a zip's name of this version, and a path into
# this zip's folder is a file it holds or a folder that holds some (the
# other zips' paths are checked by their builds).
file(GLOB_RECURSE pages ${SOURCE_DIR}/docs/*.md ${SOURCE_DIR}/examples/*)
list(APPEND pages ${SOURCE_DIR}/README.md)
foreach(page IN LISTS pages)
  file(READ ${page} text)
  string(REGEX MATCHALL "C:\\\\aoquad[^ \t\n`'\";,)]*" paths "${text}")
  foreach(path IN LISTS paths)
    string(REPLACE "\\" "/" path "${path}")
    string(REGEX REPLACE "/$" "" path "${path}")
    if(NOT path MATCHES "^C:/(aoquad(-sim)?-${VERSION}-win(32|64))(/(.*))?$")
      message(FATAL_ERROR "${page} names ${path}: no zip of version ${VERSION} unpacks to it")
    endif()
    set(inside "${CMAKE_MATCH_5}")
    if(NOT CMAKE_MATCH_1 STREQUAL NAME OR inside STREQUAL "")
      continue()
    endif()
    if(NOT listing MATCHES "(^|\n)${NAME}/${inside}(\n|/)")
      message(FATAL_ERROR "${page} names ${path}, but ${zip} holds no ${inside}")
    endif()
  endforeach()
endforeach()

set(root ${WORK_DIR}/unpacked)
file(MAKE_DIRECTORY ${root})
run("unpacking ${zip}" ${CMAKE_COMMAND} -E chdir ${root} ${CMAKE_COMMAND} -E tar xf ${zip})
set(root ${root}/${NAME})

# The .def file names exactly the library's exports.
file(STRINGS ${root}/lib/aoquad.def def_lines)
list(TRANSFORM def_lines STRIP)
list(REMOVE_ITEM def_lines "LIBRARY aoquad.dll" "EXPORTS" "")
if(NOT def_lines STREQUAL EXPORTS)
  message(FATAL_ERROR "aoquad.def lists\n  ${def_lines}\nnot\n  ${EXPORTS}")
endif()

# Hosts built from the zip alone, placed beside the DLLs as a lab's would be.
run("linking a C host against aoquad.lib" ${C_COMPILER} -static -I${root}/include ${OUTPUTS_HOST}
    ${root}/lib/aoquad.lib -o ${root}/bin/outputs_host.exe)
set(ENV{DAQMXSIM_TIME_SCALE} 0)
run("the C host" ${EMULATOR} ${root}/bin/outputs_host.exe)
if(DRIVER STREQUAL "simulated")
  expect("the C host" "^open: 0\nclose: 0\n$")
else()
  expect("the C host" "^open: ${driver_missing}\naoquad_outputs_open: [^\n]*nicaiu\\.dll cannot be loaded")
endif()

run("aoquad-run.exe --version" ${EMULATOR} ${root}/bin/aoquad-run.exe --version)
if(DRIVER STREQUAL "simulated")
  expect("aoquad-run.exe --version" "^aoquad-run ${VERSION}\ndriver: simulated chassis\n$")
else()
  expect("aoquad-run.exe --version" "^aoquad-run ${VERSION}\ndriver: NI-DAQmx\n$")
  run("aoquad-run.exe --help" ${EMULATOR} ${root}/bin/aoquad-run.exe --help)
  expect("aoquad-run.exe --help" "\ndriver: NI-DAQmx\nfile: [^\n]*nicaiu\\.dll\nnot loaded: [^\n]*cannot be loaded")
  # play reads the WAV, then leaves the driver to the host interface.
  execute_process(COMMAND ${EMULATOR} ${root}/bin/aoquad-run.exe play ${SOUND}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 1 OR NOT err MATCHES "aoquad_outputs_open: [^\n]*nicaiu\\.dll cannot be loaded")
    message(FATAL_ERROR "aoquad-run.exe play without the driver exited ${status}:\n${out}\n${err}")
  endif()
endif()

# Compiled and linked as MSVC does, where this machine has clang and lld-link.
if(CLANG AND LLD_LINK)
  set(libraries ${root}/lib/aoquad.lib)
  set(defines)
  if(DRIVER STREQUAL "simulated")
    list(APPEND libraries ${root}/lib/daqmxsim.lib)
    set(defines -DSIMULATED "-DMODULE=\"${MODULE}\"")
  endif()
  run("compiling a host for MSVC" ${CLANG} --target=${MSVC_TARGET} ${defines} -c ${MSVC_STYLE_HOST}
      -o ${WORK_DIR}/msvc_style_host.obj)
  run("linking it with lld-link" ${LLD_LINK} /nologo /entry:start /subsystem:console /nodefaultlib
      ${WORK_DIR}/msvc_style_host.obj ${libraries} /out:${root}/bin/msvc_style_host.exe)
  run("the host linked as MSVC does" ${EMULATOR} ${root}/bin/msvc_style_host.exe)
endif()

if(DRIVER STREQUAL "simulated")
  run("linking a driver-style host against daqmxsim.lib" ${C_COMPILER} -static -I${root}/include
      ${DRIVER_STYLE_HOST} ${root}/lib/daqmxsim.lib -o ${root}/bin/driver_style_host.exe)
  run("the driver-style host" ${EMULATOR} ${root}/bin/driver_style_host.exe ${CHANNELS} ${MODULE})
  expect("the driver-style host"
         "^reset: 0\ncreate: 0\nchannel: 0\nlive: 1\nproduct: 0 NI 9263\nclear: 0\nlive: 0\n$")
endif()
message(STATUS "${zip} holds the ${DRIVER} build, and hosts link against its import libraries")
