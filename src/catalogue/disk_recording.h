// The interactive run's disk recorded in the collection (--db): read anew
// at each Go or Continue, archive by archive, each archive's catalogue
// write noted in the collection before it is made and its rows committed
// once it is made, as a batch run records it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/archive_member_rows.h"
#include "catalogue/catalogue_line.h"
#include "collection/archive_ledger.h"
#include "platform/archives/archive_formats.h"
#include "platform/drives/drives.h"

namespace mirnovet {

class DiskRecording {
 public:
  // `cataloguePath`: the catalogue's host path, for the length a write
  // starts at.
  DiskRecording(ArchiveLedger& ledger, const Drives& drives, ArchiveFormats formats,
                std::string cataloguePath)
      : ledger_(ledger), drives_(drives), formats_(formats), catalogue_(std::move(cataloguePath)) {}

  // Volume `volume` (from 1) of `volumes` of the disk at host path
  // `diskPath` begins, its rows replaced.
  CollectionFailure Begin(const std::string& diskPath, int volume = 1, int volumes = 1);
  void OnVolume(std::string_view label) { label_ = CollectionLabel(label); }
  void OnArchive(std::string_view archivePath);
  void OnRecord(const CatalogRecord& record);
  // A member of the archive could not be checked or opened (`reason` in
  // words): the disk is recorded as read with problems.
  void OnMemberProblem(const std::string& reason);
  // The test's verdict on the archive's line `line` (from 0).
  void OnMemberVerdict(std::size_t line, std::string verdict);
  // The nested member on line `line` lies in the member on `parentLine`.
  void OnNestedMember(std::size_t line, std::size_t parentLine);
  // Before and after the archive's lines are written; `problem`: what the
  // walk found wrong with it ("" for nothing).
  CollectionFailure BeforeWrite();
  CollectionFailure AfterWrite(const std::string& problem);
  CollectionFailure Finish();

 private:
  ArchiveLedger& ledger_;
  const Drives& drives_;
  ArchiveFormats formats_;
  std::string catalogue_;
  std::string label_;
  std::string archivePath_;
  std::vector<std::string> lines_;
  std::vector<std::string> names_;
  std::vector<std::optional<std::string>> verdicts_;
  std::vector<std::optional<std::size_t>> parents_;  // ArchiveRows::parents
  std::string problems_;
};

}  // namespace mirnovet
