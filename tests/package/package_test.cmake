# Installs the build into a fresh prefix that is not the configured one, and
# makes the Debian package and unpacks it into a clean root. Against each, a
# small C consumer is built twice, with find_package(aoquad) and with plain
# pkg-config, and must list the copied samples; the installed aoquad-run
# finds the installed library and plays on the simulated chassis.
#   cmake -DBUILD_DIR= -DWORK_DIR= -DCONSUMER_DIR= -DLIBDIR= -DBINDIR= -DGENERATOR=
#         -DC_COMPILER= -DC_FLAGS= -DPKG_CONFIG= [-DCPACK= -DDPKG_DEB=] -P package_test.cmake
set(expected "[+0.250, -0.500, +1.000] (3 samples)\n")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

function(expect_listing what)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${what} printed '${out}', not '${expected}'")
  endif()
endfunction()

# Builds and runs both consumers against the installed tree under `prefix`
# and runs its aoquad-run; `name` keeps their build folders apart.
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
  set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
  run("the pkg-config consumer" ${work}/consumer-pc)
  unset(ENV{LD_LIBRARY_PATH})
  expect_listing("the pkg-config consumer of ${name}")

  set(program ${prefix}/${BINDIR}/aoquad-run)
  run("aoquad-run --help" ${program} --help)
  if(NOT out MATCHES "\nlibrary: ${prefix}/${LIBDIR}/libaoquad[^\n]*\n")
    message(FATAL_ERROR "aoquad-run --help does not name the installed library:\n${out}")
  endif()
  set(ENV{DAQMXSIM_TIME_SCALE} 0)
  run("aoquad-run testSignal" ${program} testSignal)
  if(NOT out MATCHES "resPlay:      0")
    message(FATAL_ERROR "the installed aoquad-run did not play:\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
check_installed(${prefix} install)
message(STATUS "consumers and aoquad-run of ${prefix} work")

if(NOT CPACK OR NOT DPKG_DEB)
  return()
endif()
run("cpack" ${CPACK} -G DEB -B ${WORK_DIR}/deb --config ${BUILD_DIR}/CPackConfig.cmake)
file(GLOB deb ${WORK_DIR}/deb/*.deb)
run("listing the package" ${DPKG_DEB} --contents ${deb})
set(listing "${out}")
foreach(file bin/aoquad-run include/aoquad.h include/aoquad_types.h ${LIBDIR}/libaoquad.so.1
             ${LIBDIR}/libdaqmxsim.so ${LIBDIR}/pkgconfig/aoquad.pc
             ${LIBDIR}/cmake/aoquad/aoquadConfig.cmake share/doc/aoquad/LICENSE)
  if(NOT listing MATCHES " \\./usr/${file}[ \n]")
    message(FATAL_ERROR "${deb} lacks /usr/${file}:\n${listing}")
  endif()
endforeach()
run("unpacking the package" ${DPKG_DEB} -x ${deb} ${WORK_DIR}/root)
check_installed(${WORK_DIR}/root/usr deb)
message(STATUS "${deb} holds the package, and its consumers work")
