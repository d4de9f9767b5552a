// The statements that the writer of a whole disk and the ledger of a disk
// written archive by archive share: a disk's row made or taken anew, its
// earlier rows cleared, a directory and a catalogue line recorded.
#pragma once

namespace mirnovet {

inline constexpr const char* kUpsertDiskSql =
    "INSERT INTO disks (path, volume, volumes, form, size, mtime_ns, fingerprint, label,"
    " read_at, whole, problems) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0, '')"
    " ON CONFLICT (path, volume) DO UPDATE SET volumes = ?3, form = ?4, size = ?5,"
    " mtime_ns = ?6, fingerprint = ?7, label = ?8, read_at = ?9, whole = 0,"
    " problems = '' RETURNING id";
inline constexpr const char* kClearDiskLinesSql = "DELETE FROM catalogue_lines WHERE disk = ?1";
inline constexpr const char* kClearDiskMembersSql =
    "DELETE FROM members WHERE archive IN"
    " (SELECT id FROM archives WHERE disk = ?1)";
inline constexpr const char* kClearDiskArchivesSql = "DELETE FROM archives WHERE disk = ?1";
inline constexpr const char* kClearDiskDirectoriesSql = "DELETE FROM directories WHERE disk = ?1";
inline constexpr const char* kInsertDirectorySql =
    "INSERT INTO directories (disk, dos_path) VALUES (?1, ?2)";
inline constexpr const char* kInsertLineSql =
    "INSERT INTO catalogue_lines (disk, sequence, member, bytes) VALUES (?1, ?2, ?3, ?4)";

}  // namespace mirnovet
