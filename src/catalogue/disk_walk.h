// The walk of a disk's archive directory (and, when asked, of every
// directory below it): dir's listing read for the volume label and the
// archives, each archive's "pkarc v" listing read for its members, and a
// catalogue record made for each. How the listings are made (commands into
// temporary files, or in memory) and what becomes of the records is the
// caller's; this is the one place that knows how the listings are read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_line.h"
#include "catalogue/listing_parser.h"
#include "catalogue/member_pass.h"
#include "platform/archive_members/archive_member.h"
#include "platform/dos/arc_lister.h"
#include "platform/drives/drives.h"

namespace mirnovet {

// Whether the walk goes on after a step: kStop ends it at once, with no
// further word to the caller.
enum class WalkOn : std::uint8_t { kGoOn, kStop };

// What the walk found wrong, as a code; its words are made where a person
// reads them (the run window, the batch report).
enum class WalkFault : std::uint8_t {
  kNone,
  kNoSuchDirectory,       // the directory to walk is not there
  kDirectoryUnreadable,   // detail: the system's reason
  kDirectoryDamaged,      // read up to the damage; detail: what it is
  kArchiveNotListed,      // no listing at all; detail: why, when known
  kArchiveListingCutOff,  // the listing ends before its end marker
  kArchiveDamaged,        // listed up to the damage; detail and offset
};

// Whether the file an archive line names held an archive. kNone: a
// program that is only a program (or a file named like a set's volume that
// is none), listed without members; it is no archive, to count or to name.
enum class ArchiveHeld : std::uint8_t { kYes, kNone };

struct WalkProblem {
  WalkFault fault = WalkFault::kNone;
  std::string detail = {};
  std::uint64_t damageOffset = 0;  // kArchiveDamaged, when known
  ArchiveHeld held = ArchiveHeld::kYes;
};

// How dir's listing of a directory ended.
enum class DirectoryEnd : std::uint8_t {
  kSummary,    // at its summary line
  kNoListing,  // before its second line, the label's (a drive not ready)
  kInHeader,   // after the label, within the four header lines
  kNoSummary,  // after the archives, without a summary line
};

// Takes a listing's lines in order from whoever makes the listing.
class ListingLines {
 public:
  // The next line, without its line end; the view need not outlive the
  // call. False: no more lines are wanted.
  virtual bool TakeLine(std::string_view line) = 0;

 protected:
  ~ListingLines() = default;
};

// Takes an archive's listing: its lines and, from a maker that has them
// as they are found, its members themselves in place of their lines.
class MemberListing : public ListingLines, public ArchiveMemberSink {};

// Takes dir's listing of a directory: its lines, and first what is known
// of the directory before them.
class DirectoryLines : public ListingLines {
 public:
  // The directory is missing, cannot be read (no lines follow) or was read
  // only up to damage (its lines follow). kStop: the walk ends here, and the
  // maker returns kStop too.
  virtual WalkOn Trouble(WalkProblem problem) = 0;

 protected:
  ~DirectoryLines() = default;
};

// Makes the listings the walk reads and hands their lines over until they
// are refused or at an end. Each returns kStop when it failed (and has
// said so); a refusal it need not tell apart from the end.
class ListingMaker {
 public:
  // dir's listing of `dosDirectory` with the run's archive pattern.
  virtual WalkOn ListArchives(const std::string& dosDirectory, DirectoryLines& lines) = 0;
  // dir's listing of every entry of `dosDirectory` ("*.*"), for its
  // subdirectories; asked for only when the walk goes below the start.
  virtual WalkOn ListEntries(const std::string& dosDirectory, ListingLines& lines);
  // "pkarc v" on the archive at `archivePath`, which the dir line `archive`
  // names; what the lister said of it, where that is known, in `listed`.
  // Each member goes to `listing` either as its line between the markers
  // or, in order and in place of that line, as the member itself.
  virtual WalkOn ListMembers(const ArchiveLine& archive, std::string_view archivePath,
                             MemberListing& listing, ListingResult& listed) = 0;

 protected:
  ~ListingMaker() = default;
};

// What the walk finds, in the order it finds it.
class WalkFindings {
 public:
  // A directory's trouble (see DirectoryLines::Trouble).
  virtual WalkOn OnDirectoryTrouble(const std::string& dosDirectory, const WalkProblem& problem);
  // The volume label from line 2 of a directory's listing.
  virtual void OnVolume(std::string_view label);
  // An archive line of dir's listing, before the archive is listed.
  virtual WalkOn OnArchive(const ArchiveLine& archive, std::string_view archivePath);
  // One member of the archive: its catalogue record, valid for the call.
  // The members of archives nested in it follow its own, when asked for.
  virtual void OnRecord(const CatalogRecord& record) = 0;
  // A member the member pass could not check or open, before the archive's
  // end.
  virtual void OnMemberProblem(std::string_view archivePath, const MemberProblem& problem);
  // The verdict on each member decoded (with --test, or to be opened by
  // --nested), before the archive's end (see MemberPassFindings).
  virtual void OnMemberVerdict(std::string_view archivePath, const MemberVerdict& verdict);
  // Right after a nested member's record: its line and its parent's.
  virtual void OnNestedMember(std::string_view archivePath, const NestedPlace& place);
  // The archive's listing has been read: kNone, or what was wrong with it.
  virtual WalkOn OnArchiveEnd(std::string_view archivePath, const WalkProblem& problem) = 0;
  // The directory's archives are all done; `archives` counts its archive
  // lines but those whose file held no archive.
  virtual WalkOn OnDirectoryEnd(const std::string& dosDirectory, DirectoryEnd end,
                                std::size_t archives);

 protected:
  ~WalkFindings() = default;
};

enum class Recursion : std::uint8_t {
  kStartOnly,       // the start directory alone
  kSubdirectories,  // then each subdirectory in dir's order, depth first
};

class DiskWalk {
 public:
  DiskWalk(const Drives& drives, ListingMaker& maker, WalkFindings& findings)
      : drives_(drives), maker_(maker), findings_(findings) {}

  // Walks `startDirectory` ("A:", "A:\UTILS"). A directory met again (a
  // link that leads back up) is not walked twice. kStop when a step
  // stopped it.
  WalkOn Walk(const std::string& startDirectory, Recursion recursion);

  // After each archive's listing, its members are also looked at by
  // `pass` (decoded and checked, nested archives opened) when it is active.
  void CheckMembers(MemberPass& pass) { pass_ = &pass; }

 private:
  WalkOn WalkDirectory(const std::string& dosDirectory, Recursion recursion,
                       std::vector<std::string>& subdirectories);

  const Drives& drives_;
  ListingMaker& maker_;
  WalkFindings& findings_;
  MemberPass* pass_ = nullptr;
};

}  // namespace mirnovet
