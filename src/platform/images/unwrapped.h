// What a container reader makes of a file: nothing (not its kind), the disk
// it holds as bytes to be read, the files of an archive that may each be a
// disk, or the reason the disk inside cannot be had. Every container
// answers the same call, `Unwrapped Probe...(ImageFile&)`, so that one
// table tries them in turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/byte_source.h"
#include "platform/images/image_file.h"

namespace mirnovet {

enum class UnwrapStatus : std::uint8_t {
  kNotItsKind,  // the file is not of the reader's kind, and is left as it was
  kDisk,        // the disk it holds
  kFiles,       // an archive's files, any of which may be a disk
  kRefused,     // of the kind, but it yields no disk: the reason says why
};

struct Unwrapped;

// The files of an archive that may be disk images, in the archive's order,
// each unpacked only when asked for.
class HeldFiles {
 public:
  virtual ~HeldFiles() = default;
  virtual std::size_t Count() const = 0;
  // The file's name as the archive stores it.
  virtual const std::string& Name(std::size_t index) const = 0;
  // Its bytes (kDisk), or why they cannot be had (kRefused).
  virtual Unwrapped Unpack(std::size_t index) = 0;
};

struct Unwrapped {
  UnwrapStatus status = UnwrapStatus::kNotItsKind;
  std::unique_ptr<ByteSource> disk;  // kDisk
  std::unique_ptr<HeldFiles> files;  // kFiles
  std::string error;                 // kRefused: the reason, for people

  bool Recognised() const { return status != UnwrapStatus::kNotItsKind; }
  static Unwrapped Disk(std::unique_ptr<ByteSource> bytes) {
    Unwrapped unwrapped;
    unwrapped.status = UnwrapStatus::kDisk;
    unwrapped.disk = std::move(bytes);
    return unwrapped;
  }
  static Unwrapped Files(std::unique_ptr<HeldFiles> held) {
    Unwrapped unwrapped;
    unwrapped.status = UnwrapStatus::kFiles;
    unwrapped.files = std::move(held);
    return unwrapped;
  }
  static Unwrapped Failed(std::string why) {
    Unwrapped unwrapped;
    unwrapped.status = UnwrapStatus::kRefused;
    unwrapped.error = std::move(why);
    return unwrapped;
  }
};

}  // namespace mirnovet
