// A file looked at for a disk image: its bytes, and where it lies on the
// host when it is a file of its own, so that a container that names a file
// beside it (a CUE sheet) can find that one.
#pragma once

#include <memory>
#include <string>

#include "platform/base/byte_source.h"

namespace mirnovet {

struct ImageFile {
  std::unique_ptr<ByteSource> bytes;
  std::string hostPath;  // "" for bytes unpacked from another file
};

}  // namespace mirnovet
