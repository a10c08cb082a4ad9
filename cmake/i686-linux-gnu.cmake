# 32-bit x86 Linux (scripts/cross-test.sh i386): Debian's i686-linux-gnu-g++. The programs run
# on the x86-64 build machine itself, whose kernel runs 32-bit programs. The processor has the
# x87 unit, so the figure's arithmetic is x87 by default, as on x86-64.
set(gratings_cross_triplet i686-linux-gnu)
set(gratings_cross_multiarch i386-linux-gnu)
set(gratings_cross_processor i686)
set(gratings_cross_qemu "")
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
