# Cross build for aarch64 Linux, run under qemu-user:
#   cmake --preset aarch64  (CMakePresets.json: into build/aarch64, without the window)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SOLVER_CROSS_TRIPLET aarch64-linux-gnu)
set(SOLVER_CROSS_DEBIAN_ARCH arm64)
set(SOLVER_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
