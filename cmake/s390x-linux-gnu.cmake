# 64-bit IBM Z Linux, big-endian (scripts/cross-test.sh s390x): Debian's s390x-linux-gnu-g++;
# the programs run under qemu-user.
set(gratings_cross_triplet s390x-linux-gnu)
set(gratings_cross_multiarch s390x-linux-gnu)
set(gratings_cross_processor s390x)
set(gratings_cross_qemu qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
