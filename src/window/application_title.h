// ApplicationTitle: the program's title, the caption of every error box.
//
// Derived from the program file's path: the file name without its folder and without
// everything from its first "." on, with every character after the first turned to lower
// case and the first character left as it is ("/usr/bin/gratings" gives "gratings",
// "C:\\Tools\\GRATINGS.EXE" would give "Gratings"). The program never sets a title of its own.
#ifndef GRATINGS_WINDOW_APPLICATION_TITLE_H_
#define GRATINGS_WINDOW_APPLICATION_TITLE_H_

#include <QString>

namespace gratings {

QString ApplicationTitle(const QString& program_file_path);

}  // namespace gratings

#endif  // GRATINGS_WINDOW_APPLICATION_TITLE_H_
