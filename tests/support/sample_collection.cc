// Small collections written for the collection database's tests.
#include "support/sample_collection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace mirnovet::testing {

namespace {

// Feeds small made-up disks to a collection sink and reads back what was stored. Writing goes from
// the top down: the disk is begun, then each directory, archive and member is added under the row
// id its parent was given, with a catalogue line after each member, and the disk is ended last.
// Apart from what the sample sets, the values are fixed, so equal samples give equal records. The
// readers look at the database or the files directly, not through a Collection.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// The root is already a backslash, so it is dropped first: "\" gives "\TOOLS.ARC" and "\UTILS"
// gives "\UTILS\TOOLS.ARC".
std::string ArchivePath(const SampleArchive& archive) {
  return (archive.directory == "\\" ? "" : archive.directory) + "\\" + archive.name;
}

}  // namespace

std::string SampleLine(const SampleDisk& disk, const SampleArchive& archive,
                       const SampleMember& member) {
  return member.name + ", " + archive.name.substr(0, archive.name.find('.')) + ", " + disk.label +
         ", " + std::to_string(member.size) + ", 02-15-88, 09:30:12";
}

// The first failure returns at once, leaving the disk begun but not ended.
CollectionFailure WriteSampleDisk(CollectionSink& sink, const SampleDisk& disk, Wholeness whole) {
  DiskRecord record;
  record.path = disk.path;
  record.volume = disk.volume;
  record.volumes = disk.volumes;
  record.form = "FAT12";
  record.size = 1474560;
  record.mtimeNs = 1000;
  record.fingerprint = disk.fingerprint;
  record.label = disk.label;
  record.readAt = "2027-01-02T10:00:00Z";
  if (CollectionFailure failure = sink.BeginDisk(record)) return failure;
  std::string directory;
  RowId directoryId = 0;
  for (const SampleArchive& archive : disk.archives) {
    // Only a change from the archive before adds a directory, so archives of one directory must
    // stand together: A, B, A would add A twice. The test for 0 lets a first directory with an
    // empty name be added.
    if (archive.directory != directory || directoryId == 0) {
      if (CollectionFailure failure = sink.AddDirectory({archive.directory}, directoryId)) {
        return failure;
      }
      directory = archive.directory;
    }
    ArchiveRecord archiveRecord{
        ArchivePath(archive), disk.path + "/" + archive.name, "ARC", 5000, DosStamp{0x1050, 0x4B26},
        Damage::kIntact};
    RowId archiveId = 0;
    if (CollectionFailure failure = sink.AddArchive(directoryId, archiveRecord, archiveId)) {
      return failure;
    }
    std::vector<RowId> memberIds;
    for (const SampleMember& member : archive.members) {
      MemberRecord m;
      // The index counts within this archive, and a parent must come before its children;
      // otherwise at() throws.
      if (member.parent) m.parent = memberIds.at(static_cast<std::size_t>(*member.parent));
      m.storedName = member.name;
      m.shortName = Upper(member.name);
      m.packedSize = member.size / 2;
      m.originalSize = member.size;
      m.methodNumber = 8;
      m.method = "Crunched";
      m.crc = member.crc;
      m.crcBits = 16;
      m.stamp = DosStamp{0x104F, 0x4B26};
      m.attributes = 0x20;
      RowId memberId = 0;
      if (CollectionFailure failure = sink.AddMember(archiveId, m, memberId)) return failure;
      memberIds.push_back(memberId);
      if (CollectionFailure failure = sink.AddLine(SampleLine(disk, archive, member), memberId)) {
        return failure;
      }
    }
  }
  return sink.EndDisk(whole, whole == Wholeness::kWhole ? "" : "\\BAD.ARC: damaged");
}

std::unique_ptr<Collection> OpenForWriting(const std::string& path) {
  CollectionFailure failure;
  std::unique_ptr<Collection> collection = Collection::Open(path, Access::kReadWrite, failure);
  // The expectation does not stop the test, so a caller can still receive null.
  EXPECT_NE(collection, nullptr) << DescribeCollectionFailure(failure);
  return collection;
}

std::int64_t CountRows(const std::string& path, const std::string& table) {
  sqlite3* connection = nullptr;
  std::int64_t count = -1;
  if (sqlite3_open_v2(path.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    // SQL cannot bind a table name as a parameter, so it is joined into the text and must be valid
    // SQL as it stands.
    const std::string sql = "SELECT count(*) FROM " + table;
    if (sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      count = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  // SQLite can leave a handle even when opening fails, so it is closed on both paths.
  sqlite3_close_v2(connection);
  return count;
}

std::string FileContents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::vector<std::string> Listing(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no set order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace mirnovet::testing
