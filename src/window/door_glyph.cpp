#include "window/door_glyph.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace gratings {

namespace {

QImage DrawDoor() {
  QImage image(kDoorGlyphSize, kDoorGlyphSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);

  // The exit light: a green lamp with a white mark, above the door.
  p.fillRect(5, 0, 9, 4, QColor(0x00, 0x80, 0x00));
  p.fillRect(7, 1, 5, 2, QColor(0x40, 0xE0, 0x40));
  p.fillRect(9, 1, 1, 2, Qt::white);

  // The door frame and the dark room behind the open door.
  p.fillRect(6, 5, 9, 13, QColor(0x40, 0x40, 0x40));
  p.fillRect(7, 6, 7, 12, Qt::black);

  // The door leaf, swung open towards the viewer on hinges at the frame's left side.
  const QPolygon leaf({QPoint(7, 6), QPoint(2, 8), QPoint(2, 17), QPoint(7, 17)});
  p.setPen(QColor(0x60, 0x30, 0x00));
  p.setBrush(QColor(0xB0, 0x68, 0x20));
  p.drawPolygon(leaf);
  p.setPen(QColor(0xFF, 0xD0, 0x00));
  p.drawPoint(3, 12);  // the handle
  p.end();
  return image;
}

// The disabled look: every pixel turned to a light grey of its own brightness.
QImage Greyed(QImage image) {
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      const int grey = 128 + qGray(c) / 2;
      image.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(c)));
    }
  }
  return image;
}

}  // namespace

QIcon DoorGlyph() {
  const QImage door = DrawDoor();
  QIcon icon;
  icon.addPixmap(QPixmap::fromImage(door), QIcon::Normal);
  icon.addPixmap(QPixmap::fromImage(Greyed(door)), QIcon::Disabled);
  return icon;
}

}  // namespace gratings
