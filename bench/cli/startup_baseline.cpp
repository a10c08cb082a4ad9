// The yardstick for gratings-render's start-up: a program that does nothing but start with Qt
// Core (it creates the application object, as any Qt Core command-line program does) and exit.
// scripts/measure-startup.sh times the renderer against it.
#include <QCoreApplication>

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  return 0;
}
