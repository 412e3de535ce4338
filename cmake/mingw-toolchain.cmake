# Shared part of the MinGW-w64 cross toolchains; the including file sets
# AOQUAD_MINGW_TRIPLET and CMAKE_SYSTEM_PROCESSOR.
set(CMAKE_SYSTEM_NAME Windows)

# The -posix variants: std::thread (the simulated chassis's generation
# thread) needs the winpthread threading model.
set(CMAKE_C_COMPILER ${AOQUAD_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${AOQUAD_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${AOQUAD_MINGW_TRIPLET}-windres)
set(CMAKE_OBJDUMP ${AOQUAD_MINGW_TRIPLET}-objdump CACHE FILEPATH "objdump for the target")
set(CMAKE_DLLTOOL ${AOQUAD_MINGW_TRIPLET}-dlltool)

set(CMAKE_FIND_ROOT_PATH /usr/${AOQUAD_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs every test program under wine, in a prefix of the build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)

# Google Benchmark is not cross-built.
set(AOQUAD_BUILD_BENCH OFF CACHE BOOL "Build the benchmarks (needs Google Benchmark)")
