// The archive formats the program reads, in one table: for each format its
// --formats words, its "dir" extensions, how a file of it is told by its
// content, the walk that reads its members and its name for people. The
// --formats list, dir's patterns, telling a file's format and the lister's
// dispatch all come from the table, so a new format is one reader and one
// row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive_members/archive_member.h"
#include "platform/base/byte_source.h"
#include "platform/decoders/member_decoder.h"

namespace mirnovet {

// One enumerator per row of the table, in the table's order.
// kSfx: the self-extracting programs, which hold an archive of another row.
enum class ArchiveFormat : std::uint8_t { kArc, kPak, kZip, kLzh, kArj, kZoo, kSfx };
// One more than the last enumerator: the number of rows the table holds.
inline constexpr std::size_t kArchiveFormatCount =
    static_cast<std::size_t>(ArchiveFormat::kSfx) + 1;

// What a row's files are.
enum class ArchiveKind : std::uint8_t {
  kArchive,  // archives: a file of the row's extensions that is none is a problem
  kProgram,  // programs that may hold an archive: one that holds none is passed by
};

// Whether the first bytes of a file are those of the row's format.
using ArchiveBid = bool (*)(ByteSource& source);
// Hands every member of the archive in `source` to `sink`.
using ArchiveWalk = ArchiveWalkResult (*)(ByteSource& source, ArchiveMemberSink& sink);
// Decodes one member the row's walk gave, from the same archive, into
// `sink`, its length and CRC checked.
using ArchiveDecode = DecodeResult (*)(const ArchiveMember& member, ByteSource& archive,
                                       DecodedSink& sink);

struct ArchiveFormatRow {
  ArchiveFormat format;
  // The --formats words, in lower case: the first is the one help texts
  // name, the second (when not empty) another name of the same format.
  std::array<std::string_view, 2> words;
  // The extensions dir lists for it, upper case; the second may be empty.
  std::array<std::string_view, 2> extensions;
  // How its files are told by content, and when the bid is tried: rows bid
  // in increasing `bidOrder`, from 1. A row without a bid (PAK; its
  // `bidOrder` is 0) is told as another row's content.
  ArchiveBid bid;
  unsigned bidOrder;
  ArchiveWalk walk;
  // nullptr for a format without a decoder: its members are never decoded.
  ArchiveDecode decode;
  std::string_view name;  // for people: --help, the manual, messages ("LZH")
  ArchiveKind kind = ArchiveKind::kArchive;
  // The first letter of the extensions of a multi-volume set's other
  // volumes, numbered from 01 after it: ARJ's SET.A01, SET.A02 ... after
  // SET.ARJ, a split ZIP's SET.Z01, SET.Z02 ... before SET.ZIP; 0 for a
  // format whose other volumes dir need not list.
  char laterVolumes = 0;
};

// The table, one row per ArchiveFormat in its order.
std::span<const ArchiveFormatRow> ArchiveFormatTable();
const ArchiveFormatRow& FormatRow(ArchiveFormat format);

// A set of formats. The default holds ARC alone, and with it the program
// catalogues *.ARC and reads nothing but ARC archives, as it always has.
class ArchiveFormats {
 public:
  constexpr ArchiveFormats() = default;
  static constexpr ArchiveFormats Of(std::initializer_list<ArchiveFormat> formats) {
    ArchiveFormats set(0);
    for (ArchiveFormat format : formats) set.bits_ |= Bit(format);
    return set;
  }
  static constexpr ArchiveFormats All() { return ArchiveFormats((1u << kArchiveFormatCount) - 1); }

  constexpr bool Has(ArchiveFormat format) const { return (bits_ & Bit(format)) != 0; }
  constexpr ArchiveFormats With(ArchiveFormats other) const {
    return ArchiveFormats(bits_ | other.bits_);
  }
  // Whether a file is read for what its content is (any format of the
  // table) rather than as an ARC archive only: any set but the default.
  constexpr bool ReadsEveryFormat() const { return bits_ != Bit(ArchiveFormat::kArc); }
  constexpr bool operator==(const ArchiveFormats&) const = default;

  // The extensions catalogued, in the order of the table: ARC; PAK, ARK;
  // ZIP; LZH, LHA; ARJ; ZOO; EXE, COM.
  std::vector<std::string_view> Extensions() const;
  // The "dir" pattern of those extensions: "*.ARC" for the default, else an
  // include list such as "*.ARC;*.ZIP", which dir matches as one listing in
  // its order; a row with other volumes adds theirs after its own
  // ("*.ARJ;*.A0?;*.A1?; ... ;*.A9?", "*.ZIP;*.Z0?; ... ;*.Z9?").
  std::string DirPattern() const;

 private:
  static_assert(kArchiveFormatCount < 32, "a format's bit must fit the set");
  explicit constexpr ArchiveFormats(std::uint32_t bits) : bits_(bits) {}
  static constexpr std::uint32_t Bit(ArchiveFormat format) {
    return 1u << static_cast<unsigned>(format);
  }
  std::uint32_t bits_ = Bit(ArchiveFormat::kArc);
};

// The extension of the volume a set is read from (its head: ARJ's first
// volume, a split ZIP's last piece, which holds the directory) for another
// volume of the set whose extension is `extension` (any case): "ARJ" for
// "A01" to "A99", "ZIP" for "Z01" to "Z99"; empty for any other.
std::string_view HeadVolumeExtension(std::string_view extension);

// Whether a file of `extension` (any case) may well hold no archive and is
// then passed by, being no archive at all rather than a bad one: a program
// (EXE, COM), or a file named like another volume of a set (A01, Z01).
bool MayHoldNoArchive(std::string_view extension);

// The words --formats takes, as help texts name them: each row's first
// word in the table's order, then "all".
std::vector<std::string_view> ArchiveFormatWords();
// The same joined by ", ": "arc, pak, zip, lzh, arj, zoo, all".
std::string ArchiveFormatWordList();

// Reads a --formats value: a comma list of the table's words (each row's
// first word and its other name: lha for lzh, ark for pak) and all, in any
// case and order, repeats allowed. False, with the word that is wrong in
// `error` ("'rar' is no format (arc, pak, zip, lzh, arj, zoo, all)"), for an
// unknown or empty word.
bool ParseArchiveFormats(std::string_view list, ArchiveFormats& formats, std::string& error);

}  // namespace mirnovet
