#include "cli/name_template.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gratings {

namespace {

// The first two positions whose texts are equal (in the order the second one is reached), with
// that text, among those `walk` gives: walk(visit) calls visit(position, text) for each, in
// order, until visit gives false, and is called at most twice; text_at(position) gives one
// text again.
//
// The first walk keeps a 32-bit hash of each text (4 bytes a text, the whole of what grows
// with the count). Only texts whose 32-bit hash another text shares can repeat; by chance
// that is a few thousand of millions of texts. The second walk keeps, for those alone, the
// full 64-bit hash and the position (not the text, which may be thousands of bytes long), and
// compares a text byte for byte, through text_at, with the earlier ones of its 64-bit hash,
// so the answer is exact.
struct Repeat {
  std::uint64_t first = 0, second = 0;
  std::string text;
};
template <typename Walk, typename TextAt>
std::optional<Repeat> FirstRepeat(std::uint64_t count, const Walk& walk, const TextAt& text_at) {
  const std::hash<std::string> hash;
  auto short_hash = [](std::uint64_t h) { return static_cast<std::uint32_t>(h ^ (h >> 32)); };
  std::vector<std::uint32_t> hashes;
  hashes.reserve(static_cast<std::size_t>(count));
  walk([&](std::uint64_t, const std::string& text) {
    hashes.push_back(short_hash(hash(text)));
    return true;
  });
  std::sort(hashes.begin(), hashes.end());
  std::vector<std::uint32_t> shared;
  for (std::size_t i = 1; i < hashes.size(); ++i) {
    if (hashes[i] == hashes[i - 1] && (shared.empty() || shared.back() != hashes[i])) {
      shared.push_back(hashes[i]);
    }
  }
  hashes = {};
  if (shared.empty()) return std::nullopt;
  std::optional<Repeat> repeat;
  std::unordered_multimap<std::uint64_t, std::uint64_t> seen;  // full hash -> position
  walk([&](std::uint64_t position, const std::string& text) {
    const std::uint64_t full = hash(text);
    if (!std::binary_search(shared.begin(), shared.end(), short_hash(full))) return true;
    for (auto [at, end] = seen.equal_range(full); at != end; ++at) {
      if (text_at(at->second) == text) {
        repeat = Repeat{at->second, position, text};
        return false;
      }
    }
    seen.emplace(full, position);
    return true;
  });
  return repeat;
}

}  // namespace

void CheckNameLength(std::string_view name, std::string_view what) {
  const std::string limits = "; a path may be at most " + std::to_string(kPathLimit) +
                             " bytes long, with at most " + std::to_string(kNamePartLimit) +
                             " bytes between two slashes";
  if (name.size() > kPathLimit) {
    throw UsageError(std::string(what) + " is " + std::to_string(name.size()) + " bytes long" +
                     limits);
  }
  std::size_t longest = 0;
  for (std::size_t start = 0; start <= name.size();) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    longest = std::max(longest, slash - start);
    start = slash + 1;
  }
  if (longest > kNamePartLimit) {
    throw UsageError(std::string(what) + " has " + std::to_string(longest) +
                     " bytes between two slashes" + limits);
  }
}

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
      std::optional<std::size_t> field = ParameterIndex(name);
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
  // Every field gives at least one byte (no value's text is empty, and an index has a digit).
  std::string shortest;
  for (const Part& part : result.parts_) shortest += part.field ? "0" : part.literal;
  CheckNameLength(shortest, "the shortest name the -o name gives");
  return result;
}

