// RenderFigure: one figure's picture file made from its texts, as bytes in memory. It needs
// no file system and no PNG reader, so the WebAssembly build (src/web/) makes its files with
// the very code the renderer uses. Safe to call from several threads at once.
//
// RenderFigure draws the figure the way the window does after one redraw (a new white
// picture, DrawFigure once with `params`, which must be `texts` converted) and
// encodes it:
//   - kBmp: the 750,054-byte BMP file, exactly what the window saves; no metadata.
//   - kPng: a PNG file with the same pixels and two tEXt chunks: "Software" holding
//     "gratings-render <version>", and kParametersKeyword holding FormatParameterText(texts),
//     from which ReadFigureTextsFromPng (figure_file.h) gets the texts back.
// When DrawFigure stops with an error, `draw_error` says which and the file holds the
// picture as painted so far when `keep_partial` is set, and nothing otherwise.
#ifndef GRATINGS_FIGURE_FILE_RENDER_FIGURE_H_
#define GRATINGS_FIGURE_FILE_RENDER_FIGURE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "figure/draw_figure.h"
#include "figure/figure_params.h"
#include "parameters/figure_texts.h"

namespace gratings {

enum class PictureFormat { kBmp, kPng };

// "bmp" or "png".
std::string_view FormatName(PictureFormat format);

struct RenderedFigure {
  std::optional<DrawingStop> draw_error;  // the error that stopped drawing
  bool sine_uncertain = false;            // FigureNotes::sine_uncertain (figure/draw_figure.h)
  std::vector<std::uint8_t> file;         // the picture file; empty when nothing is to be written
};

// "gratings-render" and the program's version, as --version prints it and PNG files keep it.
std::string_view RendererNameAndVersion();

RenderedFigure RenderFigure(const FigureTexts& texts, const TFigureParams& params,
                            PictureFormat format, bool keep_partial);

}  // namespace gratings

#endif  // GRATINGS_FIGURE_FILE_RENDER_FIGURE_H_
