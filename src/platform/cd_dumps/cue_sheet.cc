// CUE commands, one a line, words apart by blanks, a quoted file name:
//   FILE "GAMES.BIN" BINARY | TRACK 01 MODE1/2352 | INDEX 01 00:00:00
// (minutes, seconds and frames of 75 a second). Other commands (REM,
// PREGAP, CATALOG, FLAGS, ...) say nothing about where data lies.
#include "platform/cd_dumps/cue_sheet.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace mirnovet {
namespace {

constexpr std::uint64_t kMaxSheet = 64 * 1024;

// The lambda takes an unsigned char because std::toupper is undefined for negative values other
// than EOF, which bytes above 127 can be as plain char.
std::string Upper(std::string_view word) {
  std::string upper(word);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

// The words of a line, a quoted one as one word without its quotes.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at == line.size()) break;
    if (line[at] == '"') {
      const std::size_t close = line.find('"', at + 1);
      // A quote that is never closed takes the rest of the line as its word.
      const std::size_t end = close == std::string_view::npos ? line.size() : close;
      words.emplace_back(line.substr(at + 1, end - at - 1));
      // Steps over the closing quote. Without one this lands past the end of the line, which ends
      // the loop.
      at = end + 1;
      continue;
    }
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    words.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

// "mm:ss:ff" as sectors.
std::optional<std::uint64_t> Frames(std::string_view time) {
  // Minutes, seconds and frames in turn, so "00:02:00" gives (0 * 60 + 2) * 75 + 0 = 150.
  std::uint64_t parts[3] = {};
  std::size_t part = 0;
  bool digit = false;
  for (const char c : time) {
    if (c == ':') {
      // Each colon needs a digit before it, and a third colon is refused before `part` could index
      // past the array.
      if (!digit || ++part > 2) return std::nullopt;
      digit = false;
    } else if (c >= '0' && c <= '9' && parts[part] < 100000) {
      parts[part] = parts[part] * 10 + static_cast<std::uint64_t>(c - '0');
      digit = true;
    } else {
      return std::nullopt;
    }
  }
  // Minutes have no limit of 60, since they are the largest unit; the digit guard above keeps them
  // below 1,000,000.
  if (part != 2 || !digit || parts[1] >= 60 || parts[2] >= 75) return std::nullopt;
  return (parts[0] * 60 + parts[1]) * 75 + parts[2];
}

}  // namespace

bool LooksLikeCueSheet(ByteSource& source) {
  // Runs the full read and discards the text, so this answer and ReadCueSheet cannot disagree.
  const std::optional<std::string> text = ReadCueSheet(source);
  return text.has_value();
}

std::optional<std::string> ReadCueSheet(ByteSource& source) {
  // The size is checked before the buffer is allocated, so a large image costs no memory here.
  if (source.Size() == 0 || source.Size() > kMaxSheet) return std::nullopt;
  std::string text(static_cast<std::size_t>(source.Size()), '\0');
  if (!source.ReadAt(0, {reinterpret_cast<std::uint8_t*>(text.data()), text.size()})) {
    return std::nullopt;
  }
  bool file = false;
  bool track = false;
  std::size_t at = 0;
  // A byte-order mark may open a sheet written on Windows.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) at = 3;
  while (at < text.size()) {
    // With CR LF the line ends at the CR, and the LF then ends an empty line that yields no words.
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string::npos) end = text.size();
    const std::vector<std::string> words = Words(std::string_view(text).substr(at, end - at));
    if (!words.empty()) {
      const std::string command = Upper(words[0]);
      if (command == "FILE") file = true;
      if (command == "TRACK") track = true;
    }
    at = end + 1;
  }
  for (const char c : text) {
    if (c == '\0') return std::nullopt;  // no text
  }
  if (!file || !track) return std::nullopt;
  return text;
}

// Walks the lines while remembering the latest FILE name, fixes on the first track that is not
// audio, and returns at that track's INDEX 01. FILE "GAMES.BIN" BINARY, TRACK 01 MODE1/2352 and
// INDEX 01 00:00:00 give GAMES.BIN, MODE1/2352 and sector 0.
std::optional<CueDataTrack> ParseCueSheet(std::string_view text, std::string& problem) {
  std::string file;
  std::optional<CueDataTrack> track;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::vector<std::string> words = Words(text.substr(at, end - at));
    at = end + 1;
    if (words.empty()) continue;
    const std::string command = Upper(words[0]);
    if (command == "FILE" && words.size() >= 2) {
      if (track) break;  // the data track's file ended before its INDEX 01
      file = words[1];
    } else if (command == "TRACK" && words.size() >= 3) {
      // The next track begins before the data track had an INDEX 01, so a later index would belong
      // to another track.
      if (track) break;
      const std::string mode = Upper(words[2]);
      // `track` stays empty here, so the INDEX lines of an audio track are passed over.
      if (mode == "AUDIO" || mode == "CDG") continue;
      if (file.empty()) break;
      track = CueDataTrack{file, mode, 0};
    } else if (command == "INDEX" && words.size() >= 3 && track && words[1] == "01") {
      const std::optional<std::uint64_t> frames = Frames(words[2]);
      if (!frames) {
        problem = "a CUE sheet whose INDEX cannot be read";
        return std::nullopt;
      }
      track->startSector = *frames;
      return track;
    }
  }
  // Whether `track` was set tells apart the two ways of leaving the loop without a result.
  problem = track ? "a CUE sheet whose data track has no INDEX 01"
                  : "a CUE sheet naming no data track (an audio CD)";
  return std::nullopt;
}

}  // namespace mirnovet
