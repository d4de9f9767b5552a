// Which archive formats a run catalogues: the value of --formats, parsed in
// one place for the interactive program and for batch mode, and the "dir"
// patterns of the extensions that go with it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace mirnovet {

enum class ArchiveFormat : std::uint8_t { kArc, kPak, kZip, kLzh, kArj, kZoo };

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
  static constexpr ArchiveFormats All() { return ArchiveFormats(0x3F); }

  constexpr bool Has(ArchiveFormat format) const { return (bits_ & Bit(format)) != 0; }
  constexpr ArchiveFormats With(ArchiveFormats other) const {
    return ArchiveFormats(static_cast<std::uint8_t>(bits_ | other.bits_));
  }
  // Whether a file is read for what its content is (ZIP, LZH, ARJ, ZOO or
  // ARC) rather than as an ARC archive only: any set but the default.
  constexpr bool ReadsEveryFormat() const { return bits_ != Bit(ArchiveFormat::kArc); }
  constexpr bool operator==(const ArchiveFormats&) const = default;

  // The extensions catalogued, in the order of the formats: ARC; PAK, ARK;
  // ZIP; LZH, LHA; ARJ; ZOO.
  std::vector<std::string_view> Extensions() const;
  // The "dir" pattern of those extensions: "*.ARC" for the default, else an
  // include list such as "*.ARC;*.ZIP", which dir matches as one listing in
  // its order.
  std::string DirPattern() const;

 private:
  explicit constexpr ArchiveFormats(std::uint8_t bits) : bits_(bits) {}
  static constexpr std::uint8_t Bit(ArchiveFormat format) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(format));
  }
  std::uint8_t bits_ = Bit(ArchiveFormat::kArc);
};

// Reads a --formats value: a comma list of arc, pak, zip, lzh, arj, zoo and
// all, in any case and order, repeats allowed. False, with the word that is
// wrong in `error` ("'rar' is no format (arc, pak, zip, lzh, arj, zoo, all)"),
// for an unknown or empty word.
bool ParseArchiveFormats(std::string_view list, ArchiveFormats& formats, std::string& error);

}  // namespace mirnovet
