# Cross build for s390x Linux, run under qemu-user:
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/s390x.cmake -DSOLVER_BUILD_UI=OFF
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(SOLVER_CROSS_TRIPLET s390x-linux-gnu)
set(SOLVER_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
