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

# The cross compiler's own sysroot, and Debian's multiarch folders
# (/usr/lib/${SOLVER_CROSS_TRIPLET}), where libraries installed for the
# target (qt6-base-dev:arm64 and the like) are.
set(CMAKE_FIND_ROOT_PATH /usr/${SOLVER_CROSS_TRIPLET} /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR ${SOLVER_CROSS_QEMU} -L /usr/${SOLVER_CROSS_TRIPLET})

# Libraries found through pkg-config (GLib, for the window) for the target.
if(NOT DEFINED ENV{PKG_CONFIG_LIBDIR})
  set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${SOLVER_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
endif()
# Qt for the target runs its code generators (moc) from the build machine's Qt.
set(QT_HOST_PATH /usr CACHE PATH "The build machine's Qt")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake CACHE PATH "The build machine's Qt's CMake files")
