// Opens an archive file for the header walk, looking before it opens.
#include "platform/archives/arc_file_source.h"

#include <algorithm>
#include <cerrno>

namespace mirnovet {

ArcFile::ArcFile(FileSystem& files, const std::string& path, std::optional<EntryKind> knownKind) {
  if (!knownKind) {
    EntryInfo info;
    error_ = files.LookUp(path, info, FileSystem::Links::kFollow);
    if (error_ != 0) return;
    knownKind = info.kind;
  }
  kind_ = Classify(*knownKind);
  if (kind_ != ArcFileKind::kRegular) return;
  // A link is not followed on the word of a look made earlier: what it
  // leads to now is looked at before that is opened, so that a name
  // swapped for a link to a device never opens the device.
  file_ = files.OpenForReadingNoLink(path, error_);
  const bool throughLink = file_ == nullptr && error_ == ELOOP;
  if (throughLink) {
    EntryInfo target;
    error_ = files.LookUp(path, target, FileSystem::Links::kFollow);
    if (error_ != 0) {
      kind_ = ArcFileKind::kMissingOrUnreadable;
      return;
    }
    kind_ = Classify(target.kind);
    if (kind_ != ArcFileKind::kRegular) return;
    file_ = files.OpenForReading(path, error_);
  }
  if (file_ == nullptr) {
    kind_ = ArcFileKind::kMissingOrUnreadable;
    return;
  }
  // What a link leads to now may be anything at all, and is looked at
  // before a byte is read; the name itself, opened without following, can
  // only have become what a read tells apart.
  if (throughLink) {
    LookAtOpened();
    if (kind_ == ArcFileKind::kRegular) ReadHead();
    if (headLength_ != std::min<std::uint64_t>(size_, kHeadSize)) DropHead();
  } else if (ReadHead()) {
    size_ = headLength_;
  } else {
    LookAtOpened();
  }
}

namespace {

// The room of the last file's head, kept for the next: a run opens
// thousands of archives one after another, and a fresh 64 KiB for each
// costs the allocator more than the read.
thread_local std::unique_ptr<std::uint8_t[]> spareHead;

}  // namespace

ArcFile::~ArcFile() {
  DropHead();
}

bool ArcFile::ReadHead() {
  head_ = spareHead != nullptr ? std::move(spareHead)
                               : std::make_unique_for_overwrite<std::uint8_t[]>(kHeadSize);
  int error = 0;
  const std::int64_t got = file_->ReadPositioned(0, {head_.get(), kHeadSize}, error);
  if (got < 0) {
    DropHead();
    return false;
  }
  headLength_ = static_cast<std::size_t>(got);
  return headLength_ != 0 && headLength_ != kHeadSize;
}

void ArcFile::DropHead() {
  if (spareHead == nullptr) spareHead = std::move(head_);
  head_.reset();
  headLength_ = 0;
}

void ArcFile::LookAtOpened() {
  EntryInfo opened;
  error_ = file_->Look(opened);
  if (error_ != 0) {
    kind_ = ArcFileKind::kMissingOrUnreadable;
    DropHead();
    return;
  }
  kind_ = Classify(opened.kind);
  size_ = opened.size;
  // A file that shrank since its head was read is read anew where it is
  // read at all.
  if (kind_ != ArcFileKind::kRegular || size_ < headLength_) DropHead();
}

std::span<const std::uint8_t> ArcFile::HeldAt(std::uint64_t offset, std::size_t length) const {
  if (offset > headLength_ || length > headLength_ - offset) return {};
  return {head_.get() + offset, length};
}

ArcFileKind ArcFile::Classify(EntryKind kind) {
  switch (kind) {
    case EntryKind::kRegular:
      return ArcFileKind::kRegular;
    case EntryKind::kDirectory:
      return ArcFileKind::kDirectory;
    case EntryKind::kFifo:
      return ArcFileKind::kFifo;
    case EntryKind::kDevice:
      return ArcFileKind::kDevice;
    case EntryKind::kSymbolicLink:
    case EntryKind::kOther:
      break;
  }
  return ArcFileKind::kOther;
}

bool ArcFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) {
  if (kind_ != ArcFileKind::kRegular) return false;
  if (const std::span<const std::uint8_t> held = HeldAt(offset, buffer.size()); !held.empty()) {
    std::copy(held.begin(), held.end(), buffer.begin());
    return true;
  }
  return file_->ReadAt(offset, buffer);
}

}  // namespace mirnovet
