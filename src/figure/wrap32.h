// 32-bit two's-complement wrap-around arithmetic, without undefined behaviour.
//
// Every integer step of the figure (coordinates, squares, sums, differences of the parameters)
// is taken modulo 2^32 and read as a signed 32-bit value; these helpers compute in 64 bits and
// wrap the result, so an overflow gives the wrapped value instead of undefined behaviour.
#ifndef GRATINGS_FIGURE_WRAP32_H_
#define GRATINGS_FIGURE_WRAP32_H_

#include <cstdint>

namespace gratings {

// v modulo 2^32, as a signed 32-bit value.
constexpr std::int32_t Wrap32(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}
constexpr std::int32_t WrapAdd(std::int32_t a, std::int32_t b) {
  return Wrap32(std::int64_t{a} + b);
}
constexpr std::int32_t WrapSub(std::int32_t a, std::int32_t b) {
  return Wrap32(std::int64_t{a} - b);
}
constexpr std::int32_t WrapMul(std::int32_t a, std::int32_t b) {
  return Wrap32(std::int64_t{a} * b);
}

}  // namespace gratings

#endif  // GRATINGS_FIGURE_WRAP32_H_
