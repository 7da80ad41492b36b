# Windows x86-64 with Debian's MinGW-w64 (the POSIX-threads flavour, which
# std::thread and std::mutex need), everything linked statically so that
# the programs depend on no DLL beyond the system's own. What the build
# produces runs here under Wine, which CTest uses as the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(SOLVER_MINGW_TRIPLET x86_64-w64-mingw32)
find_program(SOLVER_MINGW_CXX ${SOLVER_MINGW_TRIPLET}-g++-posix)
if(NOT SOLVER_MINGW_CXX)
  message(FATAL_ERROR " ${SOLVER_MINGW_TRIPLET}-g++-posix is missing: install the Debian package g++-mingw-w64-x86-64-posix")
endif()
set(CMAKE_C_COMPILER ${SOLVER_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${SOLVER_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${SOLVER_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${SOLVER_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# wine (Debian's wrapper) picks wine64 for a 64-bit program.
find_program(SOLVER_WINE NAMES wine wine64)
if(NOT SOLVER_WINE)
  message(FATAL_ERROR " wine is missing: install the Debian packages wine and wine64")
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${SOLVER_WINE})
# Test lists are taken when the tests run, inside the Wine prefix the test
# step prepared, not by starting Wine during the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
