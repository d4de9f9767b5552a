// The table of archive formats, and the --formats list and dir patterns
// read from it.
#include "platform/archives/archive_formats.h"

#include <array>
#include <optional>

#include "platform/archives/arc_reader.h"
#include "platform/archives/member_decode.h"
#include "platform/archives/self_extractor.h"
#include "platform/base/ascii_case.h"
#include "platform/other_archives/arj_reader.h"
#include "platform/other_archives/lzh_reader.h"
#include "platform/other_archives/zip_reader.h"
#include "platform/other_archives/zoo_reader.h"

namespace mirnovet {
namespace {

// ARC's header mark; PAK's files begin with it too and are told as ARC.
bool LooksLikeArc(ByteSource& source) {
  // A read that fails counts as no ARC file, and the mark is then not looked at.
  std::array<std::uint8_t, 1> first{};
  return source.ReadAt(0, first) && first[0] == 0x1A;
}

// LZH bids before ARC: a level-0 LZH header of 26 bytes begins with 0x1A,
// ARC's header mark, and then holds "-l" where an ARC header holds its
// name, which DOS kept in upper case.
constexpr std::array kTable = {
    ArchiveFormatRow{.format = ArchiveFormat::kArc,
                     .words = {"arc", ""},
                     .extensions = {"ARC", ""},
                     .bid = LooksLikeArc,
                     .bidOrder = 2,
                     .walk = WalkArc,
                     .decode = DecodeArcFamilyMember,
                     .name = "ARC"},
    ArchiveFormatRow{.format = ArchiveFormat::kPak,
                     .words = {"pak", "ark"},
                     .extensions = {"PAK", "ARK"},
                     .bid = nullptr,
                     .bidOrder = 0,
                     .walk = WalkArc,
                     .decode = DecodeArcFamilyMember,
                     .name = "PAK"},
    ArchiveFormatRow{.format = ArchiveFormat::kZip,
                     .words = {"zip", ""},
                     .extensions = {"ZIP", ""},
                     .bid = LooksLikeZip,
                     .bidOrder = 5,
                     .walk = WalkZip,
                     .decode = DecodeZipListedMember,
                     .name = "ZIP",
                     .laterVolumes = 'Z'},
    ArchiveFormatRow{.format = ArchiveFormat::kLzh,
                     .words = {"lzh", "lha"},
                     .extensions = {"LZH", "LHA"},
                     .bid = LooksLikeLzh,
                     .bidOrder = 1,
                     .walk = WalkLzh,
                     .decode = DecodeLzhListedMember,
                     .name = "LZH"},
    ArchiveFormatRow{.format = ArchiveFormat::kArj,
                     .words = {"arj", ""},
                     .extensions = {"ARJ", ""},
                     .bid = LooksLikeArj,
                     .bidOrder = 3,
                     .walk = WalkArj,
                     .decode = DecodeArjListedMember,
                     .name = "ARJ",
                     .laterVolumes = 'A'},
    ArchiveFormatRow{.format = ArchiveFormat::kZoo,
                     .words = {"zoo", ""},
                     .extensions = {"ZOO", ""},
                     .bid = LooksLikeZoo,
                     .bidOrder = 4,
                     .walk = WalkZoo,
                     .decode = DecodeZooListedMember,
                     .name = "ZOO"},
    // Bids last: a program is looked into only when no archive's own
    // header begins the file.
    ArchiveFormatRow{.format = ArchiveFormat::kSfx,
                     .words = {"sfx", "exe"},
                     .extensions = {"EXE", "COM"},
                     .bid = HoldsEmbeddedArchive,
                     .bidOrder = 6,
                     .walk = WalkEmbeddedArchive,
                     .decode = DecodeEmbeddedMember,
                     .name = "self-extracting",
                     .kind = ArchiveKind::kProgram},
};

// FormatRow uses the enum value as an index, without a search, so row i must describe the format
// whose value is i. Checked while compiling: a new row in the wrong place stops the build instead
// of pairing a format with another's walker.
constexpr bool RowsInEnumOrder() {
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    if (static_cast<std::size_t>(kTable[i].format) != i) return false;
  }
  return true;
}
// Every bid has a place of its own (0 is for the rows without one), so the
// order is never left to the table's.
constexpr bool BidOrdersDistinct() {
  // IdentifyArchive looks for the smallest bidOrder above the one it tried last. Of two rows
  // sharing a number only the first would be asked, so each pair is compared once. Zeros are
  // passed over, since rows without a bid may share them.
  for (std::size_t i = 0; i < kTable.size(); ++i) {
    for (std::size_t k = i + 1; k < kTable.size(); ++k) {
      if (kTable[i].bidOrder != 0 && kTable[i].bidOrder == kTable[k].bidOrder) return false;
    }
  }
  return true;
}

// The array takes its size from the rows written, so a forgotten row makes it shorter rather than
// leaving a blank one; this catches that.
static_assert(kTable.size() == kArchiveFormatCount, "one row for every ArchiveFormat");
static_assert(RowsInEnumOrder(), "the rows in the order of ArchiveFormat");
static_assert(BidOrdersDistinct(), "each bid in a place of its own");

// Not a word of any row: FormatsOfWord tests it before the table, and ArchiveFormatWords adds it
// at the end.
constexpr std::string_view kAll = "all";

// Whether `word` is `name` (lower case) in any case.
bool IsWord(std::string_view word, std::string_view name) {
  // Rows with a single word fill the second place with an empty string. Without this check an
  // empty item in a list, as in "arc,,zip", would match that filler and select a format.
  if (name.empty() || word.size() != name.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    // Only the typed word is folded, and only A to Z, so the table's words have to stay in lower
    // case.
    const char c =
        word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
    if (c != name[i]) return false;
  }
  return true;
}

// The formats a --formats word names; nothing for an unknown word.
std::optional<ArchiveFormats> FormatsOfWord(std::string_view word) {
  if (IsWord(word, kAll)) return ArchiveFormats::All();
  for (const ArchiveFormatRow& row : kTable) {
    // Both words of a row count, so "LHA" gives the same format as "lzh".
    for (std::string_view name : row.words) {
      if (IsWord(word, name)) return ArchiveFormats::Of({row.format});
    }
  }
  return std::nullopt;
}

}  // namespace

