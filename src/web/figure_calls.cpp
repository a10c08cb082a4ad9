#include "web/figure_calls.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "figure/draw_figure.h"
#include "figure/grey_raster.h"
#include "figure/raster.h"
#include "figure_file/reference_figures.h"
#include "figure_file/render_figure.h"
#include "parameters/figure_texts.h"
#include "parameters/parameter_table.h"
#include "runtime/error_box_text.h"
#include "runtime/errors.h"

namespace gratings {
namespace {

constexpr std::size_t kPixelBytes = std::size_t{Raster::kWidth} * Raster::kHeight * 4;

struct WebState {
  FigureTexts texts;
  TFigureParams params;
  std::vector<std::uint8_t> text_buffer;
  std::unique_ptr<Raster> raster;
  std::unique_ptr<GreyRaster> grey;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kPixelBytes);
  std::vector<std::uint8_t> file;
  std::int32_t number = 0;  // the last number text converted
  bool sine_uncertain = false;  // noted by the last drawing
  std::string reference_figures;  // made on first use
  std::string message;
  // The keys and default texts as C strings, made once.
  std::vector<std::string> keys;
  std::vector<std::string> default_texts;
  std::vector<std::string> pattern_names;
  std::string renderer_name;

  WebState() : renderer_name(RendererNameAndVersion()) {
    for (const Parameter& parameter : kParameters) {
      keys.emplace_back(parameter.key);
      default_texts.emplace_back(parameter.default_text);
    }
    for (const std::string_view name : kPatternNames) pattern_names.emplace_back(name);
  }
};

WebState& State() {
  static WebState state;
  return state;
}

GratingsOutcome Fail(GratingsOutcome outcome, const std::string& message) {
  State().message = ErrorBoxText(message);
  return outcome;
}

// The outcome for the error that stopped DrawFigure.
GratingsOutcome DrawingFailure(DrawingStop stop) {
  return Fail(stop == DrawingStop::kInvalidOp ? kGratingsInvalidOp : kGratingsZeroDivide,
              DrawingStopMessage(stop));
}

// One raster row (blue, green, red) as RGBA with alpha 255: four pixels at a time with one
// byte shuffle (WebAssembly's i8x16.shuffle), from 16 bytes loaded of which 12 are used, so
// the last pixels of the row, where those 16 would reach past it, go one at a time.
typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));
void RgbaRow(const std::uint8_t* bgr, std::uint8_t* rgba) {
  constexpr Bytes16 kOpaque = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  int x = 0;
  for (; 3 * x + 16 <= Raster::kRowBytes; x += 4) {
    Bytes16 v;
    std::memcpy(&v, bgr + 3 * x, sizeof v);
    const Bytes16 out = __builtin_shufflevector(v, kOpaque, 2, 1, 0, 16, 5, 4, 3, 16, 8, 7, 6,
                                                16, 11, 10, 9, 16);
    std::memcpy(rgba + 4 * x, &out, sizeof out);
  }
  for (; x < Raster::kWidth; ++x) {
    rgba[4 * x] = bgr[3 * x + 2];
    rgba[4 * x + 1] = bgr[3 * x + 1];
    rgba[4 * x + 2] = bgr[3 * x];
    rgba[4 * x + 3] = 0xFF;
  }
}

// The grey picture as RGBA, alpha 255: each level L as the 32-bit word with bytes L, L, L, 255
// (WebAssembly is little-endian), a loop the compiler turns into vector instructions.
void RgbaFromGrey(const std::uint8_t* grey, std::uint8_t* rgba) {
  for (std::size_t i = 0; i < GreyRaster::kByteCount; ++i) {
    const std::uint32_t word = 0xFF000000u | std::uint32_t{grey[i]} * 0x010101u;
    std::memcpy(rgba + 4 * i, &word, 4);
  }
}

bool IsParameter(std::int32_t parameter) {
  return parameter >= 0 && static_cast<std::size_t>(parameter) < kParameterCount;
}

}  // namespace
}  // namespace gratings

using gratings::State;

