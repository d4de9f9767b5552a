// The write note's text: "append3 START" and an "OFFSET:HASH" per place.
#include "catalogue/write_note.h"

#include <bit>
#include <charconv>
#include <cstring>

namespace mirnovet {

std::uint64_t WriteHash::Mix(std::uint64_t state, std::uint64_t word) {
  state = (state ^ word) * 0x9E3779B97F4A7C15u;
  return state ^ (state >> 29);
}

void WriteHash::Add(std::string_view bytes) {
  std::size_t at = 0;
  // The bytes that complete a word left part-filled by the last piece.
  while (length_ % 8 != 0 && at < bytes.size()) {
    pending_ |= std::uint64_t{static_cast<unsigned char>(bytes[at++])} << (8 * (length_ % 8));
    if (++length_ % 8 == 0) {
      state_ = Mix(state_, pending_);
      pending_ = 0;
    }
  }
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    // The first byte lowest, whatever the machine's order.
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    state_ = Mix(state_, word);
    length_ += 8;
  }
  for (; at < bytes.size(); ++at, ++length_) {
    pending_ |= std::uint64_t{static_cast<unsigned char>(bytes[at])} << (8 * (length_ % 8));
  }
}

std::uint32_t WriteHash::value() const {
  // The length tells a last word's padding from bytes of zero.
  std::uint64_t state = Mix(Mix(state_, pending_), length_);
  state = (state ^ (state >> 33)) * 0xFF51AFD7ED558CCDu;
  return static_cast<std::uint32_t>(state >> 32);
}

namespace {

// The hash changed with the tag: a note of another version is dropped,
// never acted on.
constexpr std::string_view kNoteTag = "append3 ";

// Takes a number in `base` from the front of `text`.
template <typename Number>
bool TakeNumber(std::string_view& text, Number& number, int base = 10) {
  const auto [next, failed] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  if (failed != std::errc() || next == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(next - text.data()));
  return true;
}

}  // namespace

std::string NoteText(const WriteNote& note) {
  std::string text = std::string(kNoteTag) + std::to_string(note.start);
  char hash[16];
  for (const WriteNote::End& end : note.ends) {
    const auto [last, failed] = std::to_chars(hash, hash + sizeof hash, end.hash, 16);
    text += ' ' + std::to_string(end.offset) + ':' + std::string(hash, last);
  }
  return text;
}

std::optional<WriteNote> ParseNote(std::string_view text) {
  if (!text.starts_with(kNoteTag)) return std::nullopt;
  text.remove_prefix(kNoteTag.size());
  WriteNote note;
  if (!TakeNumber(text, note.start)) return std::nullopt;
  while (!text.empty()) {
    WriteNote::End end;
    if (text.front() != ' ') return std::nullopt;
    text.remove_prefix(1);
    if (!TakeNumber(text, end.offset) || !text.starts_with(':')) return std::nullopt;
    text.remove_prefix(1);
    if (!TakeNumber(text, end.hash, 16) || end.offset == 0) return std::nullopt;
    note.ends.push_back(end);
  }
  if (note.ends.empty()) return std::nullopt;
  return note;
}

void AddKillPoints(WriteNote& note, std::uint64_t at, std::string_view data, WriteHash& hash) {
  std::uint64_t next = (at / kKillBoundary + 1) * kKillBoundary;
  while (next < at + data.size()) {
    const auto length = static_cast<std::size_t>(next - at);
    hash.Add(data.substr(0, length));
    data.remove_prefix(length);
    at = next;
    note.ends.push_back({at - note.start, hash.value()});
    next += kKillBoundary;
  }
  hash.Add(data);
}

}  // namespace mirnovet
