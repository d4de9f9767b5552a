// Measures the collection's database on generated members: bytes a member
// with the indexes as batch records them, then on a large generated
// collection the time of each question and of the look-ups a resumed run
// makes.
// Usage: mirnovet_bench_collection DIR [MEMBERS [LARGE]]
//   MEMBERS recorded archive by archive as batch does (default 150000);
//   LARGE generated in one transaction for the questions (default 10000000);
//   -LARGE asks again of the one made before.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "collection/archive_ledger.h"
#include "collection/collection_questions.h"
#include "collection/sqlite_statement.h"

namespace {

using namespace mirnovet;
using Clock = std::chrono::steady_clock;

// Fifteen members in each of ten archives make 150 members a disk, so the default 150000 members
// fill 1000 disks. Ask counts disks from the same two constants: a database made with other values
// no longer fits its resume question.
constexpr int kPerArchive = 15;
constexpr int kArchivesPerDisk = 10;
// A DOS date and time, 1988-02-15 and 09:25:12. LineOf prints the same moment as fixed text, so
// the two must change together.
constexpr DosStamp kStamp{0x104F, 0x4B26};

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Gives 0 when the file cannot be examined, so a failed stat shows as a size of 0, not as an
// error.
long long FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

// The n-th generated member: a name out of many; one in ten a copy of an
// earlier member's content (its size and CRC), so that --dups has work.
MemberRecord MemberNumber(long n) {
  MemberRecord member;
  // Names repeat after 999983 members: numbers 4711 and 1004694 are both F4711.COM.
  member.storedName = "F" + std::to_string(n % 999983) + ".COM";
  member.shortName = member.storedName;
  // Member 20000 takes content 4162 and so the size and CRC of member 4162. Below 7919 the
  // remainder is n itself, so the first copies appear only after that.
  const long content = n % 10 == 0 ? n % 7919 : n;
  member.originalSize = 1000 + static_cast<std::uint64_t>(content % 1000003);
  member.packedSize = member.originalSize * 2 / 3;
  // The product wraps at 32 bits and the shift, applied after it, keeps the upper 16: content 1
  // gives 40503.
  member.crc = static_cast<std::uint32_t>(content) * 2654435761u >> 16;  // 16 bits, as ARC's
  member.method = "Crunched";
  member.methodNumber = 8;
  member.stamp = kStamp;
  member.attributes = 32;
  return member;
}

std::string LineOf(const MemberRecord& m, const std::string& archive) {
  // With these short names a line is 71 characters; snprintf would cut a longer one to fit.
  char text[160];
  std::snprintf(text, sizeof text, "%-12s, %s, BENCH, %9llu, %7llu,   33, 02-15-88, 09:25:12",
                m.shortName.c_str(), archive.c_str(),
                static_cast<unsigned long long>(m.originalSize),
                static_cast<unsigned long long>(m.packedSize));
  return text;
}

DiskRecord DiskNumber(int d) {
  DiskRecord disk;
  disk.path = "disks/disk" + std::to_string(d) + ".img";
  disk.form = "FAT12";
  disk.size = 1474560;
  // Every generated disk has the same size, so the number at the end is what tells the
  // fingerprints apart.
  disk.fingerprint = "file:1474560:0:" + std::to_string(d);
  disk.label = "BENCH";
  return disk;
}

std::unique_ptr<Collection> OpenOrSay(const std::string& path, Access access) {
  CollectionFailure failure;
  std::unique_ptr<Collection> collection = Collection::Open(path, access, failure);
  // The reason is printed here, so callers only have to stop on null.
  if (collection == nullptr) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), DescribeCollectionFailure(failure).c_str());
  }
  return collection;
}

// As batch records: archives gathered until their lines reach a group's
// bytes (or the disk ends), each group's rows committed with the note of
// the next group's write.
constexpr std::size_t kGroupBytes = std::size_t{1} << 20;

