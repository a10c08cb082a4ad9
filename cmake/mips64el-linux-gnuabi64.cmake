# 64-bit little-endian MIPS Linux (scripts/cross-test.sh mips64el): Debian's
# mips64el-linux-gnuabi64-g++; the programs run under qemu-user.
set(gratings_cross_triplet mips64el-linux-gnuabi64)
set(gratings_cross_multiarch mips64el-linux-gnuabi64)
set(gratings_cross_processor mips64)
set(gratings_cross_qemu qemu-mips64el-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
