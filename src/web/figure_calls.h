// The C functions the JavaScript package (web/) calls in the WebAssembly build: one figure's
// nine texts set one at a time, then drawn to RGBA pixels or made into the renderer's BMP or
// PNG file. Plain C names and types, so the JavaScript side needs no binding library; the
// package turns them into its draw, bmp and png functions and its errors.
//
// State: one figure's texts and converted parameters, kept between calls (the module is used
// from one thread). gratings_reset gives every parameter its default text (the window's);
// gratings_set_text converts one parameter's text as the window converts its field
// (ConvertParameter), and keeps it for the PNG parameter text.
//
// Results: each call that can fail returns a GratingsOutcome; the message of the last failure
// (the error box's text, ErrorBoxText) is at gratings_message() for gratings_message_size()
// bytes of UTF-8. The drawn picture (gratings_draw) is at gratings_pixels(), 500 x 500 RGBA
// rows top to bottom, alpha 255; a file (gratings_render) at gratings_file() for
// gratings_file_size() bytes. Both stay valid until the next call of the same function.
#ifndef GRATINGS_WEB_FIGURE_CALLS_H_
#define GRATINGS_WEB_FIGURE_CALLS_H_

#include <cstddef>
#include <cstdint>

extern "C" {

enum GratingsOutcome : std::int32_t {
  kGratingsOk = 0,
  kGratingsConvertError = 1,  // the text does not convert (EConvertError, or no pattern word)
  kGratingsInvalidOp = 2,     // drawing stopped with EInvalidOp
  kGratingsZeroDivide = 3,    // drawing stopped with EZeroDivide
};

// The parameter table: how many parameters, each one's key ("inset-low") and default text,
// the pattern words by pattern number (nullptr past the last), as NUL-terminated ASCII; and
// "gratings-render <version>" as the PNG files keep it.
std::int32_t gratings_parameter_count();
const char* gratings_parameter_key(std::int32_t parameter);
const char* gratings_parameter_default(std::int32_t parameter);
const char* gratings_pattern_name(std::int32_t pattern);
const char* gratings_renderer_name();

// A buffer of at least `size` bytes for the caller to write a text into (kept for the next
// call); gratings_set_text then reads `size` bytes from it.
std::uint8_t* gratings_text_buffer(std::size_t size);
void gratings_reset();
std::int32_t gratings_set_text(std::int32_t parameter, std::size_t size);

// Converts the `size` bytes of the text buffer as a number field's text (StrToInt), the value
// then at gratings_number(): for a field that feeds no parameter, which the window converts
// all the same.
std::int32_t gratings_convert_number(std::size_t size);
std::int32_t gratings_number();

std::int32_t gratings_draw();
std::uint8_t* gratings_pixels();

// Whether the last gratings_draw or gratings_render noted a level that another processor may
// draw one step apart (FigureNotes::sine_uncertain, figure/draw_figure.h): 1 or 0.
std::int32_t gratings_sine_uncertain();

// The self-test's reference figures (figure_file/reference_figures.h) as NUL-terminated UTF-8
// text, one figure a line: name, options, keep_partial (0 or 1), stop, BMP SHA-256 and the nine
// texts in table order, separated by tabs.
const char* gratings_reference_figures();

// format 0 BMP, 1 PNG; with keep_partial, a drawing error still gives the partial picture's
// file (as gratings-render --keep-partial), otherwise no file.
std::int32_t gratings_render(std::int32_t format, std::int32_t keep_partial);
const std::uint8_t* gratings_file();
std::size_t gratings_file_size();

const char* gratings_message();
std::size_t gratings_message_size();

}  // extern "C"

#endif  // GRATINGS_WEB_FIGURE_CALLS_H_
