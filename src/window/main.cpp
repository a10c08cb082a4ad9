// gratings: the window program. Opens Form1, which draws the default figure, and runs until the
// window is closed.
//
// Without a display to open the window on (none named, or the one named cannot be reached),
// it says so in one line on standard error, naming the display it tried when one was named
// (escaped as the renderer's error lines are), and ends with status 1. When the window system
// fails otherwise (a platform plugin that does not exist or cannot start, such as wayland
// where there is none), the line says so with Qt's own reasons. Qt itself would print
// several lines about its platform plugins and abort.
#include <QApplication>
#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/escaping.h"
#include "runtime/exit_status.h"
#include "runtime/standard_streams.h"
#include "window/form1.h"

namespace {

// The no-display line; `tried` is the display named (DISPLAY or -display), or empty.
std::string NoDisplay(const QString& tried) {
  std::string line = "gratings: no display to open the window on";
  if (!tried.isEmpty()) {
    line += " (display \"" + gratings::EscapeForLine(tried.toStdString()) + "\" cannot be reached)";
  }
  return line + "; gratings-render writes the same picture without one\n";
}

// Qt's messages while the application starts, held back until it is known whether the window
// system could be reached.
struct HeldMessage {
  QtMsgType type;
  QByteArray category;
  QString text;
};
std::vector<HeldMessage> held_messages;

// The one line that says why the window system could not be started. The X11 platform that
// cannot reach a display is the usual case, "no display"; any other failure is told with what
// Qt said about it (its platform messages, else the first line of its fatal message).
std::string StartUpFailure(const QString& fatal_text) {
  // Qt's X11 platform names the display it tried after this, nothing when none was named.
  static const QString kCouldNotConnect = QStringLiteral("could not connect to display ");
  QStringList reasons;
  for (const HeldMessage& message : held_messages) {
    if (!message.category.startsWith("qt.qpa")) continue;
    if (message.category == "qt.qpa.xcb" && message.text.startsWith(kCouldNotConnect)) {
      return NoDisplay(message.text.mid(kCouldNotConnect.size()));
    }
    reasons << message.text.simplified();
  }
  if (reasons.isEmpty()) reasons << fatal_text.section('\n', 0, 0).simplified();
  return "gratings: the window system could not be started: " +
         reasons.join("; ").toStdString() + "\n";
}

// Qt ends the program with a fatal message when it cannot start its window system; that is
// the only fatal message it sends while the application starts.
void StartUpMessages(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg) {
    const std::string line = StartUpFailure(text);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(gratings::ExitCode(gratings::ExitStatus::kFailure));
  }
  held_messages.push_back({type, QByteArray(context.category), text});
}

}  // namespace

int main(int argc, char* argv[]) {
  if (!gratings::OpenMissingStandardStreams()) {
    return gratings::ExitCode(gratings::ExitStatus::kFailure);
  }
  const QtMessageHandler previous = qInstallMessageHandler(StartUpMessages);
  QApplication app(argc, argv);
  qInstallMessageHandler(previous);
  // Started: what Qt had to say goes out as usual.
  for (const HeldMessage& message : held_messages) {
    const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
    if (previous != nullptr) {
      previous(message.type, context, message.text);
    } else {
      std::fprintf(stderr, "%s\n", qUtf8Printable(message.text));
    }
  }
  held_messages.clear();

  gratings::TForm1 Form1;
  Form1.show();
  return QApplication::exec();
}
