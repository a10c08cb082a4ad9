// Files for tests: a fresh temporary folder that is removed with everything in it, and whole-file
// reading, writing and listing. Paths are plain byte strings, passed to the kernel as they are.
#ifndef GRATINGS_TESTS_SUPPORT_TEST_FILES_H_
#define GRATINGS_TESTS_SUPPORT_TEST_FILES_H_

#include <optional>
#include <set>
#include <string>

namespace gratings {

// A fresh, empty folder under the system's temporary folder, named after `prefix`. The
// destructor makes everything in it writable again and removes it all; a test fails if that
// does not succeed.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "gratings-test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder's own path.
  const std::string& Path() const { return path_; }
  // The path of `name` inside the folder; an empty name stays empty (no file at all).
  std::string Full(const std::string& name) const;

 private:
  std::string path_;
};

// Removes everything inside `folder`, leaving it empty.
void RemoveEverythingIn(const std::string& folder);

// The whole content of a file, or nothing when it cannot be opened for reading.
std::optional<std::string> ReadWholeFile(const std::string& path);

// Creates or truncates a file and writes `content`; false when that fails.
[[nodiscard]] bool WriteWholeFile(const std::string& path, const std::string& content);

// The names in a folder, without "." and ".."; nothing when it is not a folder that can be
// read (so an empty folder and a missing one differ).
std::optional<std::set<std::string>> NamesInFolder(const std::string& folder);

}  // namespace gratings

#endif  // GRATINGS_TESTS_SUPPORT_TEST_FILES_H_
