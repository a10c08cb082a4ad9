# 32-bit ARM Linux, hard-float ABI (scripts/cross-test.sh armhf): Debian's arm-linux-gnueabihf-g++;
# the programs run under qemu-user.
set(gratings_cross_triplet arm-linux-gnueabihf)
set(gratings_cross_multiarch arm-linux-gnueabihf)
set(gratings_cross_processor armv7l)
set(gratings_cross_qemu qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
