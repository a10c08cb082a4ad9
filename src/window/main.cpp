// gratings: the window program. Opens Form1, which draws the default figure, and runs until the
// window is closed.
#include <QApplication>

#include "window/form1.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  gratings::TForm1 Form1;
  Form1.show();
  return QApplication::exec();
}
