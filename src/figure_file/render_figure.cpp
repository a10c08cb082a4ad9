/*
 * Paints one figure on a raster through a canvas and passes that raster to the BMP or PNG encoder.
 */
#include "figure_file/render_figure.h"

#include <memory>

#include "figure/canvas.h"
#include "figure/draw_figure.h"
#include "figure/raster.h"
#include "parameters/parameter_text.h"
#include "saving/bmp_encoder.h"
#include "saving/png_encoder.h"

namespace gratings {

std::string_view RendererNameAndVersion() { return "gratings-render " GRATINGS_VERSION; }

RenderedFigure RenderFigure(const FigureTexts& texts, const TFigureParams& params,
                            PictureFormat format, bool keep_partial) {
  RenderedFigure rendered;
  // The raster holds its 750,000 bytes inside itself, so it goes on the heap rather than on the
  // calling thread's stack.
  auto raster = std::make_unique<Raster>();
  TCanvas canvas(*raster);
  FigureNotes notes;
  rendered.draw_error = TryDrawFigure(canvas, params, &notes);
  // Copied before the early return, so the caller gets it even when no file is made.
  rendered.sine_uncertain = notes.sine_uncertain;
  if (rendered.draw_error && !keep_partial) return rendered;
  if (format == PictureFormat::kBmp) {
    rendered.file = EncodeBmp(*raster);
  } else {
    // Stores the texts rather than `params`, so 007 stays 007.
    const PngText chunks[] = {
        {"Software", std::string(RendererNameAndVersion())},
        {kParametersKeyword, FormatParameterText(texts)},
    };
    rendered.file = EncodePng(*raster, chunks);
  }
  return rendered;
}

std::string_view FormatName(PictureFormat format) {
  return format == PictureFormat::kPng ? "png" : "bmp";
}

}  // namespace gratings
