/*
 * Encodes the picture on the caller's thread, writes the bytes on a second one, and hands that
 * thread's exception back through error_, read only after the join.
 */
#include "window/picture_file.h"

#include <utility>

#include "saving/bmp_encoder.h"
#include "saving/file_writer.h"

namespace gratings {

PictureSave::PictureSave(const Raster& picture, std::string file_name,
                         std::chrono::milliseconds stall_limit, std::function<void()> on_end)
    : bytes_(EncodeBmp(picture)), file_name_(std::move(file_name)) {
  // Started in the body, once every member the thread uses is initialised.
  writer_ = std::thread([this, stall_limit, on_end = std::move(on_end)] {
    try {
      WriteFile(file_name_, bytes_, PipeWait::kFailAtOnce, nullptr,
                WriteLimits{stall_limit, &cancel_});
    } catch (...) {
      error_ = std::current_exception();
    }
    // Still on the writer thread: on_end must not throw, nor call Finish or destroy this object,
    // which would join the thread with itself.
    if (on_end) on_end();
  });
}

PictureSave::~PictureSave() {
  if (writer_.joinable()) {
    Cancel();
    writer_.join();
  }
}

void PictureSave::Finish() {
  if (writer_.joinable()) writer_.join();
  // The exchange empties error_, so a second Finish would return quietly.
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void SaveToFile(const Raster& picture, const std::string& file_name) {
  PictureSave(picture, file_name, std::chrono::milliseconds{0}, nullptr).Finish();
}

}  // namespace gratings
