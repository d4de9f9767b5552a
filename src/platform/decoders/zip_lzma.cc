// ZIP's method 14: a 4-byte header (the LZMA SDK's version, then the size
// of the properties), 5 bytes of LZMA properties, then raw LZMA1 data,
// decoded by liblzma. Flag bit 1 says an end marker closes the data;
// without it the data ends at the member's stored length.
#include <lzma.h>

#include <algorithm>
#include <array>

#include "platform/base/little_endian.h"
#include "platform/decoders/zip_methods.h"

namespace mirnovet {
namespace {

constexpr std::size_t kHeaderSize = 4;
constexpr std::size_t kPropertiesSize = 5;
// The largest dictionary set aside for a member; no LZMA maker of the DOS
// years used more than a few MiB, and 7-Zip's largest preset uses 64 MiB.
constexpr std::uint32_t kLargestDictionary = 256u << 20;

class LzmaStream {
 public:
  LzmaStream() = default;
  ~LzmaStream() { lzma_end(&stream_); }
  LzmaStream(const LzmaStream&) = delete;
  LzmaStream& operator=(const LzmaStream&) = delete;
  lzma_stream& Stream() { return stream_; }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
};

// Reads the header and the properties into `options`.
DecodeStatus ReadProperties(PackedInput& input, const DecodeRequest& request,
                            lzma_options_lzma& options) {
  std::array<std::uint8_t, kHeaderSize + kPropertiesSize> header{};
  if (input.Read(header) != header.size()) return input.RunOutStatus();
  if (Little16(header, 2) != kPropertiesSize) return DecodeStatus::kCorruptData;
  const unsigned properties = header[4];
  if (properties >= 9 * 5 * 5) return DecodeStatus::kCorruptData;
  options.lc = properties % 9;
  options.lp = (properties / 9) % 5;
  options.pb = properties / 45;
  // No match reaches further back than the member's start, so a dictionary
  // larger than the member is never needed.
  const std::uint64_t wanted = std::min<std::uint64_t>(Little32(header, 5), request.originalSize);
  options.dict_size =
      static_cast<std::uint32_t>(std::max<std::uint64_t>(wanted, LZMA_DICT_SIZE_MIN));
  if (options.dict_size > kLargestDictionary) return DecodeStatus::kUnsupportedMethod;
  return DecodeStatus::kOk;
}

}  // namespace

DecodeStatus UnlzmaZip(PackedInput& input, MemberOutput& output, const DecodeRequest& request) {
  lzma_options_lzma options{};
  if (const DecodeStatus status = ReadProperties(input, request, options);
      status != DecodeStatus::kOk) {
    return status;
  }
  // LZMA1EXT knows the uncompressed size, so the data may end with or
  // without an end marker.
  options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
  options.ext_size_low = static_cast<std::uint32_t>(request.originalSize);
  options.ext_size_high = static_cast<std::uint32_t>(request.originalSize >> 32);
  const std::array<lzma_filter, 2> filters{
      {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}}};
  LzmaStream holder;
  lzma_stream& stream = holder.Stream();
  if (lzma_raw_decoder(&stream, filters.data()) != LZMA_OK) return DecodeStatus::kCorruptData;
  std::array<std::uint8_t, 64 * 1024> out;
  for (;;) {
    if (stream.avail_in == 0) {
      const auto chunk = input.Next();
      stream.next_in = chunk.data();
      stream.avail_in = chunk.size();
    }
    const lzma_action action = stream.avail_in == 0 ? LZMA_FINISH : LZMA_RUN;
    stream.next_out = out.data();
    stream.avail_out = out.size();
    const lzma_ret code = lzma_code(&stream, action);
    const std::size_t produced = out.size() - stream.avail_out;
    if (!output.Write(std::span(out.data(), produced))) return output.StopStatus();
    if (code == LZMA_STREAM_END) return DecodeStatus::kOk;
    if (code == LZMA_BUF_ERROR) return input.RunOutStatus();
    if (code != LZMA_OK) return DecodeStatus::kCorruptData;
  }
}

}  // namespace mirnovet
