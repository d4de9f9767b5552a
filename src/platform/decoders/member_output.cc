// Output past the stored length stops the decode at once: a damaged or
// hostile stream cannot make a decoder run on for ever.
#include "platform/decoders/member_output.h"

#include "platform/decoders/crc16.h"
#include "platform/decoders/crc32.h"

namespace mirnovet {

MemberOutput::MemberOutput(DecodedSink& sink, const DecodeRequest& request)
    : sink_(sink),
      check_(request.check),
      expectedSize_(request.originalSize),
      storedCrc_(request.storedCrc) {}

bool MemberOutput::Write(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return true;
  if (bytes.size() > expectedSize_ - decodedSize_) {
    stopStatus_ = DecodeStatus::kLengthMismatch;
    return false;
  }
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
  decodedSize_ += bytes.size();
  if (!sink_.Write(bytes)) {
    stopStatus_ = DecodeStatus::kStopped;
    return false;
  }
  return true;
}

DecodeResult MemberOutput::Finish(DecodeStatus status) const {
  DecodeResult result{status, decodedSize_, crc_};
  if (status != DecodeStatus::kOk) return result;
  if (decodedSize_ != expectedSize_) {
    result.status = DecodeStatus::kLengthMismatch;
  } else if (check_ != MemberCheck::kNone && crc_ != storedCrc_) {
    result.status = DecodeStatus::kCrcError;
  }
  return result;
}

}  // namespace mirnovet
