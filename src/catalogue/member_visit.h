// The member pass's walk of one archive, from the top-level archive down
// the chain of nested ones: its members decoded into a sink that counts
// them against the limits (member_visit.cc), and the disk images among
// them, or the gzip and ZIP files they come in, opened (nested_images.cc).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/member_pass.h"
#include "catalogue/nested_candidates.h"
#include "platform/archive_members/archive_member.h"
#include "platform/images/disk_image.h"

namespace mirnovet {

// A member kept past its walk: the views it holds are into its own strings.
struct HeldMember {
  ArchiveMember member;
  std::string storedName;
  std::string methodName;

  ArchiveMember View() const {
    ArchiveMember view = member;
    view.storedName = storedName;
    view.methodName = methodName;
    return view;
  }
};

class MemberList final : public ArchiveMemberSink {
 public:
  void OnMember(const ArchiveMember& member) override {
    members.push_back({member, std::string(member.storedName), std::string(member.methodName)});
  }
  std::vector<HeldMember> members;
};

// A name as it may stand in the archive field: no ", ", no chain mark and
// no '\' (which joins an image's directories to a name) can come from it,
// nor a control character.
std::string ChainPart(std::string_view name);

// One top-level archive's look, made afresh for each by MemberPass::Run.
class MemberVisit {
 public:
  MemberVisit(MemberPass& pass, std::string_view label, MemberPassFindings& findings)
      : pass_(pass), label_(label), findings_(findings) {}

  // `parentLine`: the line of the member this archive is, or lies in,
  // below the top level.
  void Archive(ByteSource& archive, ArchiveFormat format, const std::string& chain, unsigned level,
               std::size_t parentLine = 0);

  // The top-level archive at host path `path`, a lone piece of a set
  // (MemberPass::RunPiece): its members lying whole on it alone decoded.
  void Piece(ByteSource& archive, std::string_view path, const std::string& chain);

 private:
  // Bytes held in memory for as long as it lives, counted along the chain.
  class Held {
   public:
    Held(MemberPass& pass, std::uint64_t bytes) : pass_(pass), bytes_(bytes) {
      pass_.held_ += bytes_;
    }
    ~Held() { pass_.held_ -= bytes_; }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    MemberPass& pass_;
    std::uint64_t bytes_;
  };

  // Takes the decoded bytes: counts them against the limits and keeps them
  // while the member may be one to open. One that its first bytes show to
  // be none is let go, and its decode stopped unless it is being tested.
  class Sink final : public DecodedSink {
   public:
    // `expected`: the room made once the bytes are known to be kept, where
    // less than the most they may grow to (`keptCap`).
    Sink(MemberPass& pass, bool counted, std::vector<std::uint8_t>* kept, std::uint64_t keptCap,
         MemberTesting testing, std::optional<std::uint64_t> expected = std::nullopt)
        : pass_(pass),
          counted_(counted),
          kept_(kept),
          keptCap_(keptCap),
          expected_(std::min(keptCap, expected.value_or(keptCap))),
          testing_(testing) {
      if (kept_ != nullptr) kept_->reserve(std::min<std::uint64_t>(keptCap_, kNestedSniffBytes));
    }

    bool Write(std::span<const std::uint8_t> bytes) override;
    // Whether the bytes kept are the whole member's.
    bool Kept() const { return kept_ != nullptr && !letGo_; }
    // Whether the decode was stopped because the member is nothing to open.
    bool LetGoEarly() const { return letGo_ && testing_ == MemberTesting::kOff; }
    // Whether the member was being opened: kept past its first bytes, or
    // ended before them with bytes that may begin an archive or an image.
    bool Opening() const;
    std::optional<MemberFault> fault() const { return fault_; }
    bool overLength() const { return overLength_; }

   private:
    MemberPass& pass_;
    bool counted_;
    std::vector<std::uint8_t>* kept_;
    std::uint64_t keptCap_;
    std::uint64_t expected_;
    std::optional<MemberFault> fault_;
    bool overLength_ = false;
    MemberTesting testing_;
    bool sniffed_ = false;
    bool letGo_ = false;

    bool Sniff();
  };

  // The member decoded, as the run asks: tested, or to be opened when it
  // is an archive or an image; its verdict and problem told.
  void Member(ByteSource& archive, ArchiveFormat format, const ArchiveMember& member,
              const std::string& chain, unsigned level, std::size_t line);

