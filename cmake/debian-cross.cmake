# The part every cross-build toolchain file shares (cmake/<triplet>.cmake sets the four names
# below, then includes this): Debian's cross compiler <triplet>-g++, the target's libraries, and
# the emulator the build's test programs run under (scripts/cross-test.sh).
#
#   gratings_cross_triplet    the compiler's prefix, e.g. s390x-linux-gnu
#   gratings_cross_multiarch  the libraries' folder under /usr/lib, e.g. s390x-linux-gnu
#   gratings_cross_processor  CMAKE_SYSTEM_PROCESSOR (which decides the default arithmetic)
#   gratings_cross_qemu       the qemu-user program, empty where the build machine runs the
#                             programs itself (i386 on x86-64)
#
# The libraries (gtest, spng, zlib, nettle) are the :ARCH multiarch packages under /usr, or,
# with -DGRATINGS_CROSS_LIBRARIES=DIR, the same packages unpacked under DIR (DIR/usr/include,
# DIR/usr/lib/<multiarch>): dpkg installs a foreign architecture's library only at the version
# of the build machine's own, which Debian's archive does not always have for every
# architecture. Programs linked with such a folder find its libraries there when they run.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${gratings_cross_processor})
set(CMAKE_CXX_COMPILER ${gratings_cross_triplet}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${gratings_cross_multiarch})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# Compiler checks build small projects with this file again: they need the folder too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GRATINGS_CROSS_LIBRARIES)

if(GRATINGS_CROSS_LIBRARIES)
  set(gratings_cross_libdir ${GRATINGS_CROSS_LIBRARIES}/usr/lib/${gratings_cross_multiarch})
  # Debian 12 still puts a few libraries (zlib's) under /lib.
  set(gratings_cross_rootlibdir ${GRATINGS_CROSS_LIBRARIES}/lib/${gratings_cross_multiarch})
  list(APPEND CMAKE_FIND_ROOT_PATH ${GRATINGS_CROSS_LIBRARIES})
  set(CMAKE_CXX_FLAGS_INIT "-isystem ${GRATINGS_CROSS_LIBRARIES}/usr/include/${gratings_cross_multiarch}")
  string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${GRATINGS_CROSS_LIBRARIES}/usr/include")
  # RPATH rather than RUNPATH, so that a library's own needs (libspng's zlib) are found there too.
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--disable-new-dtags")
  foreach(dir ${gratings_cross_libdir} ${gratings_cross_rootlibdir})
    string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -Wl,-rpath,${dir} -Wl,-rpath-link,${dir}")
  endforeach()
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${GRATINGS_CROSS_LIBRARIES})
  set(ENV{PKG_CONFIG_LIBDIR}
      ${gratings_cross_libdir}/pkgconfig:${GRATINGS_CROSS_LIBRARIES}/usr/share/pkgconfig)
else()
  # The target's pkg-config files, not the build machine's.
  set(ENV{PKG_CONFIG_LIBDIR}
      /usr/lib/${gratings_cross_multiarch}/pkgconfig:/usr/share/pkgconfig)
endif()

# Test discovery and ctest run the test programs through the emulator, which finds the
# target's C and C++ libraries under /usr/<triplet>. -DGRATINGS_CROSS_EMULATOR=PROGRAM names
# another (an i386 build on a kernel that does not run 32-bit programs: qemu-i386-static).
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GRATINGS_CROSS_EMULATOR)
if(GRATINGS_CROSS_EMULATOR)
  set(gratings_cross_qemu ${GRATINGS_CROSS_EMULATOR})
endif()
if(gratings_cross_qemu)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${gratings_cross_qemu} -L /usr/${gratings_cross_triplet})
endif()
