// The x87 unit's own results for the operations of figure/software_extended.h, for the tests
// that compare the two. Each function runs one instruction on operands loaded from their ten
// bytes, under control word 0x037F with the exception flags cleared first, and returns the
// stored result and the invalid (0x01) and division-by-zero (0x04) bits of the status word.
// x86 only: the including file checks GRATINGS_X87.
#ifndef GRATINGS_TESTS_FIGURE_X87_REFERENCE_H_
#define GRATINGS_TESTS_FIGURE_X87_REFERENCE_H_

#include <array>
#include <cstdint>
#include <cstring>

namespace gratings::x87 {

using Bytes = std::array<std::uint8_t, 10>;

struct Value {
  Bytes bytes;
  std::uint8_t flags;
};
struct Integer {
  std::int64_t value;
  std::uint8_t flags;
};
struct Double {
  std::uint64_t bits;
  std::uint8_t flags;
};
// A comparison's outcome as fcomi/fucomi report it in ZF, PF, CF.
enum class Order { kLess, kEqual, kGreater, kUnordered };
struct Comparison {
  Order order;
  std::uint8_t flags;
};

inline constexpr std::uint16_t kControlWord = 0x037F;
inline constexpr std::uint8_t kReportedFlags = 0x05;

enum class Binary { kAdd, kSub, kMul, kDiv };

// a op b, with a in st(0) and b in st(1): the result is st(0) op st(1).
inline Value Apply(Binary op, const Bytes& a, const Bytes& b) {
  Value out{};
  std::uint16_t status = 0;
  const std::uint16_t cw = kControlWord;
#define GRATINGS_X87_BINARY(insn)                                             \
  asm volatile(                                                               \
      "fnclex\n\tfldcw %[cw]\n\tfldt %[b]\n\tfldt %[a]\n\t" insn              \
      "\n\tfstpt %[r]\n\tfstp %%st(0)\n\tfnstsw %[sw]"                        \
      : [r] "=m"(out.bytes), [sw] "=am"(status)                               \
      : [a] "m"(a), [b] "m"(b), [cw] "m"(cw)                                  \
      : "memory", "st", "st(1)")
  switch (op) {
    // AT&T operand order: "fsub %st(1), %st" is st(0) = st(0) - st(1).
    case Binary::kAdd: GRATINGS_X87_BINARY("fadd %%st(1), %%st"); break;
    case Binary::kSub: GRATINGS_X87_BINARY("fsub %%st(1), %%st"); break;
    case Binary::kMul: GRATINGS_X87_BINARY("fmul %%st(1), %%st"); break;
    case Binary::kDiv: GRATINGS_X87_BINARY("fdiv %%st(1), %%st"); break;
  }
#undef GRATINGS_X87_BINARY
  out.flags = static_cast<std::uint8_t>(status & kReportedFlags);
  return out;
}

enum class Unary { kSqrt, kNeg, kAbs, kSin };

inline Value Apply(Unary op, const Bytes& a) {
  Value out{};
  std::uint16_t status = 0;
  const std::uint16_t cw = kControlWord;
#define GRATINGS_X87_UNARY(insn)                                              \
  asm volatile("fnclex\n\tfldcw %[cw]\n\tfldt %[a]\n\t" insn                  \
               "\n\tfstpt %[r]\n\tfnstsw %[sw]"                               \
               : [r] "=m"(out.bytes), [sw] "=am"(status)                      \
               : [a] "m"(a), [cw] "m"(cw)                                     \
               : "memory", "st")
  switch (op) {
    case Unary::kSqrt: GRATINGS_X87_UNARY("fsqrt"); break;
    case Unary::kNeg: GRATINGS_X87_UNARY("fchs"); break;
    case Unary::kAbs: GRATINGS_X87_UNARY("fabs"); break;
    case Unary::kSin: GRATINGS_X87_UNARY("fsin"); break;
  }
#undef GRATINGS_X87_UNARY
  out.flags = static_cast<std::uint8_t>(status & kReportedFlags);
  return out;
}

// fistp (round to nearest even under the control word) or fisttp (toward zero).
inline Integer ToInt64(const Bytes& a, bool truncate) {
  Integer out{};
  std::uint16_t status = 0;
  const std::uint16_t cw = kControlWord;
  if (truncate) {
    asm volatile("fnclex\n\tfldcw %[cw]\n\tfldt %[a]\n\tfisttpll %[r]\n\tfnstsw %[sw]"
                 : [r] "=m"(out.value), [sw] "=am"(status)
                 : [a] "m"(a), [cw] "m"(cw)
                 : "memory", "st");
  } else {
    asm volatile("fnclex\n\tfldcw %[cw]\n\tfldt %[a]\n\tfistpll %[r]\n\tfnstsw %[sw]"
                 : [r] "=m"(out.value), [sw] "=am"(status)
                 : [a] "m"(a), [cw] "m"(cw)
                 : "memory", "st");
  }
  out.flags = static_cast<std::uint8_t>(status & kReportedFlags);
  return out;
}

inline Value FromInt32(std::int32_t v) {
  Value out{};
  asm volatile("fildl %[v]\n\tfstpt %[r]" : [r] "=m"(out.bytes) : [v] "m"(v) : "memory", "st");
  return out;
}

inline Value FromInt64(std::int64_t v) {
  Value out{};
  asm volatile("fildll %[v]\n\tfstpt %[r]" : [r] "=m"(out.bytes) : [v] "m"(v) : "memory", "st");
  return out;
}

inline Value FromDouble(std::uint64_t bits) {
  Value out{};
  std::uint16_t status = 0;
  const std::uint16_t cw = kControlWord;
  asm volatile("fnclex\n\tfldcw %[cw]\n\tfldl %[v]\n\tfstpt %[r]\n\tfnstsw %[sw]"
               : [r] "=m"(out.bytes), [sw] "=am"(status)
               : [v] "m"(bits), [cw] "m"(cw)
               : "memory", "st");
  out.flags = static_cast<std::uint8_t>(status & kReportedFlags);
  return out;
}

inline Double ToDouble(const Bytes& a) {
  Double out{};
  std::uint16_t status = 0;
  const std::uint16_t cw = kControlWord;
  asm volatile("fnclex\n\tfldcw %[cw]\n\tfldt %[a]\n\tfstpl %[r]\n\tfnstsw %[sw]"
               : [r] "=m"(out.bits), [sw] "=am"(status)
               : [a] "m"(a), [cw] "m"(cw)
               : "memory", "st");
  out.flags = static_cast<std::uint8_t>(status & kReportedFlags);
  return out;
}

// fcomi (ordered) or fucomi (quiet) of a in st(0) with b in st(1).
inline Comparison Compare(const Bytes& a, const Bytes& b, bool quiet) {
  std::uint16_t status = 0;
  std::uint8_t zf = 0, pf = 0, cf = 0;
  const std::uint16_t cw = kControlWord;
  if (quiet) {
    asm volatile(
        "fnclex\n\tfldcw %[cw]\n\tfldt %[b]\n\tfldt %[a]\n\tfucomip %%st(1), %%st\n\t"
        "setz %[zf]\n\tsetp %[pf]\n\tsetc %[cf]\n\tfstp %%st(0)\n\tfnstsw %[sw]"
        : [zf] "=qm"(zf), [pf] "=qm"(pf), [cf] "=qm"(cf), [sw] "=am"(status)
        : [a] "m"(a), [b] "m"(b), [cw] "m"(cw)
        : "memory", "cc", "st", "st(1)");
  } else {
    asm volatile(
        "fnclex\n\tfldcw %[cw]\n\tfldt %[b]\n\tfldt %[a]\n\tfcomip %%st(1), %%st\n\t"
        "setz %[zf]\n\tsetp %[pf]\n\tsetc %[cf]\n\tfstp %%st(0)\n\tfnstsw %[sw]"
        : [zf] "=qm"(zf), [pf] "=qm"(pf), [cf] "=qm"(cf), [sw] "=am"(status)
        : [a] "m"(a), [b] "m"(b), [cw] "m"(cw)
        : "memory", "cc", "st", "st(1)");
  }
  Comparison out{};
  out.flags = static_cast<std::uint8_t>(status & kReportedFlags);
  if (pf) {
    out.order = Order::kUnordered;
  } else if (zf) {
    out.order = Order::kEqual;
  } else {
    out.order = cf ? Order::kLess : Order::kGreater;
  }
  return out;
}

}  // namespace gratings::x87

#endif  // GRATINGS_TESTS_FIGURE_X87_REFERENCE_H_
