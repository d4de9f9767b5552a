// The drives the program starts with: the environment's, and drive A: with
// the disks named on the command line in its changer. A disk named that
// does not exist, or a drive variable that cannot be used, is refused before
// the screen is taken over.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives/disk_changer.h"
#include "platform/drives/drives.h"

namespace mirnovet {

struct StartingDrives {
  Drives drives;
  std::unique_ptr<DiskChanger> changer;  // when disks were named
};

// nullopt, with what was refused and why in `error` (a line for each), when
// a disk named does not exist or a MIRNOVET_DRIVE_<L> is neither a directory
// nor a disk image of a known kind. Only the first disk is opened: the
// others wait for their turn in the changer, and one that is there but
// cannot be used is named when it comes.
std::optional<StartingDrives> PrepareDrives(const std::vector<std::string>& disks,
                                            std::string& error);

}  // namespace mirnovet
