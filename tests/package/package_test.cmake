# Installs the build into a fresh prefix that is not the configured one, and
# makes the Debian package and unpacks it into a clean root. Against each, a
# small C consumer is built twice, with find_package(aoquad) and with plain
# pkg-config, and must list the copied samples; a program host opens the
# outputs; the installed aoquad-run finds the installed library and says
# which driver it was built for. A simulated build plays on its chassis; a
# build for the real driver, on this machine without it, fails to open with
# the library's "driver missing" status and a text that says why.
# The package's name, fields and files are those of its variant.
#   cmake -DBUILD_DIR= -DWORK_DIR= -DCONSUMER_DIR= -DHOST_SOURCE= -DLIBDIR= -DBINDIR=
#         -DGENERATOR= -DC_COMPILER= -DC_FLAGS= -DPKG_CONFIG= -DDRIVER=simulated|nidaqmx
#         -DVERSION= [-DSOUND=FILE] [-DCPACK= -DDPKG_DEB=] [-DPYTHON= -DPYTHON_DIR=]
#         -P package_test.cmake
set(expected "[+0.250, -0.500, +1.000] (3 samples)\n")
set(driver_missing -1000006)

include(${CMAKE_CURRENT_LIST_DIR}/script_helpers.cmake)

function(expect_listing what)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${what} printed '${out}', not '${expected}'")
  endif()
endfunction()

# What aoquad-run of the installed tree `prefix` says and does.
function(check_program prefix)
  set(program ${prefix}/${BINDIR}/aoquad-run)
  run("aoquad-run --help" ${program} --help)
  expect("aoquad-run --help" "\nlibrary: ${prefix}/${LIBDIR}/libaoquad[^\n]*\n")
  run("aoquad-run --version" ${program} --version)
  if(DRIVER STREQUAL "simulated")
    expect("aoquad-run --version" "^aoquad-run ${VERSION}\ndriver: simulated chassis\n$")
    set(ENV{DAQMXSIM_TIME_SCALE} 0)
    run("aoquad-run testSignal" ${program} testSignal)
    expect("the installed aoquad-run's testSignal" "resPlay:      0")
    return()
  endif()
  expect("aoquad-run --version" "^aoquad-run ${VERSION}\ndriver: NI-DAQmx\n$")
  run("aoquad-run --help" ${program} --help)
  expect("aoquad-run --help" "\ndriver: NI-DAQmx\nfile: libnidaqmx\\.so\\.1\nnot loaded: [^\n]*cannot be loaded")
  # The console's own format, with the host interface's code of a missing driver.
  execute_process(COMMAND ${program} testSignal INPUT_FILE /dev/null OUTPUT_VARIABLE out
                  RESULT_VARIABLE status)
  expect("aoquad-run testSignal without the driver" "\nTrying to send data to the CNA\n[^\n]*\nDAQmx Error: The driver library libnidaqmx\\.so\\.1 cannot be loaded: [^\n]*\n\nStatus Code: -1000006\nEnd of program, press Enter key to quit\nresPlay:      1\n")
  if(SOUND)
    execute_process(COMMAND ${program} play ${SOUND} RESULT_VARIABLE status
                    OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 1 OR NOT err MATCHES "^aoquad-run: aoquad_outputs_open: [^\n]*libnidaqmx\\.so\\.1 cannot be loaded")
      message(FATAL_ERROR "aoquad-run play without the driver exited ${status}:\n${out}\n${err}")
    endif()
  endif()
endfunction()

# The installed Python package, where Debian's python3 finds the .deb's
# (PYTHONPATH names it for another prefix), from outside the source tree:
# it finds the installed library, and plays on the simulated chassis or
# says that the driver is missing.
function(check_python prefix)
  if(NOT PYTHON)
    return()
  endif()
  set(ENV{PYTHONPATH} ${prefix}/${PYTHON_DIR})
  set(ENV{DAQMXSIM_TIME_SCALE} 0)
  set(code "import aoquad, numpy\naoquad.load_library()\nprint('library:', aoquad.library_path())\ntry:\n    with aoquad.Outputs() as o:\n        o.play(numpy.zeros((4, 100)), 1000)\n        print('played:', aoquad.driver_info().splitlines()[-1])\nexcept aoquad.DriverMissingError as error:\n    print('driver missing:', error.code)\n")
  run("python3 with the installed package" ${PYTHON} -c "${code}")
  unset(ENV{PYTHONPATH})
  set(library "library: ${prefix}/${LIBDIR}/libaoquad\\.so\\.1\n")
  if(DRIVER STREQUAL "simulated")
    expect("the installed Python package" "^${library}played: device: cDAQ1 ")
  else()
    expect("the installed Python package" "^${library}driver missing: ${driver_missing}\n$")
  endif()
endfunction()

