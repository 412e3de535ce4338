# The build's Octave package as a user installs it: `pkg install` into a
# scratch package folder of a home with nothing else installed, then, in a
# new Octave started elsewhere with nothing added to its path, `pkg load
# aoquad` makes the toolbox work: on the simulated chassis it plays and
# names the simulator installed with it; built for the real driver, on this
# machine without it, the open raises aoquad:DriverMissing and driverInfo
# says that the driver cannot be loaded.
#   cmake -DOCTAVE= -DPACKAGE= -DWORK_DIR= -DDRIVER=simulated|nidaqmx -P octave_package_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/script_helpers.cmake)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/home ${WORK_DIR}/elsewhere)
set(ENV{HOME} ${WORK_DIR}/home)
unset(ENV{LD_LIBRARY_PATH})
unset(ENV{OCTAVE_PATH})
set(ENV{DAQMXSIM_TIME_SCALE} 0)
set(octave ${OCTAVE} --no-gui --norc --no-history --quiet)
# Each step a script of its own: CMake lists cannot carry Octave's ";".
set(folders "pkg prefix ${WORK_DIR}/packages ${WORK_DIR}/packages-arch;\npkg local_list ${WORK_DIR}/octave_packages;\n")
file(WRITE ${WORK_DIR}/install.m "${folders}pkg install ${PACKAGE};\npkg list\n")
run("pkg install" ${CMAKE_COMMAND} -E chdir ${WORK_DIR}/elsewhere ${octave} ${WORK_DIR}/install.m)
expect("pkg list after the install, aoquad alone" "-\n +aoquad +\\|[^\n]*\n*$")

if(DRIVER STREQUAL "simulated")
  set(use "o = aoquad.Outputs();\no.play(zeros(100, 4), 1000);\ndisp(aoquad.driverInfo());\no.close();\n")
  set(said "file: ${WORK_DIR}/packages-arch/aoquad-[0-9.]+/[^/\n]+/libdaqmxsim\\.so\n[^\n]*\ndevice: cDAQ1 \\(cDAQ-9181, simulated\\)")
else()
  set(use "disp(aoquad.driverInfo());\ntry\n  aoquad.Outputs();\ncatch err\n  disp(err.identifier);\nend\n")
  set(said "driver: NI-DAQmx\nfile: libnidaqmx\\.so\\.1\nnot loaded: The driver library libnidaqmx\\.so\\.1 cannot be loaded[^\n]*\naoquad:DriverMissing\n")
endif()
file(WRITE ${WORK_DIR}/use.m "${folders}pkg load aoquad\n${use}")
run("the installed package" ${CMAKE_COMMAND} -E chdir ${WORK_DIR}/elsewhere ${octave} ${WORK_DIR}/use.m)
expect("the installed package" "${said}")
message(STATUS "${PACKAGE}: installed with pkg into a scratch folder, and pkg load aoquad works")
