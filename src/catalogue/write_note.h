// The note a catalogue's writer leaves on the file while a write that a
// kill could cut short is under way: where the write began, and each place
// a kill could leave the file's end with a hash of the bytes up to there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirnovet {

// A 32-bit hash of bytes, fed in pieces however they are cut: the bytes
// are taken eight at a time, so that hashing all of a run's catalogue
// lines costs little beside writing them.
class WriteHash {
 public:
  void Add(std::string_view bytes);
  std::uint32_t value() const;

 private:
  static std::uint64_t Mix(std::uint64_t state, std::uint64_t word);

  std::uint64_t state_ = 0x243F6A8885A308D3u;
  std::uint64_t length_ = 0;   // bytes added
  std::uint64_t pending_ = 0;  // the last length_ % 8 of them, the first lowest
};

struct WriteNote {
  // Where the note's write (all of an archive's, or a group's, parts) began.
  std::uint64_t start = 0;
  // A place a kill could leave the end: `offset` bytes past `start`, the
  // bytes from `start` to there hashing to `hash`.
  struct End {
    std::uint64_t offset = 0;
    std::uint32_t hash = 0;
    bool operator==(const End&) const = default;
  };
  std::vector<End> ends;
  bool operator==(const WriteNote&) const = default;
};

std::string NoteText(const WriteNote& note);
// nullopt for a note that is not one of these (one typed, one of another
// version): it is dropped, never acted on.
std::optional<WriteNote> ParseNote(std::string_view text);

// Linux copies a write into a file a page at a time and stops only between
// pages when the writer is killed, so a write of `data` at `at` can be cut
// only where the file reaches a multiple of this.
inline constexpr std::uint64_t kKillBoundary = 4096;  // a divisor of every page size

// Adds to `note` (whose write began at `note.start`) the places inside a
// write of `data` at `at` where a kill could cut it, hashing on from
// `hash`, the hash of the note's bytes before `at`; `hash` ends as the hash
// up to the end of `data`.
void AddKillPoints(WriteNote& note, std::uint64_t at, std::string_view data, WriteHash& hash);

// The size to cut the file back to, when its `size` bytes end at one of
// `note`'s places and the bytes from the note's start (read by `read`)
// hash as noted there; nullopt when nothing proves the end the note's.
template <typename Read>
std::optional<std::uint64_t> NotedCut(const WriteNote& note, std::uint64_t size, Read&& read) {
  if (size <= note.start) return std::nullopt;  // the write never began
  for (const WriteNote::End& end : note.ends) {
    if (note.start + end.offset != size) continue;
    const std::optional<std::uint32_t> hash = read(note.start, size);
    if (hash && *hash == end.hash) return note.start;
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace mirnovet