void NameTemplate::CheckNameLengths(const FigureSet& set) const {
  // What a name's length is made of, for the whole name and for each part between slashes:
  // literal bytes, and how many times each field (kIndexField too) appears there.
  struct Span {
    std::size_t limit;
    std::uint64_t literal = 0;
    std::array<std::uint64_t, kParameterCount + 1> fields{};
  };
  std::vector<Span> spans = {Span{kPathLimit}, Span{kNamePartLimit}};
  for (const Part& part : parts_) {
    if (part.field) {
      ++spans.front().fields[*part.field];
      ++spans.back().fields[*part.field];
      continue;
    }
    spans.front().literal += part.literal.size();
    for (const char c : part.literal) {
      if (c == '/') {
        spans.push_back(Span{kNamePartLimit});
      } else {
        ++spans.back().literal;
      }
    }
  }
  // Keys along axes vary independently, so the longest name takes each one's longest text;
  // the index has one width. Only the row of a parameter file is left to choose.
  std::array<std::uint64_t, kParameterCount> positions{};
  std::array<std::uint64_t, kParameterCount + 1> longest{};
  for (std::size_t key = 0; key < kParameterCount; ++key) {
    if (!set.FromAxis(key)) continue;
    positions[key] = set.Axis(key).LongestAt();
    longest[key] = set.Axis(key).At(positions[key]).text.size();
  }
  longest[kIndexField] = static_cast<std::uint64_t>(IndexWidth(set.Count()));
  const ParameterFile* file = set.File();
  auto row_part = [&](const Span& span, auto&& cell_size) {
    std::uint64_t size = 0;
    for (std::size_t c = 0; file != nullptr && c < file->columns.size(); ++c) {
      size += span.fields[file->columns[c]] * cell_size(c);
    }
    return size;
  };
  auto too_long_in_row = [&](std::size_t row) {
    const std::uint64_t index = set.IndexOf(row, positions);
    const std::string name = Expand(set.At(index), set.Count());
    CheckNameLength(name, "the name of figure " + std::to_string(index) + " (" + name + ")");
  };
  std::vector<std::pair<const Span*, std::uint64_t>> doubtful;  // a span, its size but the row's
  for (const Span& span : spans) {
    std::uint64_t size = span.literal;
    for (std::size_t field = 0; field <= kParameterCount; ++field) {
      size += span.fields[field] * longest[field];
    }
    if (size > span.limit) too_long_in_row(0);
    const std::uint64_t most =
        row_part(span, [&](std::size_t c) -> std::uint64_t { return file->LongestText(c); });
    if (size + most > span.limit) doubtful.emplace_back(&span, size);
  }
  if (doubtful.empty()) return;
  ParameterFile::Reader rows = file->Rows();
  ParameterFile::Row row;
  for (std::size_t r = 0; rows.Next(row); ++r) {
    for (const auto& [span, size] : doubtful) {
      const std::uint64_t cells = row_part(*span, [&](std::size_t c) -> std::uint64_t {
        return row.cells[c].text.size();
      });
      if (size + cells > span->limit) too_long_in_row(r);
    }
  }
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

std::optional<NameTemplate::Collision> NameTemplate::FindCollision(
    const FigureSet& set, std::uint64_t check_limit, std::uint64_t axis_limit) const {
  CheckNameLengths(set);
  if (set.Count() < 2 || IndexSeparatesNames()) return std::nullopt;
  if (set.Count() <= check_limit) return CheckEachName(set);
  return DecideFromAxes(set, check_limit, axis_limit);
}

bool NameTemplate::HasField(std::size_t field) const {
  return std::any_of(parts_.begin(), parts_.end(), [&](const Part& p) { return p.field == field; });
}

// Whether every name splits back into its fields' texts. An index (fixed width) and a pattern
// word (no word begins another) end by themselves. A number text ends in a digit, after which
// another number text can only go on with a digit, a hexadecimal letter or the "x" of "0x":
// a literal after it that starts with any other byte ("_", "-", "/", ".") ends it.
bool NameTemplate::SplitsIntoFields() const {
  auto may_go_on = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
           c == 'x' || c == 'X';
  };
  for (std::size_t i = 0; i < parts_.size(); ++i) {
    const std::optional<std::size_t> field = parts_[i].field;
    if (!field || *field == kIndexField || *field == kPatternParameter) continue;
    if (i + 1 == parts_.size()) return true;  // it ends where the name ends
    if (parts_[i + 1].field || may_go_on(parts_[i + 1].literal.front())) return false;
  }
  return true;
}

NameTemplate::Collision NameTemplate::CollisionAt(const FigureSet& set, std::uint64_t first,
                                                  std::uint64_t second) const {
  return Collision{first, second, Expand(set.At(first), set.Count())};
}

