// ZIP's method 12: a whole bzip2 stream, through libbz2.
#include <bzlib.h>

#include <array>

#include "platform/decoders/zip_methods.h"

namespace mirnovet {
namespace {

class Bunzipper {
 public:
  // The zeroed stream has null allocators, which makes libbz2 use malloc and free; the two zeros
  // ask for no messages and the faster, larger-memory mode.
  Bunzipper() { ready_ = BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK; }
  ~Bunzipper() {
    if (ready_) BZ2_bzDecompressEnd(&stream_);
  }
  // libbz2's state points back at the bz_stream it was set up with, so a copy could neither decode
  // nor be ended properly.
  Bunzipper(const Bunzipper&) = delete;
  Bunzipper& operator=(const Bunzipper&) = delete;
  bool Ready() const { return ready_; }
  bz_stream& Stream() { return stream_; }

 private:
  bz_stream stream_{};
  bool ready_ = false;
};

}  // namespace

DecodeStatus Bunzip2Zip(PackedInput& input, MemberOutput& output, const DecodeRequest&) {
  Bunzipper bunzipper;
  if (!bunzipper.Ready()) return DecodeStatus::kCorruptData;
  bz_stream& stream = bunzipper.Stream();
  std::array<char, 64 * 1024> out;
  for (;;) {
    // A chunk may unpack to more than one buffer of output, so new input is fetched only once
    // libbz2 has used up the last.
    if (stream.avail_in == 0) {
      const auto chunk = input.Next();
      if (chunk.empty()) return input.RunOutStatus();
      // libbz2 takes char* but never writes through next_in.
      stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(chunk.data()));
      stream.avail_in = static_cast<unsigned>(chunk.size());
    }
    stream.next_out = out.data();
    stream.avail_out = static_cast<unsigned>(out.size());
    const int code = BZ2_bzDecompress(&stream);
    const std::size_t produced = out.size() - stream.avail_out;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(out.data());
    // Written before the code is looked at, since the call that reports the stream's end can also
    // hand over its last bytes.
    if (!output.Write(std::span(bytes, produced))) return output.StopStatus();
    if (code == BZ_STREAM_END) return DecodeStatus::kOk;
    if (code != BZ_OK) return DecodeStatus::kCorruptData;
  }
}

}  // namespace mirnovet
