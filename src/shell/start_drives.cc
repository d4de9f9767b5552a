// A stack of disks is looked at, not opened, at start: a name that leads
// nowhere is refused then, all such at once, and the first disk goes in.
#include "shell/start_drives.h"

namespace mirnovet {

std::optional<StartingDrives> PrepareDrives(const std::vector<std::string>& disks,
                                            std::string& error) {
  if (std::string missing = MissingDisks(disks); !missing.empty()) {
    error = std::move(missing);
    return std::nullopt;
  }
  std::string refused;
  StartingDrives start{Drives::FromEnvironment(nullptr, &refused, !disks.empty()), nullptr};
  if (!refused.empty()) {
    error = "mirnovet: cannot use " + refused;
    return std::nullopt;
  }
  if (!disks.empty()) {
    start.changer = std::make_unique<DiskChanger>('A', disks);
    start.changer->InsertNext(start.drives);
  }
  return start;
}

}  // namespace mirnovet
