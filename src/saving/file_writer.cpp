#include "saving/file_writer.h"

#include "saving/atomic_file_writer.h"

namespace gratings {

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes, PipeWait pipe) {
  WriteFileForTest(path, bytes, pipe, {});
}

void WriteFileForTest(const std::string& path, std::span<const std::uint8_t> bytes,
                      PipeWait /*pipe*/, const WriteFunction& write_fn) {
  WriteFileAtomically(path, bytes, write_fn);
}

}  // namespace gratings
