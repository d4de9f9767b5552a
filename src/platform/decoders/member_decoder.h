// What every member decoder shares: where the decoded bytes go, how a
// decode ends, and the request that names the packed bytes and what they
// must decode to. A decoder is a state machine over a byte source with a
// window of fixed size; it never writes a file and never holds a whole
// member in memory.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/base/byte_source.h"

namespace mirnovet {

// How a decode ended. kOk only when the length and the CRC both match.
enum class DecodeStatus : std::uint8_t {
  kOk,
  kCrcError,           // decoded to the stored length, but the CRC differs
  kLengthMismatch,     // the stream ended cleanly at another length
  kDataEndsEarly,      // the packed bytes ran out (or could not be read)
  kCorruptData,        // the packed bytes are not a valid stream
  kUnsupportedMethod,  // no decoder for this method
  kStopped,            // the sink refused more bytes (a limit was reached)
};

// The words a person reads for a status: "CRC error", "data ends early".
std::string_view DecodeStatusText(DecodeStatus status);

// Receives decoded bytes in order. Returning false stops the decode with
// kStopped: that is how a caller's limits (bytes, ratio) take effect.
class DecodedSink {
 public:
  virtual ~DecodedSink() = default;
  virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
};

// Which check the stored CRC is.
enum class MemberCheck : std::uint8_t {
  kCrc16Arc,  // CRC-16, polynomial 0xA001 (ARC, PAK, LZH, ZOO)
  kCrc32,     // CRC-32 as zlib computes it (ZIP, ARJ)
  kNone,      // nothing stored: only the length is checked
};

// One member's packed bytes and what they must decode to. `method` is the
// format's own method number (ARC's header type, ZIP's method field, ARJ's
// method byte); `methodName` is used where the format names its methods
// ("-lh5-", "-lz5-").
struct DecodeRequest {
  ByteSource* packed = nullptr;  // the archive file
  std::uint64_t packedOffset = 0;
  std::uint64_t packedSize = 0;
  std::uint64_t originalSize = 0;
  std::uint32_t storedCrc = 0;
  MemberCheck check = MemberCheck::kCrc16Arc;
  unsigned method = 0;
  std::string_view methodName;
  std::uint16_t flags = 0;  // the format's general-purpose flags (ZIP's bits 1, 2 for implode)
};

struct DecodeResult {
  DecodeStatus status = DecodeStatus::kOk;
  std::uint64_t decodedSize = 0;
  std::uint32_t computedCrc = 0;
};

}  // namespace mirnovet
