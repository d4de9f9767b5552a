// ZIP's method 8, raw deflate, through zlib. zlib is linked for the
// decoders (the room below the image readers cannot reach their loader).
#include <zlib.h>

#include <array>

#include "platform/decoders/zip_methods.h"

namespace mirnovet {
namespace {

// Ends the inflater whatever way the decode leaves.
class RawInflater {
 public:
  RawInflater() { ready_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK; }
  ~RawInflater() {
    if (ready_) inflateEnd(&stream_);
  }
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;
  bool Ready() const { return ready_; }
  z_stream& Stream() { return stream_; }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace

DecodeStatus InflateZip(PackedInput& input, MemberOutput& output, const DecodeRequest&) {
  RawInflater inflater;
  if (!inflater.Ready()) return DecodeStatus::kCorruptData;
  z_stream& stream = inflater.Stream();
  std::array<std::uint8_t, 64 * 1024> out;
  for (;;) {
    if (stream.avail_in == 0) {
      const auto chunk = input.Next();
      if (chunk.empty()) return input.RunOutStatus();
      stream.next_in = const_cast<Bytef*>(chunk.data());
      stream.avail_in = static_cast<uInt>(chunk.size());
    }
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int code = inflate(&stream, Z_NO_FLUSH);
    const std::size_t produced = out.size() - stream.avail_out;
    if (!output.Write(std::span(out.data(), produced))) return output.StopStatus();
    if (code == Z_STREAM_END) return DecodeStatus::kOk;
    if (code != Z_OK && code != Z_BUF_ERROR) return DecodeStatus::kCorruptData;
  }
}

}  // namespace mirnovet
