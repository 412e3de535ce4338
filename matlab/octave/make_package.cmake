# Makes the Octave package of a build, `pkg install`'s tarball: the
# toolbox's classes (inst/), the gateway's source with the headers it
# includes and the build's library files (src/, whose Makefile builds the
# gateway at install and whose FILES list what goes with it into the
# package's architecture folder), DESCRIPTION, INDEX and COPYING.
#   cmake -DTOOLBOX= -DSTAGE= -DTARBALL= -DLICENSE= -DINDEX= -DDESCRIPTION= -DMAKEFILE=
#         "-DHEADERS=file;..." "-DLIBRARIES=file|name;..." -P make_package.cmake
set(root ${STAGE}/aoquad)
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${root}/inst ${root}/src/include)
file(COPY ${TOOLBOX}/+aoquad DESTINATION ${root}/inst)
configure_file(${TOOLBOX}/aoquad_mex.c ${root}/src/aoquad_mex.c COPYONLY)
file(COPY ${HEADERS} DESTINATION ${root}/src/include)
set(files "aoquad_mex.mex\n")
foreach(pair IN LISTS LIBRARIES)
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 file)
  list(GET pair 1 name)
  configure_file(${file} ${root}/src/${name} COPYONLY)
  string(APPEND files "${name}\n")
endforeach()
file(WRITE ${root}/src/FILES "${files}")
configure_file(${MAKEFILE} ${root}/src/Makefile COPYONLY)
configure_file(${DESCRIPTION} ${root}/DESCRIPTION COPYONLY)
configure_file(${INDEX} ${root}/INDEX COPYONLY)
configure_file(${LICENSE} ${root}/COPYING COPYONLY)
file(REMOVE ${TARBALL})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar czf ${TARBALL} aoquad
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the Octave package ${TARBALL} could not be made")
endif()
