// A small directory tree for the fuzz targets that touch the file system:
// made once per process under the temporary directory, removed at exit.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace mirnovet::fuzzing {

// <temp>/mirnovet-fuzz.XXXXXX/drive: holds an archive, a case pair, a long
// name and a few directories; the fuzz targets map drives inside "drive",
// so that anything written outside it shows up as a stray entry in the
// parent directory.
class FuzzTree {
 public:
  FuzzTree() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "mirnovet-fuzz.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    outer_ = pattern;
    root_ = outer_ + "/drive";
    Fill();
  }
  ~FuzzTree() {
    std::error_code ignored;
    std::filesystem::remove_all(outer_, ignored);
  }
  FuzzTree(const FuzzTree&) = delete;
  FuzzTree& operator=(const FuzzTree&) = delete;

  const std::string& root() const { return root_; }
  const std::string& outer() const { return outer_; }

  // Makes the tree as it was at the start again.
  void Reset() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
    Fill();
  }

  // True when nothing but "drive" lies in the outer directory.
  bool NothingOutside() const {
    for (const auto& entry : std::filesystem::directory_iterator(outer_)) {
      if (entry.path().filename() != "drive") return false;
    }
    return true;
  }

 private:
  void Fill() const {
    namespace fs = std::filesystem;
    fs::create_directories(root_ + "/SUB/DEEPER");
    fs::create_directories(root_ + "/Long Directory Name/x");
    fs::create_directories(root_ + "/sub2");
    Write("/T.ARC",
          std::string("\x1a\x02T.TXT\0\0\0\0\0\0\0\0\x01\0\0\0\0\0\0\0\0\0\x01\0\0\0x\x1a\0", 31));
    Write("/readme.txt", "lower");
    Write("/README.TXT", "upper");
    Write("/SUB/archive.with.dots.arc", "");
    Write("/SUB/DEEPER/A.ARC", "\x1a");
  }
  void Write(const std::string& relative, const std::string& content) const {
    std::ofstream(root_ + relative, std::ios::binary) << content;
  }

  std::string outer_;
  std::string root_;
};

}  // namespace mirnovet::fuzzing
