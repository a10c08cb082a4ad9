# 64-bit little-endian POWER Linux (scripts/cross-test.sh ppc64el): Debian's
# powerpc64le-linux-gnu-g++; the programs run under qemu-user.
set(gratings_cross_triplet powerpc64le-linux-gnu)
set(gratings_cross_multiarch powerpc64le-linux-gnu)
set(gratings_cross_processor ppc64le)
set(gratings_cross_qemu qemu-ppc64le-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
