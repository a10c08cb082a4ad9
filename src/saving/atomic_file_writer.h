// Former name of WriteFile (saving/file_writer.h), kept until its last caller moves over.
#ifndef GRATINGS_SAVING_ATOMIC_FILE_WRITER_H_
#define GRATINGS_SAVING_ATOMIC_FILE_WRITER_H_

#include <cstdint>
#include <span>
#include <string>

#include "saving/file_writer.h"

namespace gratings {

inline void WriteFileAtomically(const std::string& file_name,
                                std::span<const std::uint8_t> content) {
  WriteFile(file_name, content);
}

}  // namespace gratings

#endif  // GRATINGS_SAVING_ATOMIC_FILE_WRITER_H_
