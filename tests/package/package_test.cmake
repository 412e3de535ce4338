# Installs the build into a fresh prefix and builds a small C consumer
# against it twice: with find_package(aoquad) and with pkg-config. Both
# consumers run and must list the copied samples. The installed aoquad-run
# finds the installed library and plays on the simulated chassis.
#   cmake -DBUILD_DIR= -DWORK_DIR= -DCONSUMER_DIR= -DLIBDIR= -DBINDIR= -DGENERATOR=
#         -DC_COMPILER= -DC_FLAGS= -DPKG_CONFIG= -P package_test.cmake
set(prefix ${WORK_DIR}/prefix)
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

file(REMOVE_RECURSE ${WORK_DIR})
run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

run("configuring the CMake consumer" ${CMAKE_COMMAND} -S ${CONSUMER_DIR} -B ${WORK_DIR}/cmake
  -G ${GENERATOR} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_C_COMPILER=${C_COMPILER}
  "-DCMAKE_C_FLAGS=${C_FLAGS}")
run("building the CMake consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/cmake)
run("the CMake consumer" ${WORK_DIR}/cmake/consumer)
expect_listing("the CMake consumer")

# The prefix is not the configured one: the .pc file finds it by itself.
set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
run("pkg-config" ${PKG_CONFIG} --cflags --libs aoquad)
separate_arguments(pc_flags UNIX_COMMAND "${out}")
separate_arguments(extra_flags UNIX_COMMAND "${C_FLAGS}")
run("building the pkg-config consumer" ${C_COMPILER} ${extra_flags}
  ${CONSUMER_DIR}/consumer.c -o ${WORK_DIR}/consumer-pc ${pc_flags})
set(ENV{LD_LIBRARY_PATH} ${prefix}/${LIBDIR})
run("the pkg-config consumer" ${WORK_DIR}/consumer-pc)
expect_listing("the pkg-config consumer")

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
message(STATUS "find_package and pkg-config consumers of ${prefix} and aoquad-run work")
