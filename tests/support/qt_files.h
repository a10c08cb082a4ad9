// Whole files for the Qt tests, by Qt path, and the picture file a save must write.
#ifndef GRATINGS_TESTS_SUPPORT_QT_FILES_H_
#define GRATINGS_TESTS_SUPPORT_QT_FILES_H_

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include "figure/raster.h"
#include "support/bmp_file.h"

namespace gratings {

// The whole content of a file, or "(cannot be read)" when it cannot be opened for reading (no
// picture file holds that text, so a comparison with one fails visibly).
inline QByteArray FileContents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot be read)");
}

// Creates or truncates a file and writes `contents`; false when that fails.
[[nodiscard]] inline bool WriteFileContents(const QString& path, const QByteArray& contents) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// The picture file of `picture` (ExpectedBmpFile), as Qt bytes.
inline QByteArray ExpectedBmp(const Raster& picture) {
  return QByteArray::fromStdString(ExpectedBmpFile(picture));
}

}  // namespace gratings

#endif  // GRATINGS_TESTS_SUPPORT_QT_FILES_H_
