// Output past the stored length stops the decode at once: a damaged or
// hostile stream cannot make a decoder run on for ever.
#include "platform/decoders/member_output.h"

#include "platform/decoders/crc16.h"
#include "platform/decoders/crc32.h"

namespace mirnovet {

// Keeps the count and running CRC of decoded bytes on their way to the sink, then judges the
// member from them. Bytes arrive whole through Write, or gathered by Put and passed on by Flush;
// both paths share Account and HandOn. Finish comes last, since it flushes the final partial chunk
// before it compares anything.
MemberOutput::MemberOutput(DecodedSink& sink, const DecodeRequest& request)
    : sink_(sink),
      check_(request.check),
      expectedSize_(request.originalSize),
      storedCrc_(request.storedCrc) {}

void MemberOutput::Account(std::span<const std::uint8_t> bytes) {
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
}

bool MemberOutput::HandOn(std::span<const std::uint8_t> bytes) {
  if (sink_.Write(bytes)) return true;
  stopStatus_ = DecodeStatus::kStopped;
  return false;
}

bool MemberOutput::Write(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return true;
  // With Write alone the count never passes the expected size, so this subtraction cannot wrap.
  if (bytes.size() > expectedSize_ - decodedSize_) {
    stopStatus_ = DecodeStatus::kLengthMismatch;
    return false;
  }
  Account(bytes);
  decodedSize_ += bytes.size();
  return HandOn(bytes);
}

void MemberOutput::MakeRoom() {
  if (buffer_.empty()) {
    buffer_.resize(kChunk);
  } else {
    Flush();
  }
}

void MemberOutput::Flush() {
  const std::span<const std::uint8_t> bytes(buffer_.data(), fill_);
  decodedSize_ += fill_;
  // Emptied before the halt test, so a decoder that still puts bytes after a halt reuses the
  // buffer and has them counted.
  fill_ = 0;
  if (Halted() || bytes.empty()) return;
  Account(bytes);
  // Bytes past the member's length are counted, never handed on.
  if (decodedSize_ > expectedSize_) {
    stopStatus_ = DecodeStatus::kLengthMismatch;
    return;
  }
  HandOn(bytes);
}

DecodeResult MemberOutput::Finish(DecodeStatus status, PackedEnd end) {
  Flush();
  DecodeResult result{status, decodedSize_, crc_};
  const bool whole = status == DecodeStatus::kOk && decodedSize_ == expectedSize_;
  // A refusing sink is judged first, because it also leaves the member short. A cut comes next,
  // but a member already decoded to its full length goes on to the CRC check instead.
  if (stopStatus_ == DecodeStatus::kStopped) {
    result.status = DecodeStatus::kStopped;
  } else if (end == PackedEnd::kCutShort && !whole) {
    result.status = DecodeStatus::kDataEndsEarly;
  } else if (status != DecodeStatus::kOk) {
    result.status = status;
  } else if (decodedSize_ != expectedSize_) {
    result.status = DecodeStatus::kLengthMismatch;
  } else if (check_ != MemberCheck::kNone && crc_ != storedCrc_) {
    result.status = DecodeStatus::kCrcError;
  }
  return result;
}

}  // namespace mirnovet
