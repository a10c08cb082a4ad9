# 32-bit ARM Linux, soft-float ABI (scripts/cross-test.sh armel): Debian's arm-linux-gnueabi-g++;
# the programs run under qemu-user.
set(gratings_cross_triplet arm-linux-gnueabi)
set(gratings_cross_multiarch arm-linux-gnueabi)
set(gratings_cross_processor armv5tel)
set(gratings_cross_qemu qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
