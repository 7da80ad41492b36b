# Cross build for s390x Linux, run under qemu-user:
#   cmake --preset s390x  (CMakePresets.json: into build/s390x, without the window)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(SOLVER_CROSS_TRIPLET s390x-linux-gnu)
set(SOLVER_CROSS_DEBIAN_ARCH s390x)
set(SOLVER_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