// The rows come in enum order, not in bid order; a caller that bids has to go by bidOrder. The
// table is static, so the span and references into it stay valid.
std::span<const ArchiveFormatRow> ArchiveFormatTable() {
  return kTable;
}

// Expects one of the table's formats; the index is not checked.
const ArchiveFormatRow& FormatRow(ArchiveFormat format) {
  return kTable[static_cast<std::size_t>(format)];
}

// Extensions come in table order, upper case and without a dot. The views point at the table's own
// literals and outlive the set. Extensions of later volumes, such as Z01, are not among them.
std::vector<std::string_view> ArchiveFormats::Extensions() const {
  std::vector<std::string_view> extensions;
  for (const ArchiveFormatRow& row : kTable) {
    if (!Has(row.format)) continue;
    for (std::string_view extension : row.extensions) {
      if (!extension.empty()) extensions.push_back(extension);
    }
  }
  return extensions;
}

// For ZIP alone this gives "*.ZIP;*.Z0?;*.Z1?" and so on up to "*.Z9?"; an empty set gives an
// empty string.
std::string ArchiveFormats::DirPattern() const {
  std::string pattern;
  for (const ArchiveFormatRow& row : kTable) {
    if (!Has(row.format)) continue;
    for (std::string_view extension : row.extensions) {
      if (extension.empty()) continue;
      if (!pattern.empty()) pattern.push_back(';');
      pattern.append("*.").append(extension);
    }
    // Volumes 01 to 99: the tens digit in the pattern, the units any.
    for (char tens = '0'; row.laterVolumes != 0 && tens <= '9'; ++tens) {
      // The semicolon needs no check here, because a row with later volumes has already put its
      // own extension into the pattern.
      pattern.append(";*.").append(1, row.laterVolumes).append(1, tens).append("?");
    }
  }
  return pattern;
}

// Maps a later volume's extension to that of the archive's head: "z01" gives "ZIP" and "A15" gives
// "ARJ". "Z00", other lengths and letters without a row give an empty view.
std::string_view HeadVolumeExtension(std::string_view extension) {
  // The length is tested first, so the three characters may be indexed.
  if (extension.size() != 3 || extension[1] < '0' || extension[1] > '9' || extension[2] < '0' ||
      extension[2] > '9' || (extension[1] == '0' && extension[2] == '0')) {
    return {};
  }
  const char letter = extension[0] >= 'a' && extension[0] <= 'z'
                          ? static_cast<char>(extension[0] - 'a' + 'A')
                          : extension[0];
  for (const ArchiveFormatRow& row : kTable) {
    // Rows without volumes hold 0, which must not match an extension that begins with a NUL
    // character.
    if (row.laterVolumes != 0 && row.laterVolumes == letter) return row.extensions[0];
  }
  return {};
}

// True for extensions that do not promise an archive of their own: later volumes, and the
// extensions of program rows, here EXE and COM. The comparison is in upper case, as the table
// keeps them.
bool MayHoldNoArchive(std::string_view extension) {
  if (!HeadVolumeExtension(extension).empty()) return true;
  for (const ArchiveFormatRow& row : kTable) {
    if (row.kind != ArchiveKind::kProgram) continue;
    for (std::string_view own : row.extensions) {
      if (!own.empty() && UpperAscii(extension) == own) return true;
    }
  }
  return false;
}

std::vector<std::string_view> ArchiveFormatWords() {
  std::vector<std::string_view> words;
  // Only the first word of a row is listed; the second, such as "ark" or "exe", is accepted but
  // not offered.
  for (const ArchiveFormatRow& row : kTable) words.push_back(row.words[0]);
  words.push_back(kAll);
  return words;
}

std::string ArchiveFormatWordList() {
  std::string list;
  for (std::string_view word : ArchiveFormatWords()) {
    if (!list.empty()) list.append(", ");
    list.append(word);
  }
  return list;
}

// Adds up the formats of a comma-separated list. `formats` is written only when every word is
// known and `error` only when one is not, so a failed call leaves the earlier choice as it was. An
// empty list, or a comma at the end, yields an empty word and is refused.
bool ParseArchiveFormats(std::string_view list, ArchiveFormats& formats, std::string& error) {
  ArchiveFormats parsed = ArchiveFormats::Of({});
  for (;;) {
    const std::size_t comma = list.find(',');
    // Without a comma the position is npos, and substr then takes all that is left.
    const std::string_view word = list.substr(0, comma);
    const std::optional<ArchiveFormats> named = FormatsOfWord(word);
    if (!named) {
      error = "'" + std::string(word) + "' is no format (" + ArchiveFormatWordList() + ")";
      return false;
    }
    parsed = parsed.With(*named);
    // Tested after the word was added, so the last one counts too.
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  formats = parsed;
  return true;
}

}  // namespace mirnovet
