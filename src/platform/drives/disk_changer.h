// The disk changer: one drive given a stack of disks holds one of them at a
// time, the first at start, and takes the next when asked; after the last
// it is empty and not ready.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/drives/disk.h"
#include "platform/drives/drives.h"

namespace mirnovet {

class DiskChanger {
 public:
  // The drive holds the first of `disks` already: it was put in with the
  // other drives at start (Drives::FromEnvironment's `driveA`).
  DiskChanger(char letter, std::vector<Disk> disks)
      : letter_(letter), disks_(std::move(disks)), inserted_(disks_.empty() ? 0 : 1) {}

  char Drive() const { return letter_; }
  // Takes the disk out and puts the next one in; after the last disk the
  // drive stays empty.
  void InsertNext(Drives& drives);
  // How many disks have been put in so far, the one in the drive included.
  std::size_t Inserted() const { return inserted_; }

 private:
  char letter_;
  std::vector<Disk> disks_;
  std::size_t inserted_;
};

}  // namespace mirnovet
