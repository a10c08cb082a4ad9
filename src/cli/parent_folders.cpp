#include "cli/parent_folders.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

namespace gratings {

void CreateParentFolders(const std::string& file_name) {
  const auto last = file_name.rfind('/');
  if (last == std::string::npos || last == 0) return;
  // Most names of a set share their folder: one mkdir finds it there (or makes the last level).
  if (mkdir(file_name.substr(0, last).c_str(), 0777) == 0 || errno != ENOENT) return;
  for (std::size_t slash = file_name.find('/', 1); slash != std::string::npos && slash <= last;
       slash = file_name.find('/', slash + 1)) {
    if (file_name[slash - 1] == '/') continue;  // "a//b": the same folder again
    mkdir(file_name.substr(0, slash).c_str(), 0777);
  }
}

}  // namespace gratings