  // The member's bytes opened as an archive of a chosen format, else as a
  // disk image, or the gzip or ZIP file one comes in, whose archives are
  // catalogued. They are held in memory all the while.
  void Open(const std::vector<std::uint8_t>& bytes, const ArchiveMember& member,
            const std::string& chain, unsigned level, std::size_t line);

  // Where bytes that may be a disk image lie: the chain they are in, the
  // name they have there, the level of the archive holding them and the
  // line of the member they are or were unpacked from.
  struct ImagePlace {
    const std::string& chain;
    std::string_view name;
    unsigned level;
    std::size_t line;
  };

  static std::string Inner(const ImagePlace& place);

  // Whether what lies at `place` would open a level past the depth asked
  // for; it is named so.
  bool TooDeep(const ImagePlace& place);

  // A disk image, or a gzip or ZIP file holding one (as the top level
  // opens them, at most kMaxWrapping deep, `wrapped` of them so far): the
  // image counts as one level, whatever it came in.
  void OpenImage(const std::vector<std::uint8_t>& bytes, const ImagePlace& place, unsigned wrapped);

  // Whether the bytes are no gzip or ZIP file (which the image reader
  // would unwrap itself, past the limits).
  static bool MayBeImage(const std::vector<std::uint8_t>& bytes);

  // The gzip file's disk, or each of the ZIP file's files, unpacked into
  // memory as a member is decoded and opened in turn.
  void Unwrap(const std::vector<std::uint8_t>& bytes, const ImagePlace& place, unsigned wrapped);

  enum class Unpacking : std::uint8_t {
    kWhole,          // all of it, its length and CRC right
    kNothingToOpen,  // its first bytes show no image or container
    kStopped,        // too large to hold, or a limit reached: named
    kFailed,         // it failed to decode while it was kept: `status` says how
  };
  struct Unpacked {
    Unpacking outcome = Unpacking::kWhole;
    DecodeStatus status = DecodeStatus::kOk;
  };

  // How sure a container's account of its length is: it says the length
  // (a ZIP entry), or only the least it may be (a gzip file's last trailer,
  // of its last member).
  enum class StatedLength : std::uint8_t { kExact, kAtLeast };

  // What a container holds, `size` bytes by its own account, decoded into
  // `out` through the sink that counts against the limits, as `name` in
  // `chain`. At least `size` may grow to what may be held.
  Unpacked Unpack(std::uint64_t size, StatedLength stated,
                  const std::function<DecodeResult(DecodedSink&)>& decode, const std::string& chain,
                  std::string_view name, std::vector<std::uint8_t>& out);

  // The archives in the image's root directory and, when the run walks
  // every directory, in each below it, depth first in the image's order.
  // A directory met again (a FAT loop) is named, and not looked into twice.
  void Image(DiskImage& image, const std::string& chain, unsigned level, std::size_t parentLine);

  // A directory of an image to walk, and its path from the image's root
  // as the chain names it: "" for the root, "UTILS\" for UTILS in it.
  struct ImageDirectoryPlace {
    ImageEntry entry;
    std::string path;
  };

  // The archives of one directory of the image, chosen by their extensions
  // as dir chooses them, each read for its content as the lister reads it
  // and named in the chain by its path from the image's root; its
  // subdirectories are returned.
  std::vector<ImageDirectoryPlace> ImageDirectory(DiskImage& image,
                                                  const ImageDirectoryPlace& directory,
                                                  const std::string& chain, unsigned level,
                                                  std::size_t parentLine);

  // A nested member's line, as a listing would give it.
  void Record(const ArchiveMember& member, const std::string& chain, const NestedPlace& place);

  // The member's problem, and its verdict.
  void Failed(const ArchiveMember& member, const std::string& chain, DecodeStatus status,
              std::size_t line);

  void Problem(const MemberProblem& problem) { findings_.OnMemberProblem(problem); }

  MemberPass& pass_;
  std::string_view label_;
  MemberPassFindings& findings_;
  std::string line_;
  // A limit of the whole archive was reached: nothing more is opened, and
  // only the top level's members are decoded, when tested.
  bool exhausted_ = false;
  // The line the next nested member's record is.
  std::size_t nextLine_ = 0;
};

}  // namespace mirnovet
