#include "window/image.h"

#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QShowEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "window/display_pixels.h"

namespace gratings {

TImage::TImage(QWidget* parent) : QWidget(parent) {
  // paintEvent covers every pixel it is asked for, so nothing needs painting beneath it first
  // (that would fill the whole picture area once more on every redraw).
  setAttribute(Qt::WA_OpaquePaintEvent);
}

TImage::~TImage() = default;

TCanvas& TImage::Canvas() {
  if (!picture_) {
    picture_ = std::make_unique<Raster>();
    canvas_ = std::make_unique<TCanvas>(*picture_);
    display_ = QImage(Raster::kWidth, Raster::kHeight, QImage::Format_RGB32);
  }
  display_stale_ = true;
  if (!refresh_queued_) {
    // Runs once control is back in the event loop, that is after the handler that asked for
    // the canvas has painted, and before the repaint that update() asks for, which is posted
    // at a lower priority.
    refresh_queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          refresh_queued_ = false;
          RefreshDisplay();
        },
        Qt::QueuedConnection);
  }
  update();
  return *canvas_;
}

void TImage::RefreshDisplay() {
  if (!display_stale_) return;
  // bits() gives the image a new cache key, so nothing can keep showing the old content.
  uchar* bits = display_.bits();
  if (display_.bytesPerLine() == Raster::kWidth * 4) {
    RasterToXrgb(*picture_, reinterpret_cast<std::uint32_t*>(bits));
  } else {
    for (int y = 0; y < Raster::kHeight; ++y) {
      BgrToXrgb(picture_->Row(y), Raster::kWidth,
                reinterpret_cast<std::uint32_t*>(bits + y * display_.bytesPerLine()));
    }
  }
  display_stale_ = false;
}

int TImage::PixelBlock() const {
  return std::max(1, static_cast<int>(std::floor(devicePixelRatioF())));
}

QSize TImage::PictureSize() const {
  // The picture's 500 * n device pixels in logical units, rounded up so that none is cut off.
  const double side = Raster::kWidth * PixelBlock() / devicePixelRatioF();
  const int logical = static_cast<int>(std::ceil(side - 1e-9));
  return QSize(logical, logical);
}

void TImage::FitToPicture() {
  if (size() != PictureSize()) resize(PictureSize());
}

void TImage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FitToPicture();
  if (QWindow* window = this->window()->windowHandle(); window && !screen_watched_) {
    screen_watched_ = true;
    connect(window, &QWindow::screenChanged, this, [this] { FitToPicture(); });
  }
}

void TImage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  QRegion rest = event->region();
  if (picture_) {
    RefreshDisplay();  // only if the paint came before the queued refresh
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    // Each picture pixel is an n x n block of device pixels: with the image's own ratio at
    // dpr / n, the painter scales it by exactly n, and nothing is resampled.
    display_.setDevicePixelRatio(devicePixelRatioF() / PixelBlock());
    painter.drawImage(QPoint(0, 0), display_);
    rest -= QRect(QPoint(0, 0), PictureSize());
  }
  // Where there is no picture, the window's background.
  for (const QRect& r : rest) painter.fillRect(r, palette().window());
}

}  // namespace gratings
