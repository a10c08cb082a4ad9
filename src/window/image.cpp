#include "window/image.h"

#include <QImage>
#include <QPainter>
#include <QPoint>

namespace gratings {

TImage::TImage(QWidget* parent) : QWidget(parent) {}

TImage::~TImage() = default;

TCanvas& TImage::Canvas() {
  if (!picture_) {
    picture_ = std::make_unique<Raster>();
    canvas_ = std::make_unique<TCanvas>(*picture_);
  }
  update();
  return *canvas_;
}

void TImage::paintEvent(QPaintEvent*) {
  if (!picture_) return;
  // A view of the picture's bytes, no copy: rows of blue-green-red triples, top row first.
  const QImage view(picture_->Bytes(), Raster::kWidth, Raster::kHeight, Raster::kRowBytes,
                    QImage::Format_BGR888);
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QPoint(0, 0), view);
}

}  // namespace gratings
