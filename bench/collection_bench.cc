// Measures the collection's database on generated members: inserts a
// second, bytes a member with the indexes, and the time of each question.
// Usage: mirnovet_bench_collection DATABASE [MEMBERS]
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "collection/collection_questions.h"
#include "collection/disk_writer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

long long FileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mirnovet;
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s DATABASE [MEMBERS]\n", argv[0]);
    return 2;
  }
  const std::string path = argv[1];
  const long members = argc > 2 ? std::atol(argv[2]) : 100000;
  constexpr int kPerArchive = 50;
  constexpr int kArchivesPerDisk = 20;
  CollectionFailure failure;
  std::unique_ptr<Collection> collection = Collection::Open(path, Access::kReadWrite, failure);
  if (collection == nullptr) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), DescribeCollectionFailure(failure).c_str());
    return 2;
  }
  DiskWriter writer(*collection);
  const Clock::time_point start = Clock::now();
  long written = 0;
  for (int d = 0; written < members; ++d) {
    DiskRecord disk;
    disk.path = "disks/disk" + std::to_string(d) + ".img";
    disk.form = "FAT12";
    disk.fingerprint = "file:1474560:0:" + std::to_string(d);
    if ((failure = writer.BeginDisk(disk))) break;
    RowId directory = 0;
    writer.AddDirectory({"\\"}, directory);
    for (int a = 0; a < kArchivesPerDisk && written < members; ++a) {
      RowId archive = 0;
      const std::string name = "ARC" + std::to_string(a) + ".ARC";
      writer.AddArchive(directory, {"\\" + name, disk.path + "/" + name, "ARC", 40000, {}, {}},
                        archive);
      for (int m = 0; m < kPerArchive && written < members; ++m, ++written) {
        MemberRecord member;
        member.storedName = "FILE" + std::to_string(written % 7919) + ".COM";
        member.shortName = member.storedName;
        member.originalSize = 1000 + static_cast<std::uint64_t>(written % 7919);
        member.packedSize = member.originalSize / 2;
        member.method = "Crunched";
        member.methodNumber = 8;
        member.crc = static_cast<std::uint32_t>(written % 7919) * 2654435761u & 0xFFFF;
        member.stamp = {0x104F, 0x4B26};
        RowId id = 0;
        writer.AddMember(archive, member, id);
        writer.AddLine(member.storedName + ", " + name.substr(0, name.size() - 4) +
                           ", LABEL, 1000, 500, 8, 02-15-88, 09:30:12",
                       id);
      }
    }
    if ((failure = writer.EndDisk(Wholeness::kWhole, ""))) break;
  }
  const double insert = Seconds(start);
  if (failure) {
    std::fprintf(stderr, "%s\n", DescribeCollectionFailure(failure).c_str());
    return 1;
  }
  Execute(collection->connection(), "PRAGMA wal_checkpoint(TRUNCATE)");
  collection.reset();
  const long long bytes = FileSize(path);
  std::printf("members %ld: inserted in %.3f s, %.0f members/s (each with its line)\n", written,
              insert, static_cast<double>(written) / insert);
  std::printf("database %lld bytes, %.1f bytes a member\n", bytes,
              static_cast<double>(bytes) / static_cast<double>(written));
  Clock::time_point at = Clock::now();
  collection = Collection::Open(path, Access::kReadOnly, failure);
  std::printf("open (with its page check): %.3f s\n", Seconds(at));
  at = Clock::now();
  const std::size_t found = Find(*collection, "file1?.com", failure).size();
  std::printf("find file1?.com: %zu hits, %.3f s\n", found, Seconds(at));
  at = Clock::now();
  const std::size_t groups = Dups(*collection, failure).size();
  std::printf("dups: %zu groups, %.3f s\n", groups, Seconds(at));
  at = Clock::now();
  const std::size_t disks = Disks(*collection, failure).size();
  std::printf("disks: %zu, %.3f s\n", disks, Seconds(at));
  at = Clock::now();
  std::size_t exported = 0;
  Export(*collection, [&](std::string_view chunk) {
    exported += chunk.size();
    return true;
  });
  std::printf("export: %zu bytes, %.3f s\n", exported, Seconds(at));
  return 0;
}
