// Small collections for the collection database's tests: disks of named
// archives and members written through any sink, and the rows read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "collection/collection_database.h"
#include "collection/collection_sink.h"

namespace mirnovet::testing {

struct SampleMember {
  std::string name{};  // stored name; the 8.3 name is its upper case
  std::uint64_t size = 100;
  std::uint32_t crc = 0x1234;
  std::optional<int> parent{};  // the index of the member it was found in
};

struct SampleArchive {
  std::string directory{};  // "\" or "\UTILS"
  std::string name{};       // "TOOLS.ARC"
  std::vector<SampleMember> members{};
};

struct SampleDisk {
  std::string path{};
  std::string label{};
  std::vector<SampleArchive> archives{};
  std::string fingerprint = "file:1:1:0";
  int volume = 1;
  int volumes = 1;
};

// The catalogue line the sample gives for `member` of `archive` on `disk`.
std::string SampleLine(const SampleDisk& disk, const SampleArchive& archive,
                       const SampleMember& member);

// Writes `disk` through `sink`, ended as `whole`; gives the first failure.
CollectionFailure WriteSampleDisk(CollectionSink& sink, const SampleDisk& disk,
                                  Wholeness whole = Wholeness::kWhole);

// The collection at `path` opened for writing, or a test failure.
std::unique_ptr<Collection> OpenForWriting(const std::string& path);

// A count of the rows of `table` ("members") in the database at `path`,
// read through a connection of its own; -1 when it cannot be read.
std::int64_t CountRows(const std::string& path, const std::string& table);

// The whole file's bytes, or "" when there is none.
std::string FileContents(const std::string& path);

// The names in directory `path`, sorted.
std::vector<std::string> Listing(const std::string& path);

}  // namespace mirnovet::testing
