// DoorGlyph: the close button's picture, an open door under a green exit light, 18 x 18
// pixels, drawn here in code. The icon holds the picture for the normal state and a greyed twin
// for the disabled state.
#ifndef GRATINGS_WINDOW_DOOR_GLYPH_H_
#define GRATINGS_WINDOW_DOOR_GLYPH_H_

#include <QIcon>

namespace gratings {

inline constexpr int kDoorGlyphSize = 18;

QIcon DoorGlyph();

}  // namespace gratings

#endif  // GRATINGS_WINDOW_DOOR_GLYPH_H_
