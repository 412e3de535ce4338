# Runs one console routine through aoquad-run, with scripted standard input,
# on the simulated chassis at time scale 0, and compares its standard output
# (and, when given, the driver trace) with the expected texts byte for byte.
#
#   cmake -DPROGRAM=<aoquad-run> [-DEMULATOR=<runner>] -DROUTINE=<name>
#         -DINPUT=<text file or empty> -DEXPECTED=<file> [-DEXPECTED_TRACE=<file>]
#         [-DTRACE_LINES=<prefix>=<count>] [-DEXPECTED_EXIT=<code>]
#         [-DERROR_MATCH=<regex on stderr>] [-DPOINTER_BITS=<32 or 64>] -DWORK=<folder>
#         -P run_transcript.cmake
# ROUTINE may be a list: the routine and its arguments.
#
# A task handle that the output shows stands as @HANDLE@ in the expected
# text: its value is the driver's to choose. The program's folder, which
# the text of a missing driver names, stands as @FOLDER@.
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(trace "${WORK}/trace.txt")
set(ENV{DAQMXSIM_TIME_SCALE} 0)
set(ENV{DAQMXSIM_TRACE} "${trace}")
unset(ENV{DAQMXSIM_FAIL})
unset(ENV{DAQMXSIM_CAPTURE})
if(INPUT)
  set(input_file "${INPUT}")
else()
  set(input_file "${WORK}/empty-input.txt")
  file(WRITE "${input_file}" "")
endif()
set(command ${PROGRAM} ${ROUTINE})
if(EMULATOR)
  set(command ${EMULATOR} ${command})
endif()
execute_process(COMMAND ${command}
  INPUT_FILE "${input_file}"
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE exit_code)
if(NOT DEFINED EXPECTED_EXIT)
  set(EXPECTED_EXIT 0)
endif()
if(NOT "${exit_code}" STREQUAL "${EXPECTED_EXIT}")
  message(FATAL_ERROR "${ROUTINE} exited with ${exit_code}, expected ${EXPECTED_EXIT}\n${err}")
endif()

if(DEFINED ERROR_MATCH AND NOT err MATCHES "${ERROR_MATCH}")
  message(FATAL_ERROR "standard error does not match '${ERROR_MATCH}':\n${err}")
endif()

# Windows' text mode writes "\r\n"; the text itself must match.
string(REPLACE "\r\n" "\n" out "${out}")
# The single-point open prints its handle: every such line shows the same
# value, which on 64-bit builds needs more than 32 bits.
string(REGEX MATCH "checking >>> +([0-9]+)\n" handle_line "${out}")
if(handle_line)
  set(handle "${CMAKE_MATCH_1}")
  if(POINTER_BITS EQUAL 64 AND NOT handle GREATER 4294967296)
    message(FATAL_ERROR "the handle ${handle} fits in 32 bits")
  endif()
  string(REGEX REPLACE "checking >>> +${handle}\n" "checking >>> @HANDLE@\n" out "${out}")
endif()
get_filename_component(folder "${PROGRAM}" DIRECTORY)
string(REPLACE "${folder}/" "@FOLDER@/" out "${out}")
file(READ "${EXPECTED}" expected)
if(NOT out STREQUAL expected)
  file(WRITE "${WORK}/actual.txt" "${out}")
  message(FATAL_ERROR "standard output differs from ${EXPECTED}:\n--- got (also in ${WORK}/actual.txt)\n${out}\n--- expected\n${expected}")
endif()
if(EXPECTED_TRACE)
  file(READ "${trace}" got_trace)
  string(REPLACE "\r\n" "\n" got_trace "${got_trace}")
  file(READ "${EXPECTED_TRACE}" expected_trace)
  if(NOT got_trace STREQUAL expected_trace)
    message(FATAL_ERROR "driver trace differs from ${EXPECTED_TRACE}:\n--- got\n${got_trace}\n--- expected\n${expected_trace}")
  endif()
endif()
if(TRACE_LINES)
  # Only how many trace lines start with a prefix: for signals whose values
  # depend on the platform's last bit of sin().
  string(REGEX MATCH "^(.*)=([0-9]+)$" _ "${TRACE_LINES}")
  set(prefix "${CMAKE_MATCH_1}")
  set(count "${CMAKE_MATCH_2}")
  file(STRINGS "${trace}" lines)
  set(found 0)
  foreach(line IN LISTS lines)
    string(FIND "${line}" "${prefix}" at)
    if(at EQUAL 0)
      math(EXPR found "${found} + 1")
    endif()
  endforeach()
  if(NOT found EQUAL count)
    message(FATAL_ERROR "${found} trace lines start with '${prefix}', expected ${count}")
  endif()
endif()
