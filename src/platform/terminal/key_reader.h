// Reads whole keys from a terminal's stream of characters: the waiting for
// the rest of a control sequence and the escape delay that tells a lone Esc
// from the start of a sequence. The characters come from a KeyInput, so
// that the same reader runs on the real terminal and in tests.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace mirnovet {

class KeyInput {
 public:
  virtual ~KeyInput() = default;
  // The next character the terminal sent, waiting at most `wait` for it (a
  // negative wait has no limit); nothing when none came in time.
  virtual std::optional<char32_t> Next(std::chrono::milliseconds wait) = 0;
};

// A lone Esc is taken this long after it came, when nothing follows it.
inline constexpr std::chrono::milliseconds kEscapeDelay{25};
// How long the rest of a control sequence that has begun may take to come
// (a slow link splits it); only a sequence cut short waits this long.
inline constexpr std::chrono::milliseconds kSequenceDelay{100};

class KeyReader {
 public:
  explicit KeyReader(KeyInput& input) : input_(input) {}

  // The oldest key as a PC key string, waiting at most `timeout` for one to
  // begin (negative: no limit); "" when none began in time. Characters
  // after the key stay for the next call, in their order.
  std::string Read(std::chrono::milliseconds timeout);

 private:
  KeyInput& input_;
  std::u32string pending_;
};

}  // namespace mirnovet
