#include "saving/file_attributes.h"

#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace gratings {

namespace {

// The names of the file's extended attributes; `ok` is false when they cannot be listed.
std::vector<std::string> ListAttributes(int fd, bool& ok) {
  ok = false;
  std::vector<char> buffer;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t size = flistxattr(fd, nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) {
        ok = true;  // a file system without attributes: there are none
        return {};
      }
      return {};
    }
    buffer.resize(static_cast<std::size_t>(size));
    const ssize_t got = flistxattr(fd, buffer.data(), buffer.size());
    if (got >= 0) {
      buffer.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return {};
  }
  std::vector<std::string> names;
  for (std::size_t i = 0; i < buffer.size();) {
    const std::string name(buffer.data() + i);
    i += name.size() + 1;
    if (!name.empty()) names.push_back(name);
  }
  ok = true;
  return names;
}

}  // namespace

bool CopyAttributes(int from, int to) {
  bool ok = false;
  const std::vector<std::string> wanted = ListAttributes(from, ok);
  if (!ok) return false;
  const std::vector<std::string> present = ListAttributes(to, ok);
  if (!ok) return false;
  // An inherited default ACL or a security label the old file lacked goes.
  for (const std::string& name : present) {
    if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() &&
        fremovexattr(to, name.c_str()) != 0) {
      return false;
    }
  }
  for (const std::string& name : wanted) {
    std::vector<char> value;
    ssize_t size = -1;
    for (int attempt = 0; attempt < 8; ++attempt) {
      size = fgetxattr(from, name.c_str(), nullptr, 0);
      if (size < 0) return false;
      value.resize(static_cast<std::size_t>(size));
      size = fgetxattr(from, name.c_str(), value.data(), value.size());
      if (size >= 0 || errno != ERANGE) break;
    }
    if (size < 0) return false;
    if (fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0) {
      // Setting a value the file already has may be refused (a security label): accept it.
      std::vector<char> current(static_cast<std::size_t>(size) + 1);
      const ssize_t have = fgetxattr(to, name.c_str(), current.data(), current.size());
      if (have != size || !std::equal(value.begin(), value.begin() + size, current.begin())) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace gratings
