#include "window/application_title.h"

#include <algorithm>

namespace gratings {

QString ApplicationTitle(const QString& program_file_path) {
  // Both separators count, so that a path written either way gives the same title.
  const qsizetype folder_end =
      std::max(program_file_path.lastIndexOf(u'/'), program_file_path.lastIndexOf(u'\\'));
  QString title = program_file_path.mid(folder_end + 1);
  const qsizetype dot = title.indexOf(u'.');
  if (dot >= 0) title.truncate(dot);
  if (title.isEmpty()) return title;
  // The first character is one or two UTF-16 units; everything after it is lowered.
  const qsizetype first_length = title.at(0).isHighSurrogate() && title.size() > 1 ? 2 : 1;
  return title.left(first_length) + title.mid(first_length).toLower();
}

}  // namespace gratings
