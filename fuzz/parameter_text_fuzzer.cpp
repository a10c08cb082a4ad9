// The PNG parameter text, round trip: any nine byte strings give a text of printable ASCII
// lines that gives the same nine strings back; and any text either gives texts that survive
// the round trip or a UsageError shown as one line.
//
// The input holds the nine strings one after another, each as a length byte and that many
// bytes (fewer at the end of the input); what follows them is read as a parameter text.
#include <cstdint>
#include <string>
#include <algorithm>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "parameters/parameter_text.h"
#include "runtime/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gratings;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  FigureTexts texts;
  for (std::string& text : texts.text) {
    if (input.empty()) {
      text.clear();
      continue;
    }
    const std::size_t length = std::min<std::size_t>(static_cast<std::uint8_t>(input[0]),
                                                     input.size() - 1);
    text = std::string(input.substr(1, length));
    input.remove_prefix(1 + length);
  }
  const std::string stored = FormatParameterText(texts);
  for (const char c : stored) FUZZ_CHECK(c == '\n' || (c >= 0x20 && c <= 0x7E));
  FUZZ_CHECK(ParseParameterText(stored) == texts);

  try {
    const FigureTexts read = ParseParameterText(input);
    FUZZ_CHECK(ParseParameterText(FormatParameterText(read)) == read);
  } catch (const UsageError& e) {
    CheckShownAsOneLine(e.Message());
  }
  return 0;
}
