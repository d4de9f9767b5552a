// The collection's schema, made step by step: each version's step takes a
// database of the version before it to its own, so that a later program
// opens every older collection without loss.
#include "collection/collection_schema.h"

#include <iterator>
#include <string>

#include "collection/sqlite_statement.h"

namespace mirnovet {

namespace {

// Version 1.
//
// disks: one row per disk read, a volume of a hard disk or of a ZIP of
//   images being a disk of its own (`volume` of `volumes`, "HD.IMG 2/3").
//   `path` is the DISK as given, bytes; `form` what it was ("directory",
//   "FAT12", ...); `size`, `mtime_ns` and `fingerprint` (see
//   disk_fingerprint.h) tell a changed disk from the same one; `label` the
//   volume label, bytes; `read_at` ISO 8601 UTC; `whole` 1 when it was read
//   to its end without a problem, else 0 and `problems` one a line. A
//   disk's rows are written in one transaction, so a disk is there whole
//   or not at all; one read again replaces its rows and keeps its place.
// directories: the DOS paths catalogued on a disk ("\", "\UTILS").
// archives: one per archive, in the order catalogued: its DOS path, where
//   it lay (`host_path`), its format, size, DOS stamp as stored (date << 16
//   | time) and whether it was damaged.
// members: one per member, in the archive's order (`ordinal`); `parent`
//   the member it was found inside, for a nested one; `stored_name` the
//   full name as stored (BLOB), `short_name` the 8.3 name; sizes, method
//   number and name, CRC and its width in bits, the stamp as stored
//   (`dos_stamp`, date << 16 | time) and as ISO 8601 (`stamp`), DOS
//   attributes, and the test's verdict (NULL when not tested).
// catalogue_lines: the lines each disk gave, in the order written, as the
//   bytes written without their CR LF; `member` the member a line is of.
constexpr const char* kVersion1 = R"(
CREATE TABLE disks (
  id INTEGER PRIMARY KEY,
  path BLOB NOT NULL,
  volume INTEGER NOT NULL,
  volumes INTEGER NOT NULL,
  form TEXT NOT NULL,
  size INTEGER NOT NULL,
  mtime_ns INTEGER NOT NULL,
  fingerprint TEXT NOT NULL,
  label BLOB NOT NULL,
  read_at TEXT NOT NULL,
  whole INTEGER NOT NULL,
  problems TEXT NOT NULL,
  UNIQUE (path, volume)
);
CREATE TABLE directories (
  id INTEGER PRIMARY KEY,
  disk INTEGER NOT NULL REFERENCES disks (id) ON DELETE CASCADE,
  dos_path BLOB NOT NULL
);
CREATE INDEX directories_by_disk ON directories (disk);
CREATE TABLE archives (
  id INTEGER PRIMARY KEY,
  disk INTEGER NOT NULL REFERENCES disks (id) ON DELETE CASCADE,
  directory INTEGER REFERENCES directories (id) ON DELETE CASCADE,
  dos_path BLOB NOT NULL,
  host_path BLOB NOT NULL,
  format TEXT NOT NULL,
  size INTEGER NOT NULL,
  dos_stamp INTEGER NOT NULL,
  damaged INTEGER NOT NULL
);
CREATE INDEX archives_by_disk ON archives (disk);
CREATE INDEX archives_by_directory ON archives (directory);
CREATE TABLE members (
  id INTEGER PRIMARY KEY,
  archive INTEGER NOT NULL REFERENCES archives (id) ON DELETE CASCADE,
  parent INTEGER REFERENCES members (id) ON DELETE CASCADE,
  ordinal INTEGER NOT NULL,
  stored_name BLOB NOT NULL,
  short_name BLOB NOT NULL,
  packed_size INTEGER NOT NULL,
  original_size INTEGER NOT NULL,
  method_number INTEGER NOT NULL,
  method TEXT NOT NULL,
  crc INTEGER NOT NULL,
  crc_bits INTEGER NOT NULL,
  dos_stamp INTEGER NOT NULL,
  stamp TEXT NOT NULL,
  attributes INTEGER NOT NULL,
  verdict TEXT
);
CREATE INDEX members_by_archive ON members (archive);
CREATE INDEX members_by_parent ON members (parent) WHERE parent IS NOT NULL;
CREATE INDEX members_by_content ON members (original_size, crc_bits, crc);
CREATE TABLE catalogue_lines (
  disk INTEGER NOT NULL REFERENCES disks (id) ON DELETE CASCADE,
  sequence INTEGER NOT NULL,
  member INTEGER REFERENCES members (id) ON DELETE SET NULL,
  bytes BLOB NOT NULL,
  PRIMARY KEY (disk, sequence)
) WITHOUT ROWID;
)";

// Version 2.
//
// unfinished_disks: a disk whose reading has begun and not ended, one row
//   while it is read, so that a run killed there resumes after its last
//   archive recorded. Each archive's rows are committed once its lines are
//   in the catalogue; before that write, the write itself is noted here
//   (`pending_offset`: the catalogue's length before it, `pending_length`
//   its bytes, `pending_hash` their FNV-1a 64 in hexadecimal), so that a
//   resumed run can tell whether the write of the archive after the last
//   recorded one reached the catalogue. NULL when no write is under way.
constexpr const char* kVersion2 = R"(
CREATE TABLE unfinished_disks (
  disk INTEGER PRIMARY KEY REFERENCES disks (id) ON DELETE CASCADE,
  pending_offset INTEGER,
  pending_length INTEGER,
  pending_hash TEXT
);
)";

