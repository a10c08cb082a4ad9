/*
 * Chooses a picture's format, writes its bytes out, and recovers a figure's parameter texts from a
 * PNG file. Reading by name opens the file and hands it to the overload that takes an open stream,
 * which extracts the text, parses it and then rejects lists and ranges. Failures reported by the
 * PNG reader or the parser come out as UsageError with the file's name added, so a caller can show
 * the message as it is.
 */
#include "figure_file/figure_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "runtime/errors.h"
#include "saving/file_writer.h"
#include "saving/png_reader.h"

namespace gratings {

namespace {

bool WriteToStream(std::FILE* out, std::span<const std::uint8_t> bytes) {
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fwrite may only have filled the buffer, so a full count does not prove that the bytes went
  // out; the flush brings a late failure to light. It runs even after a short write, and ferror
  // also catches an error left on the stream earlier.
  return std::fflush(out) == 0 && written && !std::ferror(out);
}

}  // namespace

PictureFormat FormatFor(std::string_view name, std::optional<PictureFormat> asked,
                        std::string_view option) {
  const auto ends_in = [name](std::string_view suffix) {
    // Without this test the unsigned subtraction below would wrap for a short name and substr
    // would throw.
    if (name.size() < suffix.size()) return false;
    const std::string_view end = name.substr(name.size() - suffix.size());
    return std::equal(end.begin(), end.end(), suffix.begin(), [](char a, char b) {
      // Only the name's character is lowered, so the suffixes passed in must be lower case. The
      // cast matters for bytes above 127, since tolower is undefined for negative values other
      // than EOF.
      return std::tolower(static_cast<unsigned char>(a)) == b;
    });
  };
  std::optional<PictureFormat> said;
  if (ends_in(".png")) said = PictureFormat::kPng;
  if (ends_in(".bmp")) said = PictureFormat::kBmp;
  if (said && asked && *said != *asked) {
    throw UsageError(std::string(name) + " ends in ." + std::string(FormatName(*said)) +
                     " but " + std::string(option) + " asks for " +
                     std::string(FormatName(*asked)) + "; give a name and a format that agree");
  }
  return said.value_or(asked.value_or(PictureFormat::kBmp));
}

void WritePicture(const std::string& output, std::span<const std::uint8_t> bytes,
                  std::FILE* out, WriteClaims* claims, Durability durability) {
  // Only the exact name "-" selects the stream, where claims and durability play no part; "./-" is
  // an ordinary file name.
  if (output == "-") {
    if (!WriteToStream(out, bytes)) throw EWriteError();
  } else {
    WriteFile(output, bytes, PipeWait::kWaitForReader, claims, {}, durability);
  }
}

FigureTexts ReadFigureTextsFromPng(const std::string& file_name) {
  // Closes the file on each way out, including a throw from the overload below, which leaves its
  // stream open for the caller.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(file_name.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) throw UsageError("cannot read '" + file_name + "': " + std::strerror(errno));
  return ReadFigureTextsFromPng(file.get(), file_name);
}

FigureTexts ReadFigureTextsFromPng(std::FILE* file, const std::string& file_name) {
  std::optional<std::string> text;
  try {
    text = ReadPngText(file, kParametersKeyword);
  } catch (const PngRepeatedText& e) {
    // Taking either text would make the figure depend on which one a reader looks at.
    throw UsageError("'" + file_name + "' holds two " + kParametersKeyword + " texts (chunks " +
                     std::to_string(e.FirstChunk()) + " and " +
                     std::to_string(e.SecondChunk()) +
                     "), so the figure's parameters are not known");
  } catch (const PngError& e) {
    if (e.Damaged()) {
      throw UsageError("'" + file_name + "' is a damaged PNG file (" + e.Message() + ")");
    }
    throw UsageError("'" + file_name + "' is not a readable PNG file (" + e.Message() + ")");
  }
  // Tests for a missing text, not an empty one: an empty text goes on to the parser.
  if (!text) {
    throw UsageError("'" + file_name + "' holds no " + kParametersKeyword +
                     " text, so the figure's parameters are not known");
  }
  FigureTexts texts;
  // This try holds the parser call alone, because the other UsageErrors here already name the file
  // and would get the prefix twice.
  try {
    texts = ParseParameterText(*text);
  } catch (const UsageError& e) {
    throw UsageError("'" + file_name + "': " + kParametersKeyword + " " + e.Message());
  }
  // The renderer stores one figure's texts, single values only: a list or a range in a
  // file would turn --from into a set of any size that the file's author chose.
  for (const std::string& value : texts.text) {
    if (!IsSweepText(value)) continue;
    throw UsageError("'" + file_name + "': " + kParametersKeyword + " holds a list or a " +
                     "range ('" + value + "'); a stored parameter is one value");
  }
  return texts;
}

}  // namespace gratings
