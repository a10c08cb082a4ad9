// The picture control: created on first use, shown at natural size, never smoothed.
#include <QColor>
#include <QImage>
#include <QSet>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <vector>

#include "figure/canvas.h"
#include "figure/draw_figure.h"
#include "figure/raster.h"
#include "runtime/errors.h"
#include "support/form_probe.h"
#include "window/image.h"
#include "window/radio_group.h"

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

// The picture converted by Qt itself, the reference for the display form.
QImage QtConverted(const Raster& picture) {
  const QImage view(picture.Bytes(), Raster::kWidth, Raster::kHeight, Raster::kRowBytes,
                    QImage::Format_BGR888);
  return view.convertToFormat(QImage::Format_RGB32);
}

// Records, for each paint event of a widget, whether the control's display form was already
// up to date when it began.
class PaintWatcher : public QObject {
 public:
  explicit PaintWatcher(TImage& image) : image_(image) { image.installEventFilter(this); }
  std::vector<bool> up_to_date;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) up_to_date.push_back(image_.DisplayUpToDate());
    return false;
  }

 private:
  TImage& image_;
};

QImage Render(TImage& image, qreal device_pixel_ratio) {
  QImage target(qCeil(image.width() * device_pixel_ratio),
                qCeil(image.height() * device_pixel_ratio), QImage::Format_RGB32);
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

  void ShowsTheWindowBackgroundBesideAndBeforeThePicture() {
    TImage image;
    image.resize(Raster::kWidth + 40, Raster::kHeight + 20);
    const QRgb background = image.palette().window().color().rgb();
    QCOMPARE(Render(image, 1.0).pixel(10, 10), background);  // no picture yet
    image.Canvas().Pixels(Raster::kWidth - 1, 0) = 0;
    const QImage shown = Render(image, 1.0);
    QCOMPARE(shown.pixel(Raster::kWidth - 1, 0), qRgb(0, 0, 0));
    QCOMPARE(shown.pixel(Raster::kWidth, 0), background);
    QCOMPARE(shown.pixel(0, Raster::kHeight), background);
    QCOMPARE(shown.pixel(Raster::kWidth + 39, Raster::kHeight + 19), background);
  }

  void DisplayFormEqualsQtsOwnConversion() {
    TImage image;  // never shown: the display form is kept up to date without any paint
    TCanvas& canvas = image.Canvas();
    // Every grey level, then colours whose channels differ, in every position of a
    // sixteen-pixel step (the row is 500 pixels, so steps also cross from one row to the next).
    for (int i = 0; i < Raster::kWidth * Raster::kHeight; ++i) {
      const int x = i % Raster::kWidth, y = i / Raster::kWidth;
      if (i < 256) {
        canvas.Pixels(x, y) = GreyColor(i);
      } else {
        const std::uint32_t v = std::uint32_t(i) * 2654435761u;  // spreads over all colours
        canvas.Pixels(x, y) = TColor(v & 0xFFFFFF);
      }
    }
    QVERIFY(!image.DisplayUpToDate());
    QTRY_VERIFY(image.DisplayUpToDate());
    QCOMPARE(image.Display(), QtConverted(*image.Picture()));
  }

  // After a redraw, complete or stopped by an error part-way, the control shows exactly the
  // picture as painted, and the paint that shows it finds the display form already converted.
  void ShowsThePictureAfterARedraw_data() {
    QTest::addColumn<int>("pattern");
    QTest::addColumn<QString>("inset_period");
    QTest::newRow("plaid") << 0 << "32";
    QTest::newRow("horizontal") << 2 << "7";
    QTest::newRow("vertical, error part-way") << 1 << "0";
    QTest::newRow("plaid, error part-way") << 0 << "0";
  }
  void ShowsThePictureAfterARedraw() {
    QFETCH(int, pattern);
    QFETCH(QString, inset_period);
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    QTRY_COMPARE(probe.PaintCount(), 2);  // the first activation's redraw
    QTRY_VERIFY(form.Image1->DisplayUpToDate());  // showing the default picture
    PaintWatcher watcher(*form.Image1);

    TFigureParams params;
    params.Pattern = pattern;
    params.InsetPeriod = inset_period.toInt();
    form.RadioGroup1->SetItemIndex(pattern);
    form.Edit9->setText(inset_period);
    const std::size_t paints_before = watcher.up_to_date.size();
    form.Button1->click();
    QCOMPARE(probe.error_texts.size(), params.InsetPeriod == 0 ? 1 : 0);
    QTRY_VERIFY(watcher.up_to_date.size() > paints_before);
    for (std::size_t i = paints_before; i < watcher.up_to_date.size(); ++i) {
      QVERIFY2(watcher.up_to_date[i], "a paint event had to convert the picture");
    }

    // The picture DrawFigure leaves on the default one, up to its error if it stops.
    auto expected = ExpectedPicture(TFigureParams{});
    {
      TCanvas canvas(*expected);
      try {
        DrawFigure(canvas, params);
      } catch (const Exception&) {
      }
    }
    QVERIFY(*form.Image1->Picture() == *expected);
    QCOMPARE(form.Image1->grab().toImage().convertToFormat(QImage::Format_RGB32),
             QtConverted(*expected));
  }
};

}  // namespace gratings

QTEST_MAIN(gratings::ImageTest)
#include "image_test.moc"
