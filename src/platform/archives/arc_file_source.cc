// Opens an archive file for the header walk, looking before it opens.
#include "platform/archives/arc_file_source.h"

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
  if (file_ == nullptr && error_ == ELOOP) {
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
  EntryInfo opened;
  error_ = file_->Look(opened);
  if (error_ != 0) {
    kind_ = ArcFileKind::kMissingOrUnreadable;
    return;
  }
  kind_ = Classify(opened.kind);
  size_ = opened.size;
}

ArcFile::~ArcFile() = default;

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
  return kind_ == ArcFileKind::kRegular && file_->ReadAt(offset, buffer);
}

}  // namespace mirnovet
