# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread
# model, package g++-mingw-w64-x86-64-posix):
#   cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64.cmake -DSOLVER_BUILD_UI=OFF
# The programs are linked statically (the C++ run-time, libgcc and
# winpthreads included), so each is one .exe that needs no DLL beside it.
# Where wine is installed it runs the tests (ctest) on this machine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SOLVER_CROSS_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${SOLVER_CROSS_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SOLVER_CROSS_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SOLVER_CROSS_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SOLVER_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The test lists are read when ctest runs, not at build time, so a build
# on a machine without wine still succeeds.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
find_program(SOLVER_WINE NAMES wine wine64)
if(SOLVER_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${SOLVER_WINE})
endif()
