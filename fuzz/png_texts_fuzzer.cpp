// The PNG reader behind --from: any bytes give the nine texts or a UsageError naming the file,
// shown as one line; every text read is within the bound; the texts survive being stored again.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>

#include "fuzz/fuzz_check.h"
#include "runtime/errors.h"
#include "parameters/parameter_text.h"
#include "saving/figure_file.h"
#include "saving/png_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gratings;
  try {
    for (const PngText& text : ReadPngTexts(std::span(data, size))) {
      FUZZ_CHECK(!text.keyword.empty() && text.keyword.size() <= 79);
      FUZZ_CHECK(text.text.size() <= kPngTextLimit);
    }
  } catch (const PngError& e) {
    CheckShownAsOneLine(e.Message());
  }

  // Through a stream, as --from and read_params read a file. (fmemopen needs one byte.)
  static const std::uint8_t kNothing = 0;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> stream(
      fmemopen(const_cast<std::uint8_t*>(size == 0 ? &kNothing : data), size == 0 ? 1 : size,
               "rb"),
      &std::fclose);
  FUZZ_CHECK(stream != nullptr);
  if (size == 0) std::fgetc(stream.get());  // at the end: an empty file
  try {
    const FigureTexts texts = ReadFigureTextsFromPng(stream.get(), "fuzz.png");
    for (const std::string& text : texts.text) FUZZ_CHECK(!IsSweepText(text));
    FUZZ_CHECK(ParseParameterText(FormatParameterText(texts)) == texts);
  } catch (const UsageError& e) {
    FUZZ_CHECK(e.Message().starts_with("'fuzz.png'"));
    CheckShownAsOneLine(e.Message());
  }
  return 0;
}
