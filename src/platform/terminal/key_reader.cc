// The reader's loop: decode what came, take what is whole, wait briefly for
// what is not.
#include "platform/terminal/key_reader.h"

#include <algorithm>
#include <cwchar>

#include "platform/terminal/key_parser.h"
#include "platform/terminal/pc_keys.h"

namespace mirnovet {
namespace {

using Clock = KeyInput::Clock;

constexpr char32_t kEscCharacter = 27;

// The wait left until `deadline`, never negative.
std::chrono::milliseconds Until(Clock::time_point deadline, Clock::time_point now) {
  return std::max(std::chrono::ceil<std::chrono::milliseconds>(deadline - now),
                  std::chrono::milliseconds(0));
}

}  // namespace

bool KeyReader::Take(std::chrono::milliseconds wait) {
  const std::optional<KeyInput::Arrived> arrived = input_.Next(wait);
  if (!arrived) return false;
  if (bytes_.empty()) bytesArrival_ = arrived->arrival;
  bytes_.push_back(static_cast<char>(arrived->byte));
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

void KeyReader::Consume(std::size_t length) {
  pending_.erase(0, length);
  arrivals_.erase(arrivals_.begin(), arrivals_.begin() + static_cast<std::ptrdiff_t>(length));
}

void KeyReader::DropLineFeedAfter(char32_t taken, Clock::time_point arrival) {
  if (taken != U'\r') return;
  if (pending_.empty() && !Take(Until(arrival + kAltBurst, input_.Now()))) return;
  if (!pending_.empty() && pending_[0] == U'\n' && arrivals_[0] - arrival <= kAltBurst) Consume(1);
}

bool KeyReader::TakeBy(Clock::time_point limit) {
  if (!Take(Until(limit, input_.Now()))) return false;
  const Clock::time_point latest = bytes_.empty() ? arrivals_.back() : bytesArrival_;
  return latest <= limit;
}

std::optional<std::string> KeyReader::StalledTail() {
  const bool tail = loneEsc_ && (pending_[0] == U'[' || pending_[0] == U'O') &&
                    arrivals_[0] - *loneEsc_ <= kStallDelay;
  loneEsc_.reset();
  if (!tail) return std::nullopt;
  // The Esc went as a key of its own before its sequence was whole: the
  // rest is read as that sequence would be, and means nothing now.
  std::u32string sequence = U"\x1b" + pending_;
  ParsedKey parsed = ParseKey(sequence, false, false);
  while (parsed.length == 0) {
    const std::size_t known = pending_.size();
    const bool inTime = TakeBy(arrivals_.back() + kStallDelay);
    sequence = U"\x1b" + pending_.substr(0, inTime ? pending_.size() : known);
    parsed = ParseKey(sequence, !inTime, false);
  }
  Consume(parsed.length - 1);
  return keys::kNoMeaning;
}

std::string KeyReader::Read(std::chrono::milliseconds timeout) {
  const bool forever = timeout.count() < 0;
  const Clock::time_point deadline = input_.Now() + std::max(timeout, timeout.zero());
  for (;;) {
    if (!pending_.empty()) {
      if (std::optional<std::string> tail = StalledTail()) return *tail;
      const bool joined = pending_.size() >= 2 && arrivals_[1] - arrivals_[0] <= kAltBurst;
      ParsedKey parsed = ParseKey(pending_, false, joined);
      std::size_t quietLength = 0;  // how much was read as all that came in time
      if (parsed.length == 0) {
        // The start of a sequence, or an Esc that may begin one: the rest
        // of a sequence comes at once, or later over a stalled link. What
        // arrived after the wait would have ended is no part of it, though
        // it waited for a busy program to read it.
        const bool onlyEscs = pending_.find_first_not_of(kEscCharacter) == std::u32string::npos;
        const auto delay = onlyEscs ? kEscapeDelay : kStallDelay;
        quietLength = pending_.size();
        if (TakeBy(arrivals_.back() + delay)) continue;
        parsed = ParseKey(std::u32string_view(pending_).substr(0, quietLength), true, joined);
      }
      const char32_t first = pending_[0];
      const Clock::time_point arrival = arrivals_[parsed.length - 1];
      Consume(parsed.length);
      if (quietLength == 1 && first == kEscCharacter) loneEsc_ = arrival;
      if (parsed.length == 1) DropLineFeedAfter(first, arrival);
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
