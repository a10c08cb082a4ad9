// The picture control: created on first use, shown at natural size, never smoothed.
#include <QColor>
#include <QImage>
#include <QSet>
#include <QTest>

#include "figure/canvas.h"
#include "figure/raster.h"
#include "window/image.h"

namespace gratings {

namespace {

// Fills the picture with one-pixel columns alternating black and white, plus a red pixel at
// (1, 2) and a blue one at (499, 499): any filtering, shift or flip shows.
void PaintProbePattern(TCanvas& canvas) {
  for (int x = 0; x < Raster::kWidth; ++x) {
    for (int y = 0; y < Raster::kHeight; ++y) canvas.Pixels(x, y) = x % 2 == 0 ? 0 : 0xFFFFFF;
  }
  canvas.Pixels(1, 2) = 0x0000FF;      // red: the colour value holds red in its low byte
  canvas.Pixels(499, 499) = 0xFF0000;  // blue
}

QRgb PictureRgb(const Raster& picture, int x, int y) {
  const Rgb c = picture.Pixel(x, y);
  return qRgb(c.red, c.green, c.blue);
}

QImage Render(TImage& image, qreal device_pixel_ratio) {
  const int side = qCeil(Raster::kWidth * device_pixel_ratio);
  QImage target(side, side, QImage::Format_RGB32);
  target.setDevicePixelRatio(device_pixel_ratio);
  target.fill(Qt::green);
  image.render(&target);
  return target;
}

}  // namespace

class ImageTest : public QObject {
  Q_OBJECT

 private slots:
  void HasNoPictureUntilTheCanvasIsFirstUsed() {
    TImage image;
    QCOMPARE(image.Picture(), nullptr);
    TCanvas& canvas = image.Canvas();
    QVERIFY(image.Picture() != nullptr);
    QCOMPARE(&canvas.raster(), image.Picture());
    QCOMPARE(&image.Canvas(), &canvas);  // one picture for the control's life
    QVERIFY(*image.Picture() == Raster());  // white when new
  }

  void ShowsEachPicturePixelAsOneScreenPixelAtRatioOne() {
    TImage image;
    image.resize(Raster::kWidth, Raster::kHeight);
    PaintProbePattern(image.Canvas());
    const QImage shown = Render(image, 1.0);
    for (int y = 0; y < Raster::kHeight; ++y) {
      for (int x = 0; x < Raster::kWidth; ++x) {
        if (shown.pixel(x, y) != PictureRgb(*image.Picture(), x, y)) {
          QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) differs").arg(x).arg(y)));
        }
      }
    }
  }

  void ScalesNearestNeighbourAtOtherRatios_data() {
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("2") << 2.0;
    QTest::newRow("1.5") << 1.5;
    QTest::newRow("1.25") << 1.25;
  }
  void ScalesNearestNeighbourAtOtherRatios() {
    QFETCH(qreal, ratio);
    TImage image;
    image.resize(Raster::kWidth, Raster::kHeight);
    PaintProbePattern(image.Canvas());
    const QImage shown = Render(image, ratio);
    // Every device pixel shows the picture pixel it falls in, unblended.
    for (int y = 0; y < shown.height(); ++y) {
      for (int x = 0; x < shown.width(); ++x) {
        // The picture pixel under the device pixel's centre; at a fractional ratio rounding may
        // pick a neighbour, but never a blend.
        const int px = qMin(int((x + 0.5) / ratio), Raster::kWidth - 1);
        const int py = qMin(int((y + 0.5) / ratio), Raster::kHeight - 1);
        const QRgb seen = shown.pixel(x, y);
        bool ok = false;
        for (int dy = -1; dy <= 1 && !ok; ++dy) {
          for (int dx = -1; dx <= 1 && !ok; ++dx) {
            const int nx = qBound(0, px + dx, Raster::kWidth - 1);
            const int ny = qBound(0, py + dy, Raster::kHeight - 1);
            ok = seen == PictureRgb(*image.Picture(), nx, ny);
          }
        }
        if (!ok) {
          QFAIL(qPrintable(QStringLiteral("device pixel (%1, %2) is %3, a colour of none of "
                                          "the picture pixels under it")
                               .arg(x)
                               .arg(y)
                               .arg(QColor(seen).name())));
        }
      }
    }
    if (ratio == 2.0) {
      // The red pixel (1, 2) covers exactly the device pixels (2..3, 4..5).
      QCOMPARE(shown.pixel(2, 4), qRgb(255, 0, 0));
      QCOMPARE(shown.pixel(3, 5), qRgb(255, 0, 0));
      QCOMPARE(shown.pixel(4, 4), qRgb(0, 0, 0));
    }
  }
};

}  // namespace gratings

QTEST_MAIN(gratings::ImageTest)
#include "image_test.moc"
