// Gathering decoded bytes, and the verdict on a whole decode.
#include "platform/decoders/decoded_output.h"

#include <span>

#include "platform/decoders/crc16.h"
#include "platform/decoders/crc32.h"
#include "platform/decoders/packed_byte_reader.h"

namespace mirnovet {

DecodedOutput::DecodedOutput(DecodedSink& sink, const DecodeRequest& request)
    : sink_(sink),
      check_(request.check),
      storedCrc_(request.storedCrc),
      expected_(request.originalSize) {}

void DecodedOutput::Flush() {
  const std::span<const std::uint8_t> bytes(buffer_.data(), fill_);
  // Counting and emptying come before the halted check, so Put still finds room after a halt and
  // Count stays right; `bytes` keeps the old length.
  flushed_ += fill_;
  fill_ = 0;
  if (halted_ || bytes.empty()) return;
  switch (check_) {
    case MemberCheck::kCrc16Arc:
      crc_ = UpdateCrc16(static_cast<std::uint16_t>(crc_), bytes);
      break;
    case MemberCheck::kCrc32:
      crc_ = UpdateCrc32(crc_, bytes);
      break;
    case MemberCheck::kNone:
      break;
  }
  // Bytes past the member's length are never handed on.
  if (flushed_ > expected_) {
    // The whole chunk is held back, not just its excess. stopped_ stays false, so Finish does not
    // take this for a refusal by the sink.
    halted_ = true;
    return;
  }
  if (!sink_.Write(bytes)) {
    halted_ = true;
    stopped_ = true;
  }
}

DecodeResult DecodedOutput::Finish(DecodeStatus streamStatus, const PackedByteReader& input) {
  // The last partial chunk can still halt the output or change the CRC, so it goes out before
  // anything is judged.
  Flush();
  DecodeResult result{.status = DecodeStatus::kOk, .decodedSize = flushed_, .computedCrc = crc_};
  const bool whole = streamStatus == DecodeStatus::kOk && flushed_ == expected_;
  // The order picks one verdict when several apply: a refusing sink, missing input, the stream's
  // own error, the length, then the CRC. Cut input is no error if the stream ended cleanly at full
  // length.
  if (stopped_) {
    result.status = DecodeStatus::kStopped;
  } else if (input.CutShort() && !whole) {
    result.status = DecodeStatus::kDataEndsEarly;
  } else if (streamStatus != DecodeStatus::kOk) {
    result.status = streamStatus;
  } else if (flushed_ != expected_) {
    result.status = DecodeStatus::kLengthMismatch;
  } else if (check_ != MemberCheck::kNone && crc_ != storedCrc_) {
    result.status = DecodeStatus::kCrcError;
  }
  return result;
}

}  // namespace mirnovet
