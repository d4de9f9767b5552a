// Only the disk in the drive is open: a stack of 10,000 images costs the
// memory and the descriptors of one.
#include "platform/drives/disk_changer.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace mirnovet {

std::string MissingDisks(const std::vector<std::string>& disks) {
  std::string missing;
  for (const std::string& path : disks) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) continue;
    // The separator goes before every line but the first, so none is left at the end.
    if (!missing.empty()) missing += '\n';
    missing += "mirnovet: cannot use disk " + path + ": " + std::strerror(errno);
  }
  return missing;
}

DiskChanger::DiskChanger(char letter, std::vector<std::string> paths, Opener open)
    : letter_(letter), paths_(std::move(paths)), open_(std::move(open)) {}

DiskChanger::Opener DiskChanger::DefaultOpener() {
  return [](const std::string& path, std::string& error, std::size_t volume) {
    return std::optional<Disk>(OpenCountedDisk(path, error, volume));
  };
}

void DiskChanger::InsertNext(Drives& drives) {
  // The disk in the drive goes out first, so that two are never open.
  drives.Eject(letter_);
  trouble_.clear();
  title_.clear();
  const bool passingBy = passedBy_;
  passedBy_ = false;
  DiskReference next;
  if (!current_) {
    if (inserted_ > 0 || paths_.empty()) return;  // the stack is done
    next = {paths_[0], 0};
    pathIndex_ = 0;
  } else if (current_->volume + 1 < volumes_) {
    next = {current_->path, current_->volume + 1};
  } else if (pathIndex_ + 1 < paths_.size()) {
    ++pathIndex_;
    next = {paths_[pathIndex_], 0};
    volumes_ = 1;
  } else {
    current_.reset();
    return;
  }
  current_ = next;
  ++inserted_;
  if (next.volume == 0 && passBy_) {
    if (const std::size_t volumes = passBy_(next.path); volumes > 0) {
      volumes_ = volumes;
      passedBy_ = true;
    }
  } else if (next.volume > 0) {
    passedBy_ = passingBy;
  }
  if (passedBy_) {
    TitleFromPath();
    return;
  }
  std::string error;
  std::optional<Disk> disk = open_(next.path, error, next.volume);
  // A volume that cannot be read still says how many the image holds, so
  // that the next ones are read after it.
  if (disk && next.volume == 0) volumes_ = disk->volumes;
  if (!disk || disk->files == nullptr) {
    trouble_ = error.empty() ? std::string(kNoDisk) : error;
    TitleFromPath();
    return;
  }
  if (volumes_ > 1) {
    disk->name += " " + std::to_string(next.volume + 1) + "/" + std::to_string(volumes_);
  }
  title_ = disk->name;
  drives.Insert(letter_, *disk);
}

void DiskChanger::TitleFromPath() {
  title_ = std::filesystem::path(current_->path).filename().string();
  if (volumes_ > 1) {
    title_ += " " + std::to_string(current_->volume + 1) + "/" + std::to_string(volumes_);
  }
}

std::string DiskChanger::Naming() const {
  if (!current_) return {};
  if (volumes_ <= 1) return current_->path;
  return current_->path + " " + std::to_string(current_->volume + 1) + "/" +
         std::to_string(volumes_);
}

}  // namespace mirnovet
