# 64-bit ARM Linux (scripts/cross-test.sh arm64): Debian's aarch64-linux-gnu-g++;
# the programs run under qemu-user.
set(gratings_cross_triplet aarch64-linux-gnu)
set(gratings_cross_multiarch aarch64-linux-gnu)
set(gratings_cross_processor aarch64)
set(gratings_cross_qemu qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
