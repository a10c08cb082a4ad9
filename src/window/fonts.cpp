#include "window/fonts.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QStringList>

#include "window/label_words.h"

namespace gratings {

namespace {

bool Installed(const QString& family) { return QFontDatabase::families().contains(family); }

// Whether the ink of every label's word lies inside the label's width, the width Impact gives
// the word at 16 pixels.
bool WordsFit(const QFont& font) {
  const QFontMetrics metrics(font);
  for (const LabelWord& word : kLabelWords) {
    const QRect ink = metrics.tightBoundingRect(
        QString::fromLatin1(word.text.data(), qsizetype(word.text.size())));
    if (ink.left() < 0 || ink.right() >= word.width) return false;
  }
  return true;
}

// The widest stretch (percent) at which the words fit. Glyphs widen with the stretch, so a
// bisection over Qt's range finds it.
int FittingStretch(QFont font) {
  int low = 1, high = 400;
  while (low < high) {
    const int mid = (low + high + 1) / 2;
    font.setStretch(mid);
    if (WordsFit(font)) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return low;
}

}  // namespace

QFont WindowFont() {
  QFont font;
  // "MS PGothic" is the same family under its Western name.
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                    QStringLiteral("IPAPGothic")});
  font.setPixelSize(12);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

QFont ImpactFont() {
  if (Installed(QStringLiteral("Impact"))) {
    QFont font(QStringLiteral("Impact"));
    font.setPixelSize(16);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
  }
  QFont font(QStringLiteral("DejaVu Sans Condensed"));
  font.setPixelSize(16);
  font.setBold(true);
  static const int stretch = FittingStretch(font);
  font.setStretch(stretch);
  return font;
}

}  // namespace gratings
