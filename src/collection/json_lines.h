// The collection as JSON Lines: one object a member, written as a disk is
// walked, and read back into a database.
//
// Each object holds its disk's fields ("disk", "volume", "volumes",
// "form", "disk_size", "disk_mtime_ns", "fingerprint", "label", "read_at"),
// its directory's ("directory"), its archive's ("archive", "host_path",
// "format", "archive_size", "archive_dos_stamp", "damaged"), its own
// ("ordinal" in the archive, "parent": the ordinal of the member it was
// found inside or null, "name" as stored, "short_name", "packed_size",
// "size", "method_number", "method", "crc", "crc_bits", "dos_stamp" (date
// << 16 | time), "stamp" (ISO 8601), "attributes", "verdict" or null) and
// its catalogue line ("line", without CR LF, or null). Bytes go into
// strings as json_text.h says. A sample (wrapped here):
//   {"disk":"disks/one.img","volume":1,"volumes":1,"form":"FAT12",...,
//    "archive":"\\TOOLS.ARC",...,"name":"LIST.COM",...,"line":"LIST.COM    , TOOLS, ..."}
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "collection/collection_sink.h"

namespace mirnovet {

// Writes one line per member to `write` (false from it: the stream's own
// failure, reported as kFailed). A member's object goes out when the next
// call shows that its line, if any, has come.
class JsonLinesWriter : public CollectionSink {
 public:
  explicit JsonLinesWriter(std::function<bool(std::string_view)> write);

  CollectionFailure BeginDisk(const DiskRecord& disk) override;
  CollectionFailure AddDirectory(const DirectoryRecord& directory, RowId& id) override;
  CollectionFailure AddArchive(RowId directory, const ArchiveRecord& archive, RowId& id) override;
  CollectionFailure AddMember(RowId archive, const MemberRecord& member, RowId& id) override;
  CollectionFailure AddLine(std::string_view bytes, std::optional<RowId> member) override;
  CollectionFailure EndDisk(Wholeness whole, std::string_view problems) override;
  void AbandonDisk() override;

 private:
  CollectionFailure Flush();

  std::function<bool(std::string_view)> write_;
  RowId next_ = 1;
  std::string disk_;  // the disk's fields, written out
  std::unordered_map<RowId, std::string> directories_;
  std::unordered_map<RowId, std::string> archives_;   // the archive's fields
  std::unordered_map<RowId, std::int64_t> ordinals_;  // a member's, in its archive
  std::int64_t ordinal_ = 0;
  std::optional<RowId> pending_;  // the member not yet written
  std::string pendingText_;       // its fields, without the line
  std::optional<std::string> pendingLine_;
};

enum class ImportError : std::uint8_t {
  kNotJson,       // the line is no JSON object of the kinds allowed
  kMissingField,  // a field is missing or of the wrong kind
  kBadValue,      // a field's value is out of range
  kDatabase,      // the database refused the disk (see the import's failure)
};

struct ImportProblem {
  std::int64_t line = 0;  // from 1
  ImportError error = ImportError::kNotJson;
  std::string field;  // the field, for kMissingField and kBadValue
};

// What an import gives the disks it loads: whether they count as read whole.
enum class ImportedDisks : std::uint8_t { kWhole, kNotWhole };

struct ImportReport {
  std::int64_t disks = 0;    // loaded
  std::int64_t members = 0;  // loaded
  std::int64_t disksLeftOut = 0;
  std::vector<ImportProblem> problems;
  CollectionFailure failure;  // the last the database gave, where it did
};

// Loads a JSON Lines stream into `sink`, a disk at a time: the objects of
// one disk (same "disk" and "volume", one after another) go in in one
// transaction, and a disk with a bad line is left out whole. Empty lines
// are skipped.
ImportReport ImportJsonLines(std::istream& in, CollectionSink& sink, ImportedDisks imported);

// The text of an import problem: "line 12: no field \"size\"".
std::string DescribeImportProblem(const ImportProblem& problem);

}  // namespace mirnovet
