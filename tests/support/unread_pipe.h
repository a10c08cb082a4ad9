// A named pipe with a reader that never reads, held open while it lives: a file that a writer
// can open but that takes no byte once the pipe's buffer is full (64 KiB on Linux).
#ifndef GRATINGS_TESTS_SUPPORT_UNREAD_PIPE_H_
#define GRATINGS_TESTS_SUPPORT_UNREAD_PIPE_H_

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace gratings {

class UnreadPipe {
 public:
  explicit UnreadPipe(const std::string& path) {
    if (mkfifo(path.c_str(), 0600) == 0) reader_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  }
  UnreadPipe(const UnreadPipe&) = delete;
  UnreadPipe& operator=(const UnreadPipe&) = delete;
  ~UnreadPipe() {
    if (reader_ >= 0) close(reader_);
  }
  bool Open() const { return reader_ >= 0; }

 private:
  int reader_ = -1;
};

}  // namespace gratings

#endif  // GRATINGS_TESTS_SUPPORT_UNREAD_PIPE_H_
