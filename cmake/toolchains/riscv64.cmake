# Cross build for riscv64 Linux, run under qemu-user:
#   cmake -S . -B build-riscv64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/riscv64.cmake -DSOLVER_BUILD_UI=OFF
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(SOLVER_CROSS_TRIPLET riscv64-linux-gnu)
set(SOLVER_CROSS_QEMU qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
