// libFuzzer target: walks arbitrary bytes as a LZH archive in memory and
// formats every member found; aborts if a listing line loses its columns.
#include <cstddef>
#include <cstdint>

#include "listed_member_check.h"
#include "platform/other_archives/lzh_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mirnovet::fuzzing::CheckWalk(mirnovet::WalkLzh, data, size);
  return 0;
}
