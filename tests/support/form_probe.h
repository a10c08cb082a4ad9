// FormProbe: a Form1 for tests, whose error box and figure painter record what they are given.
// The painter still paints (DrawFigure), so the picture is the real one; the error box does not
// block unless a test hooks a real box in through on_error.
#ifndef GRATINGS_TESTS_SUPPORT_FORM_PROBE_H_
#define GRATINGS_TESTS_SUPPORT_FORM_PROBE_H_

#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "figure/draw_figure.h"
#include "figure/figure_params.h"
#include "figure/raster.h"
#include "support/drawn.h"
#include "window/form1.h"
#include "window/image.h"

namespace gratings {

class FormProbe {
 public:
  FormProbe() {
    form = std::make_unique<TForm1>(
        [this](QWidget* parent, const QString& caption, const QString& text) {
          error_captions << caption;
          error_texts << text;
          if (on_error) on_error(parent, caption, text);
        },
        [this](TCanvas& canvas, const TFigureParams& params) {
          painted.push_back(params);
          DrawFigure(canvas, params);
        });
  }
  FormProbe(const FormProbe&) = delete;
  FormProbe& operator=(const FormProbe&) = delete;

  // Shows the window and waits until it is active, as on a desktop.
  bool ShowActive() {
    form->show();
    return QTest::qWaitForWindowActive(form.get());
  }

  int PaintCount() const { return static_cast<int>(painted.size()); }

  // A copy of the picture as it is now; nullptr while there is none.
  std::unique_ptr<Raster> PictureCopy() const {
    const Raster* picture = form->Image1->Picture();
    return picture ? std::make_unique<Raster>(*picture) : nullptr;
  }

  QStringList error_texts;
  QStringList error_captions;
  std::vector<TFigureParams> painted;
  std::function<void(QWidget*, const QString&, const QString&)> on_error;
  std::unique_ptr<TForm1> form;
};

// The picture DrawFigure paints on a new picture for `params`.
inline std::unique_ptr<Raster> ExpectedPicture(const TFigureParams& params) {
  return std::move(DrawnFigure(params).raster);
}

}  // namespace gratings

#endif  // GRATINGS_TESTS_SUPPORT_FORM_PROBE_H_