extern "C" {

std::int32_t gratings_parameter_count() {
  return static_cast<std::int32_t>(gratings::kParameterCount);
}

const char* gratings_parameter_key(std::int32_t parameter) {
  return gratings::IsParameter(parameter) ? State().keys[parameter].c_str() : nullptr;
}

const char* gratings_parameter_default(std::int32_t parameter) {
  return gratings::IsParameter(parameter) ? State().default_texts[parameter].c_str() : nullptr;
}

const char* gratings_pattern_name(std::int32_t pattern) {
  const auto& names = State().pattern_names;
  return pattern >= 0 && static_cast<std::size_t>(pattern) < names.size()
             ? names[pattern].c_str()
             : nullptr;
}

const char* gratings_renderer_name() { return State().renderer_name.c_str(); }

std::uint8_t* gratings_text_buffer(std::size_t size) {
  std::vector<std::uint8_t>& buffer = State().text_buffer;
  if (buffer.size() < size + 1) buffer.resize(size + 1);
  return buffer.data();
}

void gratings_reset() {
  State().texts = gratings::FigureTexts();
  State().params = gratings::TFigureParams();
}

std::int32_t gratings_set_text(std::int32_t parameter, std::size_t size) {
  auto& state = State();
  if (!gratings::IsParameter(parameter) || size > state.text_buffer.size()) {
    return gratings::Fail(kGratingsConvertError, "no such parameter or text");
  }
  const std::string text(reinterpret_cast<const char*>(state.text_buffer.data()), size);
  try {
    gratings::ConvertParameter(gratings::kParameters[parameter], text, state.params);
  } catch (const gratings::Exception& e) {
    return gratings::Fail(kGratingsConvertError, e.Message());
  }
  state.texts[parameter] = text;
  return kGratingsOk;
}

std::int32_t gratings_convert_number(std::size_t size) {
  auto& state = State();
  if (size > state.text_buffer.size()) return gratings::Fail(kGratingsConvertError, "no text");
  const std::string_view text(reinterpret_cast<const char*>(state.text_buffer.data()), size);
  try {
    state.number = gratings::ConvertText(gratings::ParameterKind::kNumber, text);
  } catch (const gratings::Exception& e) {
    return gratings::Fail(kGratingsConvertError, e.Message());
  }
  return kGratingsOk;
}

std::int32_t gratings_number() { return State().number; }

std::int32_t gratings_draw() {
  auto& state = State();
  // The picture a new white raster gets, on the raster of the last picture. A grey figure (the
  // usual one) is drawn at one byte a pixel, a third of the bytes to paint and to read back.
  std::optional<gratings::DrawingStop> stop;
  std::uint8_t* out = state.pixels.data();
  gratings::FigureNotes notes;
  if (gratings::PaintsOnlyGrey(state.params)) {
    if (!state.grey) state.grey = std::make_unique<gratings::GreyRaster>();
    stop = gratings::DrawOnNewPicture(*state.grey, state.params, &notes);
    gratings::RgbaFromGrey(state.grey->Bytes(), out);
  } else {
    if (!state.raster) state.raster = std::make_unique<gratings::Raster>();
    stop = gratings::DrawOnNewPicture(*state.raster, state.params, &notes);
    for (int y = 0; y < gratings::Raster::kHeight; ++y) {
      gratings::RgbaRow(state.raster->Row(y), out);
      out += gratings::Raster::kWidth * 4;
    }
  }
  state.sine_uncertain = notes.sine_uncertain;
  return stop ? gratings::DrawingFailure(*stop) : kGratingsOk;
}

std::uint8_t* gratings_pixels() { return State().pixels.data(); }

std::int32_t gratings_render(std::int32_t format, std::int32_t keep_partial) {
  auto& state = State();
  gratings::RenderedFigure rendered = gratings::RenderFigure(
      state.texts, state.params,
      format == 1 ? gratings::PictureFormat::kPng : gratings::PictureFormat::kBmp,
      keep_partial != 0);
  state.file = std::move(rendered.file);
  state.sine_uncertain = rendered.sine_uncertain;
  return rendered.draw_error ? gratings::DrawingFailure(*rendered.draw_error) : kGratingsOk;
}

std::int32_t gratings_sine_uncertain() { return State().sine_uncertain ? 1 : 0; }

const char* gratings_reference_figures() {
  std::string& text = State().reference_figures;
  if (text.empty()) {
    for (const gratings::ReferenceFigure& figure : gratings::ReferenceFigures()) {
      text += figure.name + "\t" + figure.options + "\t" + (figure.keep_partial ? "1" : "0") +
              "\t" + figure.stop + "\t" + figure.bmp_sha256;
      for (const std::string& t : figure.texts.text) text += "\t" + t;
      text += "\n";
    }
  }
  return text.c_str();
}

const std::uint8_t* gratings_file() { return State().file.data(); }
std::size_t gratings_file_size() { return State().file.size(); }

const char* gratings_message() { return State().message.c_str(); }
std::size_t gratings_message_size() { return State().message.size(); }

}  // extern "C"
