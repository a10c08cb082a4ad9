// The words the window's labels show, with the width the layout gives each label: the width
// the "Impact" font gives the word at 16 pixels. The labels are placed with these widths, and
// ImpactFont()'s stand-in is narrowed until every word fits them, so both read them here.
#ifndef GRATINGS_WINDOW_LABEL_WORDS_H_
#define GRATINGS_WINDOW_LABEL_WORDS_H_

#include <string_view>

namespace gratings {

struct LabelWord {
  std::string_view text;
  int width;  // pixels
};

inline constexpr LabelWord kLabelWords[] = {
    {"lightghtness", 82}, {"background", 78}, {"periodicity", 70}, {"surround", 60},
    {"inset", 33},        {"r", 6},           {"-", 5},
};

// The width of the label showing `text`, one of kLabelWords; 0 for any other text.
constexpr int LabelWidth(std::string_view text) {
  for (const LabelWord& word : kLabelWords) {
    if (word.text == text) return word.width;
  }
  return 0;
}

}  // namespace gratings

#endif  // GRATINGS_WINDOW_LABEL_WORDS_H_
