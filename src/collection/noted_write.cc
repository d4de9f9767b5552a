// A noted write looked for in the catalogue after the length it was noted
// at.
#include "collection/noted_write.h"

#include <fstream>
#include <iterator>

namespace mirnovet {
namespace {

constexpr std::string_view kLineEnd = "\r\n";

// An unreadable file and one with nothing after `from` both give an empty string, which the
// callers treat as not found. Binary mode keeps CRLF and the offsets exact.
std::string CatalogueBytes(const std::string& path, std::int64_t from) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return {};
  file.seekg(from);
  if (!file) return {};
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

bool NotedWriteMade(const std::string& cataloguePath, const PendingWrite& noted,
                    std::string_view bytes) {
  // Settled before the file is read: if these are not the noted bytes, finding them would prove
  // nothing about the note.
  if (noted.length != static_cast<std::int64_t>(bytes.size()) ||
      noted.hash != PendingWriteHash(bytes)) {
    return false;
  }
  const std::string after = CatalogueBytes(cataloguePath, noted.offset);
  // The noted offset itself is taken as a line start; later tries begin just after a CRLF, so a
  // match inside a line does not count.
  for (std::size_t at = 0; at + bytes.size() <= after.size();) {
    if (after.compare(at, bytes.size(), bytes) == 0) return true;
    const std::size_t end = after.find(kLineEnd, at);
    if (end == std::string::npos) break;
    at = end + kLineEnd.size();
  }
  return false;
}

std::optional<std::int64_t> FindNotedWrite(const std::string& cataloguePath,
                                           const PendingWrite& noted, std::string& bytes) {
  const std::string after = CatalogueBytes(cataloguePath, noted.offset);
  const auto length = static_cast<std::size_t>(noted.length);
  for (std::size_t at = 0; at + length <= after.size();) {
    const std::string_view here = std::string_view(after).substr(at, length);
    if (PendingWriteHash(here) == noted.hash) {
      // `bytes` is changed only on a match.
      bytes.assign(here);
      // `at` counts from the noted offset: with a note at 12 and another run's 14-byte line before
      // the write, the result is 12 + 14 = 26.
      return noted.offset + static_cast<std::int64_t>(at);
    }
    const std::size_t end = after.find(kLineEnd, at);
    if (end == std::string::npos) break;
    at = end + kLineEnd.size();
  }
  return std::nullopt;
}

}  // namespace mirnovet
