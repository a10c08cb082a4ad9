#include "cli/parent_folders.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

namespace gratings {

void CreateParentFolders(const std::string& file_name) {
  const auto last = file_name.rfind('/');
  if (last == std::string::npos || last == 0) return;
  // Most names of a set share their folder, which is then there already: a look-up finds it
  // without the folder lock that mkdir takes even for a name that exists, which would make the
  // threads of a set wait for each other.
  const std::string folder = file_name.substr(0, last);
  struct stat st;
  if (stat(folder.c_str(), &st) == 0) return;
  // One mkdir makes the last level, or finds the name there after all.
  if (mkdir(folder.c_str(), 0777) == 0 || errno != ENOENT) return;
  for (std::size_t slash = file_name.find('/', 1); slash != std::string::npos && slash <= last;
       slash = file_name.find('/', slash + 1)) {
    if (file_name[slash - 1] == '/') continue;  // "a//b": the same folder again
    mkdir(file_name.substr(0, slash).c_str(), 0777);
  }
}

}  // namespace gratings
