# Cross build for riscv64 Linux, run under qemu-user:
#   cmake --preset riscv64  (CMakePresets.json: into build/riscv64, without the window)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(SOLVER_CROSS_TRIPLET riscv64-linux-gnu)
set(SOLVER_CROSS_DEBIAN_ARCH riscv64)
set(SOLVER_CROSS_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
