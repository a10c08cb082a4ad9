/*
 * Gives tests a private folder and whole-file helpers. Failures surface in different ways:
 * creating the folder throws, removing it records a test failure instead of throwing from a
 * destructor, and reading or listing returns an empty optional.
 */
#include "support/test_files.h"

#include <dirent.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace gratings {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + ".XXXXXX")).string();
  // mkdtemp replaces the six X's in place, so afterwards the pattern holds the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Tests take write permission away to make saving fail; give it back so removal succeeds.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  // The iterator enters a subfolder only when it advances, after the loop body has restored that
  // folder's permissions, so locked subfolders are reached too.
  for (const auto& entry : fs::recursive_directory_iterator(path_, ignored))
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  std::error_code error;
  fs::remove_all(path_, error);
  if (error) ADD_FAILURE() << "cannot remove " << path_ << ": " << error.message();
}

std::string TempFolder::Full(const std::string& name) const {
  return name.empty() ? std::string() : path_ + "/" + name;
}

void RemoveEverythingIn(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool WriteWholeFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing flushes the buffer, so a write that fails only then, as on a full disk, still turns
  // the result false.
  out.close();
  return out.good();
}

std::optional<std::set<std::string>> NamesInFolder(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::set<std::string> names;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.insert(name);
  }
  closedir(dir);
  return names;
}

}  // namespace gratings
