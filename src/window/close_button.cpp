/*
 * Everything the button does is set up once, in its constructor.
 */
#include "window/close_button.h"

#include <QSize>

#include "window/door_glyph.h"

namespace gratings {

TCloseButton::TCloseButton(QWidget* parent) : QPushButton(QStringLiteral("閉じる(&C)"), parent) {
  setIcon(DoorGlyph());
  setIconSize(QSize(kDoorGlyphSize, kDoorGlyphSize));
  setAutoDefault(false);
  setDefault(false);
  // window() is looked up at each click, so a later change of parent is followed.
  connect(this, &QPushButton::clicked, this, [this] { window()->close(); });
}

}  // namespace gratings
