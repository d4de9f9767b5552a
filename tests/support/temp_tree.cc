// Temporary directory trees for tests.
#include "support/temp_tree.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mirnovet::testing {

// Gives a test a directory of its own under the system's temporary directory and deletes it on
// destruction. The helpers take paths relative to that root and resolve them through At. Failures
// to write a file or set a time are thrown, while reading a file that cannot be opened yields an
// empty string.
TempTree::TempTree() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mirnovet-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so pattern holds the real path afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempTree::~TempTree() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing filesystem_error, which would end the
  // process if it left a destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempTree::At(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void TempTree::WriteFile(std::string_view relative, std::string_view content) const {
  std::filesystem::create_directories(std::filesystem::path(At(relative)).parent_path());
  std::ofstream file(At(relative), std::ios::binary);
  file << content;
  if (!file) throw std::runtime_error("cannot write " + At(relative));
}

void TempTree::MakeDirectory(std::string_view relative) const {
  std::filesystem::create_directories(At(relative));
}

void TempTree::SetTime(std::string_view relative, std::string_view localTime) const {
  std::tm fields{};
  if (strptime(std::string(localTime).c_str(), "%Y-%m-%d %H:%M", &fields) == nullptr) {
    throw std::runtime_error("bad time");
  }
  // Lets mktime work out whether summer time applies; the 0 from initialisation would claim that
  // it does not.
  fields.tm_isdst = -1;
  const utimbuf times{mktime(&fields), mktime(&fields)};
  if (utime(At(relative).c_str(), &times) != 0) throw std::runtime_error("utime failed");
}

std::string TempTree::ReadFile(std::string_view relative) const {
  std::ifstream file(At(relative), std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

bool TempTree::Exists(std::string_view relative) const {
  struct stat info {};
  // lstat does not follow links, so a dangling symbolic link counts as existing.
  return lstat(At(relative).c_str(), &info) == 0;
}

}  // namespace mirnovet::testing
