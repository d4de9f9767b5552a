// Copying a stored member.
#include "platform/decoders/stored_copy.h"

namespace mirnovet {

DecodeStatus CopyStored(PackedByteReader& in, MemberOutput& out) {
  // Next gives a negative value when no byte is left, so zero bytes are copied like the rest.
  for (int byte = in.Next(); byte >= 0 && !out.Halted(); byte = in.Next()) {
    out.Put(static_cast<std::uint8_t>(byte));
  }
  return DecodeStatus::kOk;
}

}  // namespace mirnovet