# Builds and runs both consumers and the program host against the installed
# tree under `prefix`, and checks its aoquad-run; `name` keeps their build
# folders apart.
function(check_installed prefix name)
  set(work ${WORK_DIR}/${name})
  run("configuring the CMake consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${work}/cmake
    -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
    "-DCMAKE_C_FLAGS=${C_FLAGS}")
  run("building the CMake consumer" ${CMAKE_COMMAND} --build ${work}/cmake)
  run("the CMake consumer" ${work}/cmake/consumer)
  expect_listing("the CMake consumer of ${name}")

  # The .pc file finds its prefix by itself.
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
  run("pkg-config" ${PKG_CONFIG} --cflags --libs aoquad)
  separate_arguments(pc_flags UNIX_COMMAND "${out}")
  separate_arguments(extra_flags UNIX_COMMAND "${C_FLAGS}")
  run("building the pkg-config consumer" ${C_COMPILER} ${extra_flags}
    ${CONSUMER_DIR}/consumer.c -o ${work}/consumer-pc ${pc_flags})
  run("building the program host" ${C_COMPILER} ${extra_flags}
    ${HOST_SOURCE} -o ${work}/outputs-host ${pc_flags})
  set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
  run("the pkg-config consumer" ${work}/consumer-pc)
  expect_listing("the pkg-config consumer of ${name}")
  set(ENV{DAQMXSIM_TIME_SCALE} 0)
  run("the program host" ${work}/outputs-host)
  unset(ENV{LD_LIBRARY_PATH})
  if(DRIVER STREQUAL "simulated")
    expect("the program host of ${name}" "^open: 0\nclose: 0\n$")
  else()
    expect("the program host of ${name}"
      "^open: ${driver_missing}\naoquad_outputs_open: [^\n]*libnidaqmx\\.so\\.1 cannot be loaded")
  endif()
  check_program(${prefix})
  check_python(${prefix})
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
check_installed(${prefix} install)
message(STATUS "consumers, program host and aoquad-run of ${prefix} work")

if(NOT CPACK OR NOT DPKG_DEB)
  return()
endif()
run("cpack" ${CPACK} -G DEB -B ${WORK_DIR}/deb --config ${BUILD_DIR}/CPackConfig.cmake)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE arch OUTPUT_STRIP_TRAILING_WHITESPACE)
if(DRIVER STREQUAL "simulated")
  set(package aoquad-sim)
  set(other aoquad)
else()
  set(package aoquad)
  set(other aoquad-sim)
endif()
set(deb ${WORK_DIR}/deb/${package}_${VERSION}_${arch}.deb)
if(NOT EXISTS ${deb})
  file(GLOB made ${WORK_DIR}/deb/*.deb)
  message(FATAL_ERROR "cpack made ${made}, not ${deb}")
endif()

# Its fields: the dependencies dpkg-shlibdeps found in the binaries (no
# driver: NI's is no Debian package), the conflict with the other variant,
# and a description that says what it plays on.
run("reading the package's fields" ${DPKG_DEB} --field ${deb} Package Conflicts Depends Description)
set(fields "${out}")
run("reading the package's recommendations" ${DPKG_DEB} --field ${deb} Recommends)
if(PYTHON AND NOT out MATCHES "python3-numpy")
  message(FATAL_ERROR "${deb} does not recommend python3-numpy, which its Python package needs:\n${out}")
endif()
foreach(pattern "Package: ${package}\n" "Conflicts: ${other}\n" "Depends: [^\n]*libc6")
  if(NOT fields MATCHES "${pattern}")
    message(FATAL_ERROR "${deb}'s fields lack '${pattern}':\n${fields}")
  endif()
endforeach()
if(SOUND AND NOT fields MATCHES "Depends: [^\n]*libsndfile1")
  message(FATAL_ERROR "${deb} does not depend on libsndfile1, which aoquad-run play links:\n${fields}")
endif()
if(fields MATCHES "Depends: [^\n]*(nidaqmx|daqmx)")
  message(FATAL_ERROR "${deb} depends on the driver, which no Debian package holds:\n${fields}")
endif()
if(DRIVER STREQUAL "simulated")
  set(says "Description: [^\n]*simulated.*simulated chassis")
else()
  set(says "Description: [^\n]*NI-DAQmx.*libnidaqmx\\.so\\.1")
endif()
if(NOT fields MATCHES "${says}")
  message(FATAL_ERROR "${deb}'s description does not match '${says}':\n${fields}")
endif()

# Its files: the simulated chassis only in the simulated package.
run("listing the package" ${DPKG_DEB} --contents ${deb})
set(listing "${out}")
set(present bin/aoquad-run include/aoquad.h include/aoquad_host.h include/aoquad_types.h
    ${LIBDIR}/libaoquad.so.1 ${LIBDIR}/pkgconfig/aoquad.pc
    ${LIBDIR}/cmake/aoquad/aoquadConfig.cmake share/doc/aoquad/LICENSE
    ${PYTHON_DIR}/aoquad/__init__.py)
set(simulator ${LIBDIR}/libdaqmxsim.so include/daqmxsim.h)
if(DRIVER STREQUAL "simulated")
  list(APPEND present ${simulator})
  set(absent)
else()
  set(absent ${simulator})
endif()
foreach(file IN LISTS present)
  if(NOT listing MATCHES " \\./usr/${file}[ \n]")
    message(FATAL_ERROR "${deb} lacks /usr/${file}:\n${listing}")
  endif()
endforeach()
foreach(file IN LISTS absent)
  if(listing MATCHES " \\./usr/${file}[ \n]")
    message(FATAL_ERROR "${deb} holds /usr/${file}:\n${listing}")
  endif()
endforeach()
run("unpacking the package" ${DPKG_DEB} -x ${deb} ${WORK_DIR}/root)
check_installed(${WORK_DIR}/root/usr deb)
message(STATUS "${deb} holds the ${DRIVER} package, and its consumers work")
