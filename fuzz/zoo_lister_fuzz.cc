// libFuzzer target: walks arbitrary bytes as a ZOO archive in memory and
// formats every member found; aborts if a listing line loses its columns.
#include <cstddef>
#include <cstdint>

#include "listed_member_check.h"
#include "platform/other_archives/zoo_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mirnovet::fuzzing::CheckWalk(mirnovet::WalkZoo, data, size);
  return 0;
}