bool Record(const std::string& path, long members) {
  std::unique_ptr<Collection> collection = OpenOrSay(path, Access::kReadWrite);
  if (collection == nullptr) return false;
  ArchiveLedger ledger(*collection);
  const Clock::time_point start = Clock::now();
  long written = 0;
  for (int d = 0; written < members; ++d) {
    DiskProgress progress;
    // The ledger's calls give back something that tests true on failure, hence the return of
    // false.
    if (ledger.StartDisk(DiskNumber(d), DiskStart::kAnew, progress)) return false;
    std::vector<ArchiveRows> group;
    // Rows lag one step behind: a full group is first announced by its byte count, then waits here
    // until the next Commit or FinishDisk records it.
    std::vector<ArchiveRows> done;
    std::size_t bytes = 0;
    for (int a = 0; a < kArchivesPerDisk && written < members; ++a) {
      ArchiveRows& rows = group.emplace_back();
      rows.directory = "\\";
      const std::string name = "ARC" + std::to_string(a);
      rows.archive = {"\\" + name + ".ARC", name + ".ARC", "ARC", 40000, kStamp, Damage::kIntact};
      // Both limits count: with 20 members asked for, the first archive gets 15, the second 5, and
      // all loops end.
      for (int m = 0; m < kPerArchive && written < members; ++m, ++written) {
        rows.members.push_back(MemberNumber(written));
        rows.lines.push_back(LineOf(rows.members.back(), name));
        bytes += rows.lines.back().size() + 2;
      }
      // The disk's last archive closes the group however small it is. With 150 lines of 71
      // characters a disk stays far below kGroupBytes, so here each disk makes a single group.
      const bool last = a + 1 == kArchivesPerDisk || written == members;
      if (bytes < kGroupBytes && !last) continue;
      if (ledger.Commit(done, PendingWrite{0, static_cast<std::int64_t>(bytes), "0"})) return false;
      done = std::move(group);
      // A moved-from vector has no guaranteed content; clearing makes it surely empty for the next
      // group.
      group.clear();
      bytes = 0;
    }
    // The last group was only announced in the loop, so its rows are handed over here.
    if (ledger.FinishDisk(Wholeness::kWhole, "", "BENCH", done)) return false;
  }
  // Taken before the checkpoint, so the rate covers recording alone.
  const double took = Seconds(start);
  // FileSize looks at the main database file only, so the write-ahead log has to be folded into it
  // first.
  Execute(collection->connection(), "PRAGMA wal_checkpoint(TRUNCATE)");
  collection.reset();
  const long long bytes = FileSize(path);
  std::printf("recorded %ld members as batch does: %.3f s, %.0f members/s\n", written, took,
              static_cast<double>(written) / took);
  std::printf("size: %lld bytes, %.1f bytes a member (lines and indexes included)\n", bytes,
              static_cast<double>(bytes) / static_cast<double>(written));
  return true;
}

// The large collection, in one transaction with the statements prepared
// once: rows as the ledger writes them, every line rebuilt from its row.
bool Generate(const std::string& path, long members) {
  std::unique_ptr<Collection> collection = OpenOrSay(path, Access::kReadWrite);
  if (collection == nullptr) return false;
  sqlite3* c = collection->connection();
  const Clock::time_point start = Clock::now();
  // Spares the waits for the disk, at the risk of a damaged file after a power cut, which
  // generated data can bear. SQLite refuses this change inside a transaction, so it comes before
  // BEGIN.
  Execute(c, "PRAGMA synchronous = OFF");
  Execute(c, "BEGIN IMMEDIATE");
  // The statements are declared after the collection and so are destroyed before it, while its
  // connection still exists.
  Statement disk(c,
                 "INSERT INTO disks (path, volume, volumes, form, size, mtime_ns, fingerprint,"
                 " label, read_at, whole, problems) VALUES (?1, 1, 1, 'FAT12', 1474560, 0, ?2,"
                 " 'BENCH', '2027-01-02T10:00:00Z', 1, '')");
  Statement directory(c, "INSERT INTO directories (disk, dos_path) VALUES (?1, '\\')");
  Statement archive(c,
                    "INSERT INTO archives (disk, directory, dos_path, host_path, format, size,"
                    " dos_stamp, damaged, line_middle) VALUES (?1, ?2, ?3, ?3, 'ARC', 40000, 0,"
                    " 0, ?4)");
  Statement member(
      c,
      "INSERT INTO members (archive, ordinal, stored_name, own_short_name, packed_size,"
      " original_size, method_number, method, crc, crc_bits, dos_stamp, attributes, line, gap)"
      " VALUES (?1, ?2, ?3, 0, ?4, ?5, 8, 'Crunched', ?6, 16, ?7, 32, ?8, 0)");
  long written = 0;
  for (int d = 0; written < members; ++d) {
    const DiskRecord record = DiskNumber(d);
    disk.BindBlob(1, record.path).BindText(2, record.fingerprint);
    if (disk.Run()) return false;
    // Read at once, because the next insert on this connection replaces the value.
    const RowId diskId = sqlite3_last_insert_rowid(c);
    directory.BindInt(1, diskId);
    if (directory.Run()) return false;
    const RowId directoryId = sqlite3_last_insert_rowid(c);
    long sequence = 0;
    for (int a = 0; a < kArchivesPerDisk && written < members; ++a) {
      const std::string name = "ARC" + std::to_string(a);
      archive.BindInt(1, diskId).BindInt(2, directoryId).BindBlob(3, "\\" + name + ".ARC");
      // The part of a LineOf line between the member's name and its size, the same for the whole
      // archive, so it is kept once here and the member rows hold only a line number.
      archive.BindBlob(4, ", " + name + ", BENCH, ");
      if (archive.Run()) return false;
      const RowId archiveId = sqlite3_last_insert_rowid(c);
      for (int m = 0; m < kPerArchive && written < members; ++m, ++written) {
        const MemberRecord r = MemberNumber(written);
        member.BindInt(1, archiveId).BindInt(2, m).BindBlob(3, r.storedName);
        member.BindInt(4, static_cast<std::int64_t>(r.packedSize));
        member.BindInt(5, static_cast<std::int64_t>(r.originalSize)).BindInt(6, r.crc);
        // Date in the upper 16 bits, time in the lower: 0x104F4B26. The date is widened before the
        // shift, and stamps packed so sort by time.
        member.BindInt(7, std::int64_t{r.stamp.date} << 16 | r.stamp.time);
        member.BindInt(8, sequence++);
        if (member.Run()) return false;
      }
    }
  }
  if (Execute(c, "COMMIT")) return false;
  // A checkpoint cannot run inside the open transaction, so it follows COMMIT. Unlike in Record,
  // its time is part of the figure printed.
  Execute(c, "PRAGMA wal_checkpoint(TRUNCATE)");
  std::printf("generated %ld members in one transaction: %.1f s, %.1f bytes a member\n", written,
              Seconds(start), static_cast<double>(FileSize(path)) / static_cast<double>(written));
  return true;
}

