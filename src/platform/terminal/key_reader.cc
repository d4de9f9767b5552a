// The reader's loop: decode what came, take what is whole, wait briefly for
// what is not.
#include "platform/terminal/key_reader.h"

#include <algorithm>
#include <cwchar>

#include "platform/terminal/key_parser.h"

namespace mirnovet {
namespace {

using Clock = KeyInput::Clock;

// The wait left until `deadline`, never negative.
std::chrono::milliseconds Until(Clock::time_point deadline, Clock::time_point now) {
  return std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - now),
                  std::chrono::milliseconds(0));
}

}  // namespace

bool KeyReader::Take(std::chrono::milliseconds wait) {
  const std::optional<unsigned char> byte = input_.Next(wait);
  if (!byte) return false;
  if (bytes_.empty()) bytesArrival_ = input_.Now();
  bytes_.push_back(static_cast<char>(*byte));
  Decode(false);
  return true;
}

// Moves the characters that the bytes hold whole into the pending
// characters; with `complete`, the bytes of a character cut short as well,
// each a character that could not be decoded. A byte the locale rejects
// is one such character, and decoding goes on with the byte after it.
void KeyReader::Decode(bool complete) {
  while (!bytes_.empty()) {
    wchar_t wide = 0;
    std::mbstate_t state{};
    const std::size_t length = std::mbrtowc(&wide, bytes_.data(), bytes_.size(), &state);
    const char32_t undecodable = kUndecodableByte + static_cast<unsigned char>(bytes_[0]);
    char32_t character = undecodable;
    std::size_t used = 1;
    if (length == static_cast<std::size_t>(-2)) {
      if (!complete) return;
    } else if (length != static_cast<std::size_t>(-1) && length != 0) {
      character = static_cast<char32_t>(wide);
      used = length;
    } else if (length == 0) {
      character = 0;
    }
    pending_.push_back(character);
    arrivals_.push_back(bytesArrival_);
    bytes_.erase(0, used);
  }
}

std::string KeyReader::Read(std::chrono::milliseconds timeout) {
  const bool forever = timeout.count() < 0;
  const Clock::time_point deadline = input_.Now() + std::max(timeout, timeout.zero());
  for (;;) {
    if (!pending_.empty()) {
      const bool joined = pending_.size() >= 2 && arrivals_[1] - arrivals_[0] <= kAltBurst;
      ParsedKey parsed = ParseKey(pending_, false, joined);
      if (parsed.length == 0) {
        // The start of a sequence, or an Esc that may begin one: the rest
        // of a sequence comes at once, or soon after over a slow link.
        const bool onlyEscs = pending_.find_first_not_of(U'\x1b') == std::u32string::npos;
        const auto delay = onlyEscs ? kEscapeDelay : kSequenceDelay;
        if (Take(Until(arrivals_.back() + delay, input_.Now()))) continue;
        parsed = ParseKey(pending_, true, joined);
      }
      pending_.erase(0, parsed.length);
      arrivals_.erase(arrivals_.begin(),
                      arrivals_.begin() + static_cast<std::ptrdiff_t>(parsed.length));
      return parsed.key;
    }
    if (!bytes_.empty()) {
      // A character of several bytes has begun; its bytes come together.
      if (!Take(Until(bytesArrival_ + kEscapeDelay, input_.Now()))) Decode(true);
      continue;
    }
    const std::chrono::milliseconds wait =
        forever ? std::chrono::milliseconds(-1) : Until(deadline, input_.Now());
    if (Take(wait)) continue;
    if (!forever && input_.Now() >= deadline) return "";
  }
}

}  // namespace mirnovet
