// The PNG reader behind --from: any bytes give the nine texts or a UsageError naming the file,
// shown as one line; the texts read from a file stay within the bound in all; a file read
// without error has every chunk's checksum right up to IEND (checked here by a walk of its
// own); reading the one parameter text agrees with reading every text of its keyword; the
// texts survive being stored again.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "runtime/errors.h"
#include "parameters/parameter_text.h"
#include "figure_file/figure_file.h"
#include "saving/png_reader.h"

namespace {

std::uint32_t Be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Whether the chunks from the signature on are whole and have their checksums right up to
// and including IEND.
bool EveryChecksumRightUpToIend(std::span<const std::uint8_t> png) {
  std::size_t at = 8;
  while (png.size() >= at && png.size() - at >= 12) {
    const std::uint32_t length = Be32(&png[at]);
    if (length > png.size() - at - 12) return false;
    const uLong crc = crc32(0, &png[at + 4], static_cast<uInt>(length) + 4);
    if (crc != Be32(&png[at + 8 + length])) return false;
    if (png[at + 4] == 'I' && png[at + 5] == 'E' && png[at + 6] == 'N' && png[at + 7] == 'D') {
      return true;
    }
    at += 12 + std::size_t{length};
  }
  return false;
}

// What a reading gave: its texts, or its error.
struct Outcome {
  std::vector<gratings::PngText> texts;
  bool failed = false;
  bool damaged = false;
  std::string message;
};

template <typename Read>
Outcome Run(Read read) {
  Outcome outcome;
  try {
    outcome.texts = read();
  } catch (const gratings::PngError& e) {
    outcome.failed = true;
    outcome.damaged = e.Damaged();
    outcome.message = e.Message();
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gratings;
  const std::span<const std::uint8_t> png(data, size);

  const Outcome all = Run([&] { return ReadPngTexts(png); });
  if (all.failed) {
    CheckShownAsOneLine(all.message);
  } else {
    FUZZ_CHECK(EveryChecksumRightUpToIend(png));
    std::size_t total = 0;
    for (const PngText& text : all.texts) {
      FUZZ_CHECK(!text.keyword.empty() && text.keyword.size() <= 79);
      total += text.text.size();
    }
    FUZZ_CHECK(total <= kPngTextLimit);
  }

  // The one parameter text against every text of its keyword: the same walk, except that a
  // second chunk of the keyword stops it.
  const Outcome ours = Run([&] { return ReadPngTexts(png, kParametersKeyword); });
  std::optional<std::uint64_t> repeated_at;
  const Outcome one = Run([&] {
    std::vector<PngText> texts;
    try {
      if (auto text = ReadPngText(png, kParametersKeyword)) {
        texts.push_back({kParametersKeyword, std::move(*text)});
      }
    } catch (const PngRepeatedText& e) {
      FUZZ_CHECK(e.FirstChunk() >= 2 && e.FirstChunk() < e.SecondChunk());
      repeated_at = e.SecondChunk();
      throw;
    }
    return texts;
  });
  if (repeated_at) {
    FUZZ_CHECK(ours.failed || ours.texts.size() >= 2);
  } else if (one.failed) {
    FUZZ_CHECK(ours.failed && ours.damaged == one.damaged && ours.message == one.message);
  } else {
    FUZZ_CHECK(!ours.failed && ours.texts == one.texts);
    FUZZ_CHECK(EveryChecksumRightUpToIend(png));
  }
  if (!ours.failed && ours.texts.size() >= 2) FUZZ_CHECK(repeated_at.has_value());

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
    FUZZ_CHECK(!one.failed && one.texts.size() == 1);
    for (const std::string& text : texts.text) FUZZ_CHECK(!IsSweepText(text));
    FUZZ_CHECK(ParseParameterText(FormatParameterText(texts)) == texts);
  } catch (const UsageError& e) {
    FUZZ_CHECK(e.Message().starts_with("'fuzz.png'"));
    CheckShownAsOneLine(e.Message());
  }
  return 0;
}
