// TImage: the picture control. It owns the window's 500 x 500 picture and shows it at its
// natural size from its top-left corner, with no stretching or centring.
//
// The picture comes into being, all white, on the first call of Canvas(); until then the
// control shows nothing (Picture() is null). Every call of Canvas() schedules a repaint, so
// whatever is painted through it appears once the current event handler has returned.
//
// The control keeps the picture's display form, a 32-bit image, beside the 24-bit picture. A
// call of Canvas() marks it out of date; it is brought up to date once, as soon as the event
// handler that painted has returned (or by the next paint, should that come first), so a
// repaint only copies it to the screen.
//
// Pixels are never smoothed nor resampled: each picture pixel is an n x n block of device
// pixels, n the largest whole number not above the device pixel ratio (at least 1), so at a
// ratio of 1.5 the picture is shown 1:1 and at 2 or 2.5 pixel-doubled. The gratings are a few
// pixels wide; a fractional scale would show stripes of unequal width, another stimulus. The
// control takes the picture's size (PictureSize(), in logical pixels) when it is shown and
// when its window moves to another screen.
#ifndef GRATINGS_WINDOW_IMAGE_H_
#define GRATINGS_WINDOW_IMAGE_H_

#include <QImage>
#include <QSize>
#include <QWidget>

#include <memory>

#include "figure/canvas.h"
#include "figure/raster.h"

namespace gratings {

class TImage : public QWidget {
  Q_OBJECT

 public:
  explicit TImage(QWidget* parent = nullptr);
  ~TImage() override;

  // The canvas over the picture, creating the picture on first use.
  TCanvas& Canvas();

  // The picture; nullptr before the first Canvas().
  const Raster* Picture() const { return picture_.get(); }

  // The n of the n x n device-pixel blocks, and the picture's size in logical pixels.
  int PixelBlock() const;
  QSize PictureSize() const;

  // End of public API. Test-only declarations follow: they let tests see when the display
  // form is converted, and nothing else uses them.

  // The display form as it stands (Format_RGB32, null before the first Canvas()), and whether
  // it shows the picture's current state.
  const QImage& Display() const { return display_; }
  bool DisplayUpToDate() const { return picture_ && !display_stale_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void RefreshDisplay();
  void FitToPicture();

  std::unique_ptr<Raster> picture_;  // about 750 KB, so on the heap
  std::unique_ptr<TCanvas> canvas_;
  QImage display_;  // 1 MB
  bool display_stale_ = false;
  bool refresh_queued_ = false;
  bool screen_watched_ = false;
};

}  // namespace gratings

#endif  // GRATINGS_WINDOW_IMAGE_H_