// The member count is taken on trust from the caller: it labels the results and sets how many
// disks are asked for, and is not compared with the database.
void Ask(const std::string& path, long members) {
  std::unique_ptr<Collection> collection = OpenOrSay(path, Access::kReadOnly);
  if (collection == nullptr) return;
  CollectionFailure failure;
  Clock::time_point at = Clock::now();
  std::size_t found = Find(*collection, "f4711.com", failure).size();
  std::printf("find exact f4711.com over %ld members: %zu hits, %.1f ms\n", members, found,
              Seconds(at) * 1000);
  at = Clock::now();
  found = Find(*collection, "*47113*", failure).size();
  std::printf("find substring *47113* over %ld members: %zu hits, %.1f ms\n", members, found,
              Seconds(at) * 1000);
  at = Clock::now();
  const std::size_t groups = Dups(*collection, failure).size();
  std::printf("dups over %ld members: %zu groups, %.2f s\n", members, groups, Seconds(at));
  // A resumed run asks of every disk where it stands: all recorded whole.
  const long disks = members / (kPerArchive * kArchivesPerDisk);
  // Ten million members give 66666 full disks, the partly filled last one being dropped by the
  // division, and the cap leaves 50000 to ask.
  const long asked = std::min(disks, 50000L);
  at = Clock::now();
  long whole = 0;
  for (int d = 0; d < asked; ++d) {
    // DiskNumber builds the same path Generate stored, so each look-up is for a disk that exists.
    const DiskStanding standing = StandingOf(*collection, DiskNumber(d).path, 1, failure);
    whole += standing.state == DiskState::kWhole ? 1 : 0;
  }
  std::printf("resume: standing of %ld recorded disks (%ld whole): %.3f s\n", asked, whole,
              Seconds(at));
  // One failure object serves all the questions and is examined only here, after their results are
  // printed.
  if (failure) std::fprintf(stderr, "%s\n", DescribeCollectionFailure(failure).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DIR [MEMBERS [LARGE]]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const long members = argc > 2 ? std::atol(argv[2]) : 150000;
  const long large = argc > 3 ? std::atol(argv[3]) : 10000000;
  // A negative LARGE: the questions again on the large collection made
  // before, of that many members.
  if (large < 0) {
    // Returns before the removal below, which would delete the very database being asked. MEMBERS
    // must still be given to reach this argument, but is not used.
    Ask(dir + "/large.db", -large);
    return 0;
  }
  for (const char* name : {"/recorded.db", "/recorded.db-wal", "/recorded.db-shm", "/large.db",
                           "/large.db-wal", "/large.db-shm"}) {
    // The -wal and -shm companions go too, so that no log of an earlier run meets a new database.
    // On a first run there is nothing to remove, so the result is ignored.
    std::remove((dir + name).c_str());
  }
  if (!Record(dir + "/recorded.db", members)) return 1;
  if (!Generate(dir + "/large.db", large)) return 1;
  Ask(dir + "/large.db", large);
  return 0;
}
