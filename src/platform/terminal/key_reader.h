// Reads whole keys from a terminal's stream of bytes: the decoding of the
// locale's characters, the waiting for the rest of a control sequence, the
// escape delay that tells a lone Esc from the start of a sequence, and the
// burst that tells an Alt from an Esc typed by a person. Every byte comes
// with the time it arrived, not the time it is read: keys typed while the
// program was busy keep the meaning they had when typed. The bytes and the
// time come from a KeyInput, so that the same reader runs on the real
// terminal and in tests, where the test holds the clock.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace mirnovet {

class KeyInput {
 public:
  using Clock = std::chrono::steady_clock;
  // One byte the terminal sent, and when it arrived.
  struct Arrived {
    unsigned char byte;
    Clock::time_point arrival;
  };
  virtual ~KeyInput() = default;
  // The next byte the terminal sent, waiting at most `wait` for it (a
  // negative wait has no limit); nothing when none came in time. A byte
  // that arrived while nobody asked comes at once, with its own arrival.
  virtual std::optional<Arrived> Next(std::chrono::milliseconds wait) = 0;
  // The time by which the waits are measured.
  virtual Clock::time_point Now() { return Clock::now(); }
};

// How long a lone Esc, or the start of a character of several bytes, waits
// for what may follow it: a sequence split by a slow link is still one key.
inline constexpr std::chrono::milliseconds kEscapeDelay{50};
// How long a link may stall a key's sequence and the sequence is still one
// key: the rest of a sequence that has begun may come this long after its
// last byte, and what follows a lone Esc this long after it is still read
// as the rest of that Esc's sequence (then a key without meaning, as the
// Esc has been taken), never as letters. It covers a TCP retransmission
// (200 ms at the least on Linux) with a round trip of up to 200 ms on top;
// only a sequence cut short waits this long.
inline constexpr std::chrono::milliseconds kStallDelay{400};
// An Esc and what follows it within this time were sent together: the Alt
// of a key, as terminals send it. A terminal writes both in one go (they
// come microseconds apart, and a slow link keeps them in one packet); a
// person's two keys come tens of milliseconds apart at the fastest.
inline constexpr std::chrono::milliseconds kAltBurst{5};

class KeyReader {
 public:
  explicit KeyReader(KeyInput& input) : input_(input) {}

  // The oldest key as a PC key string, waiting at most `timeout` for one to
  // begin (negative: no limit); "" when none began in time. Characters
  // after the key stay for the next call, in their order.
  std::string Read(std::chrono::milliseconds timeout);

 private:
  // Takes one byte into the characters, waiting at most `wait`; false when
  // none came. A byte that the locale cannot decode becomes a character of
  // its own (kUndecodableByte + the byte).
  bool Take(std::chrono::milliseconds wait);
  void Decode(bool complete);
  // After a key: drops the line feed that came in one burst with the
  // carriage return the key was (CR LF, a single Enter of telnet and of
  // newline mode).
  void DropLineFeedAfter(char32_t taken, KeyInput::Clock::time_point arrival);
  // The key of the tail of a sequence whose Esc was taken alone; nothing
  // when the pending characters are no such tail.
  std::optional<std::string> StalledTail();
  void Consume(std::size_t length);
  // Takes a byte, waiting until `limit` at most; true when one came that
  // arrived by then. One that arrived later is kept all the same.
  bool TakeBy(KeyInput::Clock::time_point limit);

  KeyInput& input_;
  std::string bytes_;  // the start of a character of several bytes
  KeyInput::Clock::time_point bytesArrival_{};
  std::u32string pending_;
  std::vector<KeyInput::Clock::time_point> arrivals_;  // of each pending character
  // When the latest Esc taken alone (nothing followed it within the escape
  // delay) arrived; nothing when the latest key was another.
  std::optional<KeyInput::Clock::time_point> loneEsc_;
};

}  // namespace mirnovet
