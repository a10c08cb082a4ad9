// XServer: an Xvfb server on a display it picks free, for the life of the object, for the
// window tests that need a real X server. The screen is `screen` ("WIDTHxHEIGHTxDEPTH");
// Display() is ":N" once the server accepts clients, or empty when it did not start.
//
// WindowManager: a window manager that draws frames and title bars (openbox) on a display, for
// the life of the object. Ready() is true once it manages the screen (it has announced itself
// on the root window), or false when it did not start within the timeout.
#ifndef GRATINGS_TESTS_SUPPORT_X_SERVER_H_
#define GRATINGS_TESTS_SUPPORT_X_SERVER_H_

#include <sys/types.h>

#include <string>

namespace gratings {

class XServer {
 public:
  explicit XServer(const std::string& screen = "1024x768x24");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  std::string Display() const { return display_.empty() ? display_ : ":" + display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

class WindowManager {
 public:
  explicit WindowManager(const std::string& display, int timeout_ms = 30000);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool Ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

}  // namespace gratings

#endif  // GRATINGS_TESTS_SUPPORT_X_SERVER_H_
