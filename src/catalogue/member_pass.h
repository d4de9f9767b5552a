// The second look at an archive after its listing: its members walked again
// by their headers and, as the run asks, each decoded in memory and its CRC
// and length checked (--test), and the members that are archives themselves
// opened in memory and catalogued too, to a depth (--nested). Nothing
// decoded is ever written anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_line.h"
#include "platform/archives/archive_formats.h"
#include "platform/archives/member_checks.h"
#include "platform/base/byte_source.h"
#include "platform/decoders/member_decoder.h"

namespace mirnovet {

// Which directories of a disk image held in a member are looked into for
// archives: as the disk itself is walked, its root alone or every
// directory, depth first in the image's order.
enum class ImageDirectories : std::uint8_t { kRootOnly, kWholeTree };

struct MemberPassOptions {
  MemberTesting testing = MemberTesting::kOff;
  // How many levels of archives inside archives are catalogued: 0 for none.
  unsigned nestedDepth = 0;
  ArchiveFormats formats;  // the formats a nested archive may be
  ImageDirectories imageDirectories = ImageDirectories::kRootOnly;

  static MemberPassOptions For(MemberChecks checks, ArchiveFormats formats,
                               ImageDirectories directories = ImageDirectories::kRootOnly) {
    return {checks.testing, checks.nestedDepth, formats, directories};
  }
};

// The limits that keep a nested archive from filling memory or taking the
// run's time: bytes decoded in all while one archive's nested members are
// opened, the same as a multiple of the archive's own size, and what a
// nested archive may hold in memory at once along its whole chain.
inline constexpr std::uint64_t kNestedDecodedLimit = std::uint64_t{256} << 20;
inline constexpr std::uint64_t kNestedRatioLimit = 1000;
// What the ratio always allows: a small archive holding a disk image that
// is mostly empty packs better than the ratio.
inline constexpr std::uint64_t kNestedRatioFloor = std::uint64_t{16} << 20;
inline constexpr std::uint64_t kNestedHeldLimit = std::uint64_t{64} << 20;

enum class MemberFault : std::uint8_t {
  kDecodeFailed,    // status and method say why
  kDecodedLimit,    // kNestedDecodedLimit reached
  kRatioLimit,      // kNestedRatioLimit reached
  kTooLargeToHold,  // a nested archive over what may be held in memory
  kTooDeep,         // an archive below the depth asked for: not opened
  kNestedDamaged,   // a nested archive read up to damage; detail says what
};

// One member that could not be checked or opened. `chain` is the archive
// field of the member's catalogue line ("TOOLS", "TOOLS>INNER.ARC").
struct MemberProblem {
  MemberFault fault = MemberFault::kDecodeFailed;
  std::string chain = {};
  std::string member = {};  // the 8.3 name
  DecodeStatus status = DecodeStatus::kOk;
  unsigned method = 0;
  std::string detail = {};
};

// The reason in words: "CRC error", "method 7 not supported".
std::string DescribeMemberProblem(const MemberProblem& problem);

// What the test found of one member it decoded. `line` is the member's
// place among the archive's catalogue lines, from 0: the archive's own
// members in their order, then each nested member in the order its line
// was given. `problem` is null for a member that decoded whole, its length
// and CRC right.
struct MemberVerdict {
  std::size_t line = 0;
  const MemberProblem* problem = nullptr;
};

// The verdict in words, as the collection keeps it: "OK", else the
// problem's reason ("CRC error").
std::string DescribeMemberVerdict(const MemberVerdict& verdict);

// Where a nested member's line stands among the archive's catalogue lines
// (numbered as MemberVerdict::line), and the line of the member it was
// found inside: the member that is the archive or disk image holding it.
struct NestedPlace {
  std::size_t line = 0;
  std::size_t parentLine = 0;
};

// Where the pass's findings go.
class MemberPassFindings {
 public:
  // A member of a nested archive, as a listing line would give it.
  virtual void OnNestedRecord(const CatalogRecord& record, const NestedPlace& place) = 0;
  virtual void OnMemberProblem(const MemberProblem& problem) = 0;
  // Once for each member decoded to its end or stopped by a limit, after
  // its problem if it has one: with --test every member, else each one
  // decoded whole to be opened (an archive or image by its first bytes).
  // A member the decode never reached (a limit stopped it first), or one
  // let go after its first bytes, has none.
  virtual void OnMemberVerdict(const MemberVerdict& verdict) = 0;

 protected:
  ~MemberPassFindings() = default;
};

// The character that joins an archive field to the names of the archives
// nested in it. DOS names never hold it, so a top-level line never does.
inline constexpr char kNestedChainMark = '>';

class MemberPass {
 public:
  explicit MemberPass(MemberPassOptions options) : options_(options) {}

  // Whether the run asks for the pass at all.
  bool Active() const {
    return options_.testing == MemberTesting::kTest || options_.nestedDepth > 0;
  }

  // Looks at the archive in `archive`, read as its listing read it, whose
  // lines carry `archiveField` and `volumeLabel`.
  void Run(ByteSource& archive, std::string_view archiveField, std::string_view volumeLabel,
           MemberPassFindings& findings);

  // Looks at the archive at host path `path` as Run does, when its listing
  // read it as a piece of a set whose other volumes are elsewhere: its
  // members are those the listing gave, and only the ones whose data lie
  // whole on it are decoded. A member that began on an earlier volume or
  // goes on to a later one cannot be checked, and is passed over: neither
  // problem nor verdict.
  void RunPiece(ByteSource& archive, std::string_view path, std::string_view archiveField,
                std::string_view volumeLabel, MemberPassFindings& findings);

 private:
  // The limits set afresh for a top-level archive of `size` bytes.
  void Begin(std::uint64_t size);

  friend class MemberVisit;

  MemberPassOptions options_;
  // For the archive being looked at: bytes decoded for nested archives so
  // far, the most allowed, and the bytes held in memory along the chain.
  std::uint64_t decoded_ = 0;
  std::uint64_t decodedLimit_ = 0;
  std::uint64_t held_ = 0;
};

}  // namespace mirnovet
