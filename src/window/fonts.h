// The window's two fonts, both regular size-for-size replacements for the layout's design fonts.
//
// WindowFont(): "ＭＳ Ｐゴシック" at 12 pixels where installed, otherwise IPAPGothic, which is
// drawn to the same metrics and covers the same Japanese characters. Used by the window, the
// menu, the close button and the pattern group.
//
// ImpactFont(): "Impact" at 16 pixels where installed. Otherwise a condensed bold sans
// (DejaVu Sans Condensed Bold, or whatever the system gives for it) at 16 pixels, narrowed
// just enough that every word of the layout's labels fits the width Impact gives it: the
// labels and buttons are sized for Impact's narrow letters, and the stand-in's own width would
// clip them. Used by the labels, the text fields and the two push buttons.
//
// Both need a QGuiApplication.
#ifndef GRATINGS_WINDOW_FONTS_H_
#define GRATINGS_WINDOW_FONTS_H_

#include <QFont>

namespace gratings {

QFont WindowFont();
QFont ImpactFont();

}  // namespace gratings

#endif  // GRATINGS_WINDOW_FONTS_H_
