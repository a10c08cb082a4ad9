#include "figure_file/render_figure.h"

#include <memory>

#include "figure/canvas.h"
#include "figure/draw_figure.h"
#include "figure/raster.h"
#include "parameters/parameter_text.h"
#include "runtime/errors.h"
#include "saving/bmp_encoder.h"
#include "saving/png_encoder.h"

namespace gratings {

std::string_view RendererNameAndVersion() { return "gratings-render " GRATINGS_VERSION; }

RenderedFigure RenderFigure(const FigureTexts& texts, const TFigureParams& params,
                            PictureFormat format, bool keep_partial) {
  RenderedFigure rendered;
  auto raster = std::make_unique<Raster>();
  TCanvas canvas(*raster);
  try {
    DrawFigure(canvas, params);
  } catch (const Exception& e) {
    rendered.draw_error = e.Message();
    if (!keep_partial) return rendered;
  }
  if (format == PictureFormat::kBmp) {
    rendered.file = EncodeBmp(*raster);
  } else {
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