// Version 3: leaner rows.
//
// members: `short_name` is computed: `own_short_name` holds it when it is
//   not the stored name, else the integer 0 (no bytes on disk).
//   `stamp` is no longer stored but computed from `dos_stamp`
//   (a virtual column: the same text, no bytes on disk).
//   members_by_name indexes the last component of `short_name`, upper-cased
//   ("DOCS/GAME.EXE" under "GAME.EXE"), for a lookup of one 8.3 name.
//   `line`: the place of the member's catalogue line among its disk's
//   lines (the `sequence` it would have in catalogue_lines) when the line
//   is rebuilt from the member's row, the archive's `line_middle` and
//   `gap` (the columns between the packed size and the date; the integer
//   0 when they are the percentage saved, "%4d" of it rounded); NULL when
//   the member gave no line or its line is kept whole.
// archives: `line_middle` the archive's part of its members' catalogue
//   lines (", TOOLS, UTILS 2, ": its name and the label), NULL when none
//   of its lines is rebuilt.
// catalogue_lines: only the lines not so made, kept whole, so that an
//   export gives back the very bytes written. The lines of an older
//   collection stay there whole.
constexpr const char* kVersion3 = R"(
ALTER TABLE members RENAME COLUMN short_name TO own_short_name;
UPDATE members SET own_short_name = 0 WHERE own_short_name = stored_name;
ALTER TABLE members ADD COLUMN short_name BLOB GENERATED ALWAYS AS (
  CASE WHEN typeof(own_short_name) = 'integer' THEN stored_name ELSE own_short_name END) VIRTUAL;
ALTER TABLE members DROP COLUMN stamp;
ALTER TABLE members ADD COLUMN stamp TEXT GENERATED ALWAYS AS (printf(
  '%04d-%02d-%02dT%02d:%02d:%02d', 1980 + (dos_stamp >> 25), (dos_stamp >> 21) & 15,
  (dos_stamp >> 16) & 31, (dos_stamp >> 11) & 31, (dos_stamp >> 5) & 63,
  (dos_stamp & 31) * 2)) VIRTUAL;
CREATE INDEX members_by_name ON members (upper(replace(replace(short_name, '\', '/'),
  rtrim(replace(short_name, '\', '/'), replace(replace(short_name, '\', '/'), '/', '')), '')));
ALTER TABLE archives ADD COLUMN line_middle BLOB;
ALTER TABLE members ADD COLUMN line INTEGER;
ALTER TABLE members ADD COLUMN gap BLOB;
)";

// The step to each version, the first to version 1.
constexpr const char* kSteps[] = {kVersion1, kVersion2, kVersion3};
static_assert(std::size(kSteps) == kCollectionSchemaVersion);

}  // namespace

CollectionFailure MigrateCollection(sqlite3* connection, int from) {
  for (int version = from; version < kCollectionSchemaVersion; ++version) {
    if (CollectionFailure failure = Execute(connection, kSteps[version])) return failure;
  }
  if (from == 0) {
    const std::string id = "PRAGMA application_id = " + std::to_string(kCollectionApplicationId);
    if (CollectionFailure failure = Execute(connection, id.c_str())) return failure;
  }
  const std::string version = "PRAGMA user_version = " + std::to_string(kCollectionSchemaVersion);
  return Execute(connection, version.c_str());
}

const char* CollectionSchemaStep(int version) {
  return version >= 1 && version <= kCollectionSchemaVersion ? kSteps[version - 1] : "";
}

}  // namespace mirnovet
