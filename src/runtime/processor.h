// What the processor and the compiler offer the program, each tested once here and named, so
// that code and tests ask by name:
//   GRATINGS_X87             the x87 unit with its extended format and sine (x86, 32 or 64 bit)
//   GRATINGS_X86_INTRINSICS  x86 with GCC-style target attributes and <immintrin.h>: code for
//                            SSSE3, AVX2 or AVX-512 is compiled in and chosen when the program
//                            runs (__builtin_cpu_supports)
//   GRATINGS_TARGET_CLONES   GCC's target_clones on x86-64 (clang's differs)
#ifndef GRATINGS_RUNTIME_PROCESSOR_H_
#define GRATINGS_RUNTIME_PROCESSOR_H_

#if defined(__x86_64__) || defined(__i386__)
#define GRATINGS_X87 1
#if defined(__GNUC__)
#define GRATINGS_X86_INTRINSICS 1
#endif
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define GRATINGS_TARGET_CLONES 1
#endif

#endif  // GRATINGS_RUNTIME_PROCESSOR_H_
