// Opens an archive file for the header walk without ever blocking on, or
// reading from, anything but a regular file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/base/byte_source.h"
#include "platform/files/file_system.h"

namespace mirnovet {

enum class ArcFileKind : std::uint8_t {
  kRegular,
  kMissingOrUnreadable,  // open or stat failed; see `error`
  kDirectory,
  kFifo,
  kDevice,
  kOther,  // socket or anything else that is not a regular file
};

// An open regular file, not copyable; closed when destroyed. Its first
// 64 KiB (all of a smaller file), which every reader starts with, are read
// at once and held.
class ArcFile : public ByteSource {
 public:
  // Looks at `path` in `files` before opening it, so that a FIFO or a
  // device is never opened; opens without waiting and checks again what
  // was opened, in case the name was swapped in between.
  // `knownKind`, when given, is what a lookup (or a listing) found there,
  // which spares a second look; the name is then opened only when it is no
  // link, and the file is checked again once open.
  // That check is the read of the head where it can be: a read short of
  // the head at offset 0 is a regular file's end, and gives its size; a
  // FIFO, a terminal or a directory put in the file's place fails the read
  // unread. An empty read, a whole head, a failed read and a file opened
  // through a link are looked at as the open file.
  ArcFile(FileSystem& files, const std::string& path,
          std::optional<EntryKind> knownKind = std::nullopt);
  ~ArcFile() override;
  ArcFile(const ArcFile&) = delete;
  ArcFile& operator=(const ArcFile&) = delete;

  ArcFileKind kind() const { return kind_; }
  int error() const { return error_; }  // the error code for kMissingOrUnreadable

  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::span<std::uint8_t> buffer) override;
  std::span<const std::uint8_t> HeldAt(std::uint64_t offset, std::size_t length) const override;

 private:
  static constexpr std::size_t kHeadSize = 64 * 1024;

  static ArcFileKind Classify(EntryKind kind);
  // Reads the head; true when that told the size, and so that the file is
  // a regular one: the read came up short of the head, but not empty.
  bool ReadHead();
  void DropHead();
  // Takes the kind and the size from a look at the open file.
  void LookAtOpened();

  std::unique_ptr<ReadHandle> file_;
  ArcFileKind kind_ = ArcFileKind::kMissingOrUnreadable;
  int error_ = 0;
  std::uint64_t size_ = 0;
  std::unique_ptr<std::uint8_t[]> head_;
  std::size_t headLength_ = 0;
};

}  // namespace mirnovet
