// The words a person reads for each way a decode ends.
#include "platform/decoders/member_decoder.h"

namespace mirnovet {

std::string_view DecodeStatusText(DecodeStatus status) {
  switch (status) {
    case DecodeStatus::kOk:
      return "OK";
    case DecodeStatus::kCrcError:
      return "CRC error";
    case DecodeStatus::kLengthMismatch:
      return "length differs";
    case DecodeStatus::kDataEndsEarly:
      return "data ends early";
    case DecodeStatus::kCorruptData:
      return "data damaged";
    case DecodeStatus::kUnsupportedMethod:
      return "method not supported";
    case DecodeStatus::kStopped:
      return "stopped at a limit";
  }
  return "unknown";
}

}  // namespace mirnovet
