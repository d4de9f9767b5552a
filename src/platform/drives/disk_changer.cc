// The disks stay open while the program runs, so that a disk that was
// refused at start cannot turn up later, and one taken out is never read
// again.
#include "platform/drives/disk_changer.h"

namespace mirnovet {

void DiskChanger::InsertNext(Drives& drives) {
  if (inserted_ < disks_.size()) {
    drives.Insert(letter_, disks_[inserted_]);
    ++inserted_;
  } else {
    drives.Eject(letter_);
  }
}

}  // namespace mirnovet
