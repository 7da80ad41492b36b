# Cross build for aarch64 Linux, run under qemu-user:
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64.cmake -DSOLVER_BUILD_UI=OFF
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SOLVER_CROSS_TRIPLET aarch64-linux-gnu)
set(SOLVER_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
