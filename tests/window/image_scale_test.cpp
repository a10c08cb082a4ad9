// The picture control at the device pixel ratio this process runs at (QT_SCALE_FACTOR, one
// CTest test per ratio): each figure pixel is an n x n block of device pixels, n the whole part
// of the ratio (at least 1), and the control is the picture's size.
#include <QImage>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QPixmap>
#include <QTest>

#include <algorithm>
#include <cmath>

#include "support/form_probe.h"

namespace gratings {

class ImageScaleTest : public QObject {
  Q_OBJECT

 private slots:
  void ShowsEveryFigurePixelAsAWholeBlock() {
    bool given = false;
    const double ratio = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&given);
    QVERIFY2(given, "run with QT_SCALE_FACTOR set");
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    QTRY_VERIFY(form.Image1->DisplayUpToDate());
    QCOMPARE(form.Image1->devicePixelRatioF(), ratio);

    const int n = std::max(1, static_cast<int>(ratio));  // the whole part
    const int logical = static_cast<int>(std::ceil(500.0 * n / ratio - 1e-9));
    QTRY_COMPARE(form.Image1->size(), QSize(logical, logical));

    const QImage shot = form.Image1->grab().toImage();
    QVERIFY2(shot.width() >= 500 * n && shot.height() >= 500 * n,
             qPrintable(QString("%1 x %2").arg(shot.width()).arg(shot.height())));
    const std::unique_ptr<Raster> picture = probe.PictureCopy();
    QVERIFY(picture != nullptr);
    int wrong = 0;
    for (int y = 0; y < 500 * n; ++y) {
      for (int x = 0; x < 500 * n; ++x) {
        const Rgb expected = picture->Pixel(x / n, y / n);
        const QRgb shown = shot.pixel(x, y);
        if (qRed(shown) != expected.red || qGreen(shown) != expected.green ||
            qBlue(shown) != expected.blue) {
          ++wrong;
        }
      }
    }
    QCOMPARE(wrong, 0);
  }

  // The window starts within the room its screen has (the offscreen screen is 800 x 600
  // device pixels, so at a ratio of 2 and more the page is larger than the room): the scroll
  // area then scrolls the page, and the picture keeps its size.
  void TheWindowStartsWithinItsScreen() {
    FormProbe probe;
    TForm1& form = *probe.form;
    QVERIFY(probe.ShowActive());
    const QSize room = form.screen()->availableGeometry().size();
    QVERIFY2(form.frameGeometry().width() <= room.width() &&
                 form.frameGeometry().height() <= room.height(),
             qPrintable(QString("%1 x %2 in %3 x %4")
                            .arg(form.frameGeometry().width())
                            .arg(form.frameGeometry().height())
                            .arg(room.width())
                            .arg(room.height())));
    const bool page_fits = room.width() >= TForm1::kClientWidth &&
                           room.height() >= TForm1::kClientHeight + TForm1::kMenuBarHeight;
    if (!page_fits) {
      QVERIFY(form.ScrollArea()->horizontalScrollBar()->isVisible() ||
              form.ScrollArea()->verticalScrollBar()->isVisible());
    }
    QTRY_COMPARE(form.Image1->size(), form.Image1->PictureSize());
  }
};

}  // namespace gratings

QTEST_MAIN(gratings::ImageScaleTest)
#include "image_scale_test.moc"
