// libFuzzer target: resolves arbitrary DOS paths (and changes directory by
// them) on drives mapped to a small tree; aborts when a resolved host path
// could lead outside its drive or does not match its components.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_tree.h"
#include "platform/drives/drives.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

const mirnovet::fuzzing::FuzzTree& Tree() {
  static const mirnovet::fuzzing::FuzzTree tree;
  return tree;
}

void CheckResolved(const mirnovet::Drives& drives, const mirnovet::ResolvedPath& path,
                   mirnovet::ResolveMode mode) {
  std::string expected = drives.HostRoot(path.drive);
  Check(!expected.empty());
  for (const std::string& component : path.components) {
    Check(!component.empty() && component != "." && component != "..");
    Check(component.find('/') == std::string::npos && component.find('\0') == std::string::npos);
    expected += '/';
    expected += component;
  }
  Check(path.hostPath == expected);
  struct stat info {};
  if (mode == mirnovet::ResolveMode::kExisting) Check(::stat(path.hostPath.c_str(), &info) == 0);
}

}  // namespace

// The first byte picks the mode and whether the rest, up to its first ';',
// is first made the current directory.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  mirnovet::Drives drives;
  drives.Map('A', Tree().root());
  drives.Map('C', Tree().root() + "/SUB");
  drives.SetCurrent('A', "SUB");
  if ((flags & 2) != 0) {
    const std::size_t split = text.find(';');
    const std::string_view directory = text.substr(0, split);
    text = split == std::string_view::npos ? std::string_view{} : text.substr(split + 1);
    const char drive = drives.DriveOf(directory);
    if (drives.ChangeDirectory(directory)) {
      Check(drives.CurrentDirectory(drive).size() <= mirnovet::Drives::kMaxDirectoryLength);
    }
    Check(drives.CurrentDrive() == 'A');
  }
  const auto mode =
      (flags & 1) != 0 ? mirnovet::ResolveMode::kCreate : mirnovet::ResolveMode::kExisting;
  if (const auto path = drives.Resolve(text, mode)) CheckResolved(drives, *path, mode);
  return 0;
}
