/*
 * Packs the start of a name into an integer, one byte per shift.
 */
#include "platform/base/name_order_key.h"

namespace mirnovet {

std::uint64_t NameOrderKey(std::string_view name) {
  constexpr std::size_t kBytes = 8;
  std::uint64_t key = 0;
  for (std::size_t i = 0; i < kBytes; ++i) {
    // The unsigned cast keeps bytes from 0x80 up from sign-extending over those already shifted
    // in.
    key = (key << 8) | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  }
  return key;
}

}  // namespace mirnovet
