// The disk changer: one drive given a stack of disks holds one of them at a
// time, each opened only when its turn comes and closed when it is taken
// out; after the last the drive is empty and not ready. A hard-disk image
// is as many disks as it holds volumes.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives/disk.h"
#include "platform/drives/drives.h"

namespace mirnovet {

// One disk of a stack: the file or directory named, and which of its
// volumes.
struct DiskReference {
  std::string path;
  std::size_t volume = 0;
};

// "mirnovet: cannot use disk PATH: reason" for every one of `disks` that
// does not exist (or cannot be looked at), a line each without the last
// line end; "" when they all exist. Only a look is taken: nothing is opened.
std::string MissingDisks(const std::vector<std::string>& disks);

class DiskChanger {
 public:
  // How a disk is opened: OpenCountedDisk, or a stand-in in tests. A disk
  // that cannot be opened comes back as nullopt, or as a Disk without
  // files that still counts the image's volumes; `error` says why.
  using Opener =
      std::function<std::optional<Disk>(const std::string& path, std::string& error, std::size_t)>;

  // How many volumes of the image or directory at a path are to be passed
  // by without opening it: all of them, or 0 to open it as usual.
  using PassBy = std::function<std::size_t(const std::string& path)>;

  // The drive starts empty: InsertNext puts the first of `paths` in.
  DiskChanger(char letter, std::vector<std::string> paths, Opener open = DefaultOpener());

  // Asks `passBy` of each path before its first volume is opened; a path
  // passed by is held volume after volume (Holding, PassedBy) with nothing
  // in the drive.
  void SetPassBy(PassBy passBy) { passBy_ = std::move(passBy); }

  char Drive() const { return letter_; }
  // Takes the disk out and puts the next one in: the next volume of the
  // same image while it has more, else the next path's first. After the
  // last disk the drive stays empty. A disk that cannot be opened leaves
  // the drive empty too, with the reason in Trouble().
  void InsertNext(Drives& drives);
  // How many disks have been put in so far, the one in the drive included
  // (each volume of an image counts).
  std::size_t Inserted() const { return inserted_; }
  // Whether a disk of the stack is in the drive, usable or not; false
  // before the first and after the last.
  bool Holding() const { return current_.has_value(); }
  // The disk in the drive, when Holding.
  const DiskReference& Current() const { return *current_; }
  // Which of the paths the disk in the drive comes from, from 0.
  std::size_t PathIndex() const { return pathIndex_; }
  std::size_t PathCount() const { return paths_.size(); }
  // Whether the disk held was passed by, unopened (SetPassBy).
  bool PassedBy() const { return passedBy_; }
  // Why the disk in the drive could not be opened; "" when it is in use or
  // the drive is empty.
  const std::string& Trouble() const { return trouble_; }
  // The disk's name for the screen: its file name, and for one volume of
  // several "HD.IMG 2/3".
  const std::string& Title() const { return title_; }
  // The disk as a problem line names it: its path as given, and "2/3" for
  // one volume of several.
  std::string Naming() const;
  // How many volumes the path in the drive holds (1 for most disks).
  std::size_t Volumes() const { return volumes_; }

  static Opener DefaultOpener();

 private:
  // The title of a disk that is not in the drive: its file name.
  void TitleFromPath();

  char letter_;
  std::vector<std::string> paths_;
  Opener open_;
  PassBy passBy_;
  bool passedBy_ = false;
  std::size_t inserted_ = 0;
  std::size_t pathIndex_ = 0;
  std::size_t volumes_ = 1;  // of the path in the drive, once its first volume opened
  std::optional<DiskReference> current_;
  std::string trouble_;
  std::string title_;
};

}  // namespace mirnovet
