# Shared part of the cross toolchains: Debian's cross compiler for
# ${SOLVER_CROSS_TRIPLET}, its sysroot, and qemu-user to run what it builds
# (tests, the companion) on this machine. Included by the per-machine files.
set(CMAKE_SYSTEM_NAME Linux)
find_program(SOLVER_CROSS_CXX ${SOLVER_CROSS_TRIPLET}-g++)
if(NOT SOLVER_CROSS_CXX)
  message(FATAL_ERROR " ${SOLVER_CROSS_TRIPLET}-g++ is missing: install the Debian package g++-${SOLVER_CROSS_TRIPLET}")
endif()
set(CMAKE_C_COMPILER ${SOLVER_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SOLVER_CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${SOLVER_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${SOLVER_CROSS_QEMU} -L /usr/${SOLVER_CROSS_TRIPLET})