std::optional<NameTemplate::Collision> NameTemplate::DecideFromAxes(
    const FigureSet& set, std::uint64_t limit, std::uint64_t axis_limit) const {
  const bool has_index = HasField(kIndexField);
  // A key that varies along its axis but is not in the name: the first figure and the one
  // that differs from it in that key alone share a name. The fastest such key gives the pair
  // nearest the start.
  if (!has_index) {
    for (std::size_t key = kParameterCount; key-- > 0;) {
      if (set.FromAxis(key) && set.Axis(key).size() > 1 && !HasField(key)) {
        return CollisionAt(set, 1, set.IndexAt(0, key, 1));
      }
    }
  }
  const std::string advice =
      " figures, too many to check their names one by one (at most " + std::to_string(limit) +
      "); put {index} at the start or the end of the -o name, or every key that changes with "
      "a separator such as _ or / after each";
  if (!SplitsIntoFields()) throw UsageError("the set has " + std::to_string(set.Count()) + advice);
  if (has_index) return std::nullopt;  // the index's text tells every name apart
  const ParameterFile* file = set.File();
  // Every varying key is a field now, except perhaps columns of the parameter file: rows must
  // then differ in the columns that are fields.
  if (file != nullptr && file->RowCount() > 1) {
    std::vector<std::size_t> named;
    for (std::size_t c = 0; c < file->columns.size(); ++c) {
      if (HasField(file->columns[c])) named.push_back(c);
    }
    // A row's texts of those columns, each preceded by its length, so that they join into
    // one text only when they are the same texts.
    auto named_texts = [&](const ParameterFile::Row& row) {
      std::string texts;
      for (const std::size_t c : named) {
        const std::string& text = row.cells[c].text;
        texts += std::to_string(text.size()) + ":" + text;
      }
      return texts;
    };
    const auto repeat = FirstRepeat(
        file->RowCount(),
        [&](const auto& visit) {
          ParameterFile::Reader rows = file->Rows();
          ParameterFile::Row row;
          for (std::uint64_t r = 0; rows.Next(row) && visit(r, named_texts(row)); ++r) {
          }
        },
        [&](std::uint64_t r) { return named_texts(file->RowAt(static_cast<std::size_t>(r))); });
    if (repeat) {
      return CollisionAt(set, set.IndexAt(static_cast<std::size_t>(repeat->first), 0, 0),
                         set.IndexAt(static_cast<std::size_t>(repeat->second), 0, 0));
    }
  }
  for (std::size_t key = 0; key < kParameterCount; ++key) {
    if (!set.FromAxis(key) || set.Axis(key).size() < 2) continue;
    const SweepAxis& axis = set.Axis(key);
    // An axis is checked text by text, within the same bound as a set's names and the same
    // way: a hash of each text, and the texts themselves only where hashes meet.
    if (axis.size() > axis_limit) {
      // The template has no {index} here (one would have told the names apart above).
      throw UsageError("--" + std::string(kParameters[key].key) + " has " +
                       std::to_string(axis.size()) + " values, too many to check for a "
                       "repeated one (at most " + std::to_string(axis_limit) +
                       "); put {index} at the start or the end of the -o name");
    }
    const auto repeat = FirstRepeat(
        axis.size(),
        [&](const auto& visit) {
          for (std::uint64_t i = 0; i < axis.size() && visit(i, axis.At(i).text); ++i) {
          }
        },
        [&](std::uint64_t i) { return axis.At(i).text; });
    if (repeat) {
      return CollisionAt(set, set.IndexAt(0, key, repeat->first),
                         set.IndexAt(0, key, repeat->second));
    }
  }
  return std::nullopt;
}

std::optional<NameTemplate::Collision> NameTemplate::CheckEachName(const FigureSet& set) const {
  auto repeat = FirstRepeat(
      set.Count(),
      [&](const auto& visit) {
        SetFigure figure;
        for (FigureSet::Cursor cursor = set.Walk();
             cursor.Next(figure) && visit(figure.index, Expand(figure, set.Count()));) {
        }
      },
      [&](std::uint64_t index) { return Expand(set.At(index), set.Count()); });
  if (!repeat) return std::nullopt;
  return Collision{repeat->first, repeat->second, std::move(repeat->text)};
}

}  // namespace gratings
