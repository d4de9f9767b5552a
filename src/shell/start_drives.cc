// Every disk is opened at start, so that a stack of disks with one bad
// among them is refused before the first is catalogued.
#include "shell/start_drives.h"

namespace mirnovet {

std::optional<StartingDrives> PrepareDrives(const std::vector<std::string>& disks,
                                            std::string& error) {
  std::vector<Disk> opened;
  for (const std::string& path : disks) {
    std::string reason;
    std::optional<Disk> disk = OpenDisk(path, reason);
    if (!disk) {
      error = "mirnovet: cannot use disk " + path + ": " + reason;
      return std::nullopt;
    }
    opened.push_back(std::move(*disk));
  }
  std::string refused;
  StartingDrives start{
      Drives::FromEnvironment(opened.empty() ? nullptr : &opened.front(), &refused), nullptr};
  if (!refused.empty()) {
    error = "mirnovet: cannot use " + refused;
    return std::nullopt;
  }
  if (!opened.empty()) start.changer = std::make_unique<DiskChanger>('A', std::move(opened));
  return start;
}

}  // namespace mirnovet
