#include "cli/name_template.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace gratings {

int IndexWidth(std::uint64_t count) {
  int width = 1;
  while (count >= 10) {
    count /= 10;
    ++width;
  }
  return width;
}

NameTemplate NameTemplate::Parse(std::string_view text) {
  NameTemplate result;
  std::string literal;
  auto flush = [&] {
    if (!literal.empty()) result.parts_.push_back({std::move(literal), std::nullopt});
    literal.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if ((c == '{' || c == '}') && i + 1 < text.size() && text[i + 1] == c) {
      literal += c;
      ++i;
    } else if (c == '{') {
      const auto close = text.find('}', i);
      if (close == std::string_view::npos) {
        throw UsageError("the output name has a '{' without its '}' (write {{ for a brace)");
      }
      const std::string_view name = text.substr(i + 1, close - i - 1);
      std::optional<std::size_t> field = SetKeyIndex(name);
      if (name == "index") field = kIndexField;
      if (!field) {
        throw UsageError("the output name has an unknown field {" + std::string(name) +
                         "} (index or a key such as radius)");
      }
      flush();
      result.parts_.push_back({"", field});
      i = close;
    } else if (c == '}') {
      throw UsageError("the output name has a '}' without its '{' (write }} for a brace)");
    } else {
      literal += c;
    }
  }
  flush();
  return result;
}

std::string NameTemplate::Expand(const SetFigure& figure, std::uint64_t count) const {
  std::string name;
  for (const Part& part : parts_) {
    if (!part.field) {
      name += part.literal;
    } else if (*part.field == kIndexField) {
      const std::string digits = std::to_string(figure.index);
      name.append(static_cast<std::size_t>(IndexWidth(count)) - std::min<std::size_t>(
                      digits.size(), static_cast<std::size_t>(IndexWidth(count))),
                  '0');
      name += digits;
    } else {
      name += figure.values[*part.field].text;
    }
  }
  return name;
}

bool NameTemplate::IndexSeparatesNames() const {
  auto is_index = [](const Part& p) { return p.field == kIndexField; };
  auto is_other_field = [](const Part& p) { return p.field && *p.field != kIndexField; };
  const auto first = std::find_if(parts_.begin(), parts_.end(), is_index);
  if (first == parts_.end()) return false;
  if (std::none_of(parts_.begin(), first, is_other_field)) return true;
  const auto last = std::find_if(parts_.rbegin(), parts_.rend(), is_index);
  return std::none_of(parts_.rbegin(), last, is_other_field);
}

std::optional<NameTemplate::Collision> NameTemplate::FindCollision(const FigureSet& set) const {
  if (set.Count() < 2 || IndexSeparatesNames()) return std::nullopt;
  const std::hash<std::string> hash;
  std::vector<std::uint64_t> hashes;
  hashes.reserve(static_cast<std::size_t>(set.Count()));
  SetFigure figure;
  for (FigureSet::Cursor cursor = set.Walk(); cursor.Next(figure);) {
    hashes.push_back(hash(Expand(figure, set.Count())));
  }
  std::sort(hashes.begin(), hashes.end());
  std::vector<std::uint64_t> shared;
  for (std::size_t i = 1; i < hashes.size(); ++i) {
    if (hashes[i] == hashes[i - 1] && (shared.empty() || shared.back() != hashes[i])) {
      shared.push_back(hashes[i]);
    }
  }
  if (shared.empty()) return std::nullopt;
  hashes = {};
  // Only names whose hash is shared are kept, with the first figure that had each.
  std::unordered_map<std::string, std::uint64_t> seen;
  for (FigureSet::Cursor cursor = set.Walk(); cursor.Next(figure);) {
    std::string name = Expand(figure, set.Count());
    if (!std::binary_search(shared.begin(), shared.end(), hash(name))) continue;
    const auto [at, inserted] = seen.emplace(name, figure.index);
    if (!inserted) return Collision{at->second, figure.index, std::move(name)};
  }
  return std::nullopt;
}

}  // namespace gratings
