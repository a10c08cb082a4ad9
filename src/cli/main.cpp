// gratings-render: renders one grating figure from the command line and writes its picture
// file. See render_command.h for the options' meaning and the exit status.
#include <QCoreApplication>

#include <csignal>
#include <cstdio>

#include "cli/render_command.h"

int main(int argc, char* argv[]) {
  // A closed pipe on standard output becomes a write error with its message, not a silent
  // death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("gratings-render");
  QCoreApplication::setApplicationVersion(GRATINGS_VERSION);
  return gratings::RunRenderCommand(QCoreApplication::arguments(), stdout, stderr);
}
