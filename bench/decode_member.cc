// Decodes one member of an archive file and prints its verdict, for timing
// the member decoders against the archivers' own tests. Usage:
//   mirnovet_bench_decode arc|arj|zoo FILE OFFSET PACKED ORIGINAL CRC METHOD
// (numbers in decimal, CRC in hex). Exits 0 when the member decodes whole.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/decoders/arc_member_decoder.h"
#include "platform/decoders/arj_member_decoder.h"
#include "platform/decoders/zoo_member_decoder.h"
#include "platform/images/image_file_source.h"

namespace {

class DiscardingSink : public mirnovet::DecodedSink {
 public:
  bool Write(std::span<const std::uint8_t>) override { return true; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: %s arc|arj|zoo FILE OFFSET PACKED ORIGINAL CRC METHOD\n", argv[0]);
    return 2;
  }
  mirnovet::ImageFileSource source(argv[2]);
  if (!source.ok()) return 2;
  mirnovet::DecodeRequest request;
  request.packed = &source;
  request.packedOffset = std::strtoull(argv[3], nullptr, 10);
  request.packedSize = std::strtoull(argv[4], nullptr, 10);
  request.originalSize = std::strtoull(argv[5], nullptr, 10);
  request.storedCrc = static_cast<std::uint32_t>(std::strtoul(argv[6], nullptr, 16));
  request.method = static_cast<unsigned>(std::strtoul(argv[7], nullptr, 10));
  const bool arj = std::strcmp(argv[1], "arj") == 0;
  request.check = arj ? mirnovet::MemberCheck::kCrc32 : mirnovet::MemberCheck::kCrc16Arc;
  DiscardingSink sink;
  const mirnovet::DecodeResult result = arj ? mirnovet::DecodeArjMember(request, sink)
                                        : std::strcmp(argv[1], "zoo") == 0
                                            ? mirnovet::DecodeZooMember(request, sink)
                                            : mirnovet::DecodeArcMember(request, sink);
  std::printf("%s %llu\n", mirnovet::DecodeStatusText(result.status).data(),
              static_cast<unsigned long long>(result.decodedSize));
  return result.status == mirnovet::DecodeStatus::kOk ? 0 : 1;
}
