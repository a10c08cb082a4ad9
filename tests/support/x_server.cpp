#include "support/x_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace gratings {

namespace {

// Whether a window manager has announced itself on the display's root window
// (_NET_SUPPORTING_WM_CHECK, set once it manages the screen).
bool WindowManagerAnnounced(xcb_connection_t* connection) {
  bool announced = false;
  if (xcb_connection_has_error(connection) == 0) {
    const char kName[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::strlen(kName), kName), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (atom != nullptr && atom->atom != XCB_ATOM_NONE && screen != nullptr) {
      xcb_get_property_reply_t* property = xcb_get_property_reply(
          connection,
          xcb_get_property(connection, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
          nullptr);
      announced = property != nullptr && xcb_get_property_value_length(property) == 4;
      std::free(property);
    }
    std::free(atom);
  }
  return announced;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace

XServer::XServer(const std::string& screen) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(pipe_fds[0]);
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, STDERR_FILENO);
    const std::string fd = std::to_string(pipe_fds[1]);
    // -noreset: the server keeps running as it is when its last client leaves, so that a
    // client connecting just then is not turned away by a reset.
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
           "tcp", "-noreset", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_fds[1]);
  // The server writes its display number when it is ready to accept clients.
  char c;
  while (pid_ > 0 && read(pipe_fds[0], &c, 1) == 1 && c != '\n') display_ += c;
  close(pipe_fds[0]);
}

XServer::~XServer() { Stop(pid_); }

WindowManager::WindowManager(const std::string& display, int timeout_ms) {
  pid_ = fork();
  if (pid_ == 0) {
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) {
      dup2(quiet, STDOUT_FILENO);
      dup2(quiet, STDERR_FILENO);
    }
    setenv("DISPLAY", display.c_str(), 1);
    execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid_ < 0) return;
  // A bounded poll: the window manager announces itself once it manages the screen. One
  // connection serves the whole poll, so that no reset of the server (as when its last client
  // leaves) can turn the window manager's own connection away.
  xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!(ready_ = WindowManagerAnnounced(connection)) &&
         std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, nullptr, WNOHANG) != 0) {  // it ended: there is none to wait for
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  xcb_disconnect(connection);
}

WindowManager::~WindowManager() { Stop(pid_); }

}  // namespace gratings
