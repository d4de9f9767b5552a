// A fresh temporary directory for one test, removed with everything in it
// when the test ends, with helpers to fill it.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace mirnovet::testing {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& path() const { return path_; }
  // The host path of `relative` inside the tree.
  std::string At(std::string_view relative) const;
  // Writes a file, making the directories it lies in.
  void WriteFile(std::string_view relative, std::string_view content) const;
  void MakeDirectory(std::string_view relative) const;
  // Sets the modification time of `relative` to `localTime` ("YYYY-MM-DD HH:MM").
  void SetTime(std::string_view relative, std::string_view localTime) const;
  std::string ReadFile(std::string_view relative) const;
  bool Exists(std::string_view relative) const;

 private:
  std::string path_;
};

}  // namespace mirnovet::testing
