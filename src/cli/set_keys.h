// The nine parameter keys of a stimulus set: "pattern", then the eight number options in the
// order the window reads its fields. This order is the order of the combinations (pattern
// outermost, background fastest), of the manifest's columns and of a figure's texts.
#ifndef GRATINGS_CLI_SET_KEYS_H_
#define GRATINGS_CLI_SET_KEYS_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "figure/figure_params.h"
#include "figure/parameter_table.h"

namespace gratings {

inline constexpr std::size_t kSetKeyCount = 9;
inline constexpr std::size_t kPatternKey = 0;

struct SetKey {
  std::string_view key;
  std::string_view default_text;
  std::int32_t TFigureParams::*member;
};

inline constexpr std::array<SetKey, kSetKeyCount> kSetKeys = [] {
  std::array<SetKey, kSetKeyCount> keys{};
  keys[kPatternKey] = {"pattern", kPatternNames[kPatternVertical], &TFigureParams::Pattern};
  std::size_t n = 1;
  for (const FieldRow& row : kFieldTable) {
    if (!row.key.empty()) keys[n++] = {row.key, row.default_text, row.feeds};
  }
  return keys;
}();

// The position of `key` in kSetKeys.
constexpr std::optional<std::size_t> SetKeyIndex(std::string_view key) {
  for (std::size_t i = 0; i < kSetKeyCount; ++i) {
    if (kSetKeys[i].key == key) return i;
  }
  return std::nullopt;
}

}  // namespace gratings

#endif  // GRATINGS_CLI_SET_KEYS_H_
