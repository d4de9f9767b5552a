// What a container reader makes of a file: nothing (not its kind), the disk
// it holds as bytes to be read, or the reason the disk inside cannot be had.
#pragma once

#include <memory>
#include <string>

#include "platform/base/byte_source.h"

namespace mirnovet {

struct Unwrapped {
  std::unique_ptr<ByteSource> disk;
  std::string error;  // set when the file is of the kind but yields no disk

  bool Recognised() const { return disk != nullptr || !error.empty(); }
  static Unwrapped Failed(std::string why) { return {nullptr, std::move(why)}; }
};

}  // namespace mirnovet
