// TImage: the picture control. It owns the window's 500 x 500 picture and shows it at its
// natural size from its top-left corner, with no stretching or centring.
//
// The picture comes into being, all white, on the first call of Canvas(); until then the
// control shows nothing (Picture() is null). Every call of Canvas() schedules a repaint, so
// whatever is painted through it appears once the current event handler has returned.
//
// Pixels are never smoothed: at a device pixel ratio of 1 each picture pixel is one screen
// pixel, and at any other ratio the picture is scaled nearest-neighbour (the gratings are a few
// pixels wide, and filtering would wash them out).
#ifndef GRATINGS_WINDOW_IMAGE_H_
#define GRATINGS_WINDOW_IMAGE_H_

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

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::unique_ptr<Raster> picture_;  // about 750 KB, so on the heap
  std::unique_ptr<TCanvas> canvas_;
};

}  // namespace gratings

#endif  // GRATINGS_WINDOW_IMAGE_H_
