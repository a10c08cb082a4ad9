// PictureSave: one save of the picture as the program's 750,054-byte BMP file (EncodeBmp,
// whatever the file name's extension), written on a thread of its own so that its caller (the
// window) goes on meanwhile.
//
//   PictureSave(picture, file_name, stall_limit, on_end)
//               encodes the picture as it is at the call, then writes it with WriteFile on a
//               thread of its own: a named pipe with no reader fails at once, and a file that
//               takes no byte for `stall_limit` (a pipe whose reader does not read, a stalled
//               device) fails with EWriteError. `on_end` runs on that thread once the write
//               has ended, either way; it must be safe to call from another thread.
//   Cancel()    ends the write as a failed one, at the next piece written or within a tenth
//               of a second of waiting; safe to call from any thread, at any time.
//   Cancelled() whether Cancel was called.
//   Finish()    waits for the thread, then throws what the writer threw: EFCreateError naming
//               `file_name` exactly as passed when the file cannot be written, EWriteError when
//               its content could not be stored completely (or the save was cancelled). Call it
//               once; the destructor cancels and waits when it was not called.
//
// Every failed save leaves a previous file of that name with its content and no temporary file
// (file_writer.h says how a save keeps the old file, its owner, mode and links).
//
// SaveToFile: the same save, waited for (no stall limit).
#ifndef GRATINGS_WINDOW_PICTURE_FILE_H_
#define GRATINGS_WINDOW_PICTURE_FILE_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "figure/raster.h"

namespace gratings {

class PictureSave {
 public:
  PictureSave(const Raster& picture, std::string file_name, std::chrono::milliseconds stall_limit,
              std::function<void()> on_end);
  ~PictureSave();

  PictureSave(const PictureSave&) = delete;
  PictureSave& operator=(const PictureSave&) = delete;

  void Cancel() { cancel_ = true; }
  bool Cancelled() const { return cancel_; }
  void Finish();

 private:
  const std::vector<std::uint8_t> bytes_;
  const std::string file_name_;
  std::atomic<bool> cancel_{false};
  std::exception_ptr error_;
  std::thread writer_;
};

void SaveToFile(const Raster& picture, const std::string& file_name);

}  // namespace gratings

#endif  // GRATINGS_WINDOW_PICTURE_FILE_H_
