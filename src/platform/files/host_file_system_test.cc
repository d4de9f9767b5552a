// What every FileSystem promises, held against the host's real files and
// against the one in memory that tests use in their place, so that the two
// cannot drift apart.
#include "platform/files/host_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>

#include "support/memory_file_system.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using Links = FileSystem::Links;

// A disk to fill by hand and its FileSystem; paths are absolute in it.
class Disk {
 public:
  // The fixture deletes a HostDisk or a MemoryDisk through a Disk pointer, so without this being
  // virtual tree_ or files_ would not be destroyed.
  virtual ~Disk() = default;
  virtual FileSystem& files() = 0;
  virtual std::string Root() const = 0;
  virtual void WriteFile(const std::string& path, const std::string& contents) = 0;
  virtual void MakeDirectory(const std::string& path) = 0;
  virtual void MakeFifo(const std::string& path) = 0;
  virtual void MakeLink(const std::string& path, const std::string& target) = 0;
};

// Fills a real directory by direct C and POSIX calls, so that setting up a test does not lean on
// the FileSystem it checks. A failed ASSERT in one of these helpers returns from the helper alone:
// the test is marked failed but runs on.
class HostDisk : public Disk {
 public:
  // One static object serves all tests in the process, so a hold begun and not ended in one test
  // would last into the next.
  FileSystem& files() override { return HostFileSystem(); }
  std::string Root() const override { return tree_.path(); }
  void WriteFile(const std::string& path, const std::string& contents) override {
    // Written aside and renamed over, so that an open file keeps the old one.
    const std::string aside = path + ".new";
    std::FILE* file = std::fopen(aside.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(contents.data(), 1, contents.size(), file);
    std::fclose(file);
    // The aside name lies in the same directory as the target, which keeps the rename within one
    // file system. The listing tests also rely on it leaving no ".new" entry behind.
    ASSERT_EQ(std::rename(aside.c_str(), path.c_str()), 0);
  }
  void MakeDirectory(const std::string& path) override {
    ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
  }
  void MakeFifo(const std::string& path) override { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }
  // symlink takes the target first, the reverse of this helper's order. It does not check that the
  // target exists, which is how the tests make a broken link.
  void MakeLink(const std::string& path, const std::string& target) override {
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  }

 private:
  testing::TempTree tree_;
};

class MemoryDisk : public Disk {
 public:
  // The virtual Root() called from this constructor is MemoryDisk's own, and files_ is already
  // built when the body runs.
  MemoryDisk() { files_.MakeDirectory(Root()); }
  FileSystem& files() override { return files_; }
  std::string Root() const override { return "/disk"; }
  void WriteFile(const std::string& path, const std::string& contents) override {
    files_.WriteFile(path, contents);
  }
  void MakeDirectory(const std::string& path) override { files_.MakeDirectory(path); }
  void MakeFifo(const std::string& path) override { files_.MakeFifo(path); }
  void MakeLink(const std::string& path, const std::string& target) override {
    files_.MakeSymbolicLink(path, target);
  }

 private:
  MemoryFileSystem files_;
};

// Holds a way to make a disk, not a disk: the parameters outlive the single tests, and each test
// must start on an empty disk of its own.
struct DiskKind {
  const char* name;
  std::unique_ptr<Disk> (*make)();
};

// GoogleTest finds this by argument-dependent lookup and shows the name where it would otherwise
// print the struct's raw bytes.
void PrintTo(const DiskKind& kind, std::ostream* out) {
  *out << kind.name;
}

class FileSystemContractTest : public ::testing::TestWithParam<DiskKind> {
 protected:
  FileSystemContractTest() : disk_(GetParam().make()), files_(disk_->files()) {}
  std::string At(const std::string& name) const { return disk_->Root() + "/" + name; }
  // Gives the text of a file, or the reason it could not be opened in parentheses, so that a
  // failed comparison shows why. One read of at most 64 bytes is made: a longer file would come
  // back cut.
  std::string Read(const std::string& name) {
    int error = 0;
    const std::unique_ptr<ReadHandle> file = files_.OpenForReading(At(name), error);
    if (file == nullptr) return "(" + DescribeFileError(error) + ")";
    std::string text(64, '\0');
    const std::int64_t got = file->ReadUpTo(
        0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size()), error);
    // Drops the unused NULs: for "a LONGER" got is 8 and the other 56 bytes go. A read that fails
    // gives an empty string.
    text.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return text;
  }

  // Must stay declared before files_: members are initialised in declaration order, and files_ is
  // bound to what disk_ already owns.
  std::unique_ptr<Disk> disk_;
  FileSystem& files_;
};

INSTANTIATE_TEST_SUITE_P(HostAndMemory, FileSystemContractTest,
                         ::testing::Values(DiskKind{"Host",
                                                    []() -> std::unique_ptr<Disk> {
                                                      return std::make_unique<HostDisk>();
                                                    }},
                                           DiskKind{"Memory",
                                                    []() -> std::unique_ptr<Disk> {
                                                      return std::make_unique<MemoryDisk>();
                                                    }}),
                         [](const auto& kind) { return std::string(kind.param.name); });

TEST_P(FileSystemContractTest, ListsWhatEachEntryLeadsToAndKeepsBrokenLinks) {
  disk_->WriteFile(At("GAMES.ARC"), "12345");
  disk_->MakeDirectory(At("OLD"));
  disk_->MakeFifo(At("PIPE.ARC"));
  disk_->MakeLink(At("LINK.ARC"), At("GAMES.ARC"));
  disk_->MakeLink(At("GONE.ARC"), At("nowhere"));
  std::vector<DirectoryItem> items;
  ASSERT_EQ(files_.ListDirectory(disk_->Root(), items), 0);
  // A directory gives its entries in no promised order, so they are sorted before being compared.
  std::sort(items.begin(), items.end(),
            [](const DirectoryItem& a, const DirectoryItem& b) { return a.name < b.name; });
  std::vector<std::pair<std::string, EntryKind>> kinds;
  for (const DirectoryItem& item : items) kinds.emplace_back(item.name, item.info.kind);
  EXPECT_EQ(kinds, (std::vector<std::pair<std::string, EntryKind>>{
                       {"GAMES.ARC", EntryKind::kRegular},
                       {"GONE.ARC", EntryKind::kSymbolicLink},
                       {"LINK.ARC", EntryKind::kRegular},
                       {"OLD", EntryKind::kDirectory},
                       {"PIPE.ARC", EntryKind::kFifo},
                   }));
  // After the sort, index 2 is LINK.ARC. Its size is the 5 bytes of GAMES.ARC, not the length of
  // the link's own path, so the whole look went through the link.
  EXPECT_EQ(items[2].info.size, 5u);
  EXPECT_EQ(files_.ListDirectory(At("GAMES.ARC"), items), ENOTDIR);
  EXPECT_EQ(files_.ListDirectory(At("none"), items), ENOENT);

  EntryInfo info;
  ASSERT_EQ(files_.LookUp(At("LINK.ARC"), info, Links::kKeep), 0);
  EXPECT_EQ(info.kind, EntryKind::kSymbolicLink);
  EXPECT_EQ(files_.LookUp(At("GONE.ARC"), info, Links::kFollow), ENOENT);
  EXPECT_TRUE(files_.CanEnter(At("OLD")));
}

// A listing asked for kinds alone tells each entry's kind as one that
// looks at every entry does: links are followed still.
TEST_P(FileSystemContractTest, AListingOfKindsAloneTellsTheSameKinds) {
  disk_->WriteFile(At("GAMES.ARC"), "12345");
  disk_->MakeDirectory(At("OLD"));
  disk_->MakeFifo(At("PIPE.ARC"));
  // Leads to a directory, unlike the link in the test above. The host takes no kind from a link's
  // directory entry type, so even a listing of kinds alone must look through it.
  disk_->MakeLink(At("LINK.ARC"), At("OLD"));
  disk_->MakeLink(At("GONE.ARC"), At("nowhere"));
  std::vector<std::pair<std::string, EntryKind>> kinds;
  ASSERT_EQ(files_.ForEachEntry(
                disk_->Root(),
                [&kinds](DirectoryItem&& item) { kinds.emplace_back(item.name, item.info.kind); },
                EntryDetail::kKindsOnly),
            0);
  std::sort(kinds.begin(), kinds.end());
  EXPECT_EQ(kinds, (std::vector<std::pair<std::string, EntryKind>>{
                       {"GAMES.ARC", EntryKind::kRegular},
                       {"GONE.ARC", EntryKind::kSymbolicLink},
                       {"LINK.ARC", EntryKind::kDirectory},
                       {"OLD", EntryKind::kDirectory},
                       {"PIPE.ARC", EntryKind::kFifo},
                   }));
}

TEST_P(FileSystemContractTest, WritesAtOffsetsOrAtTheEndCutsAndRemoves) {
  int error = 0;
  auto file =
      files_.OpenForWriting(At("temp1.$$$"), Creation::kCreate, Placement::kAtOffset, error);
  ASSERT_NE(file, nullptr) << DescribeFileError(error);
  // The 13 bytes written first become "a LONGER text" when the next write covers bytes 2 to 7, and
  // the cut to 8 leaves "a LONGER".
  EXPECT_EQ(file->WriteAll(0, "a longer text"), 0);
  EXPECT_EQ(file->WriteAll(2, "LONGER"), 0);
  EXPECT_EQ(file->Truncate(8), 0);
  EXPECT_EQ(file->Close(), 0);
  EXPECT_EQ(Read("temp1.$$$"), "a LONGER");

  auto appender =
      files_.OpenForWriting(At("temp1.$$$"), Creation::kMustExist, Placement::kAppend, error);
  ASSERT_NE(appender, nullptr);
  // The offset 0 is ignored: an appending handle writes at the end, so "!" lands at byte 8 and the
  // size becomes 9.
  EXPECT_EQ(appender->WriteAll(0, "!"), 0);
  EntryInfo info;
  ASSERT_EQ(appender->Look(info), 0);
  EXPECT_EQ(info.size, 9u);
  EXPECT_EQ(Read("temp1.$$$"), "a LONGER!");

  // Creating makes the last name only, never a parent directory, so this fails although kCreate is
  // asked for.
  EXPECT_EQ(files_.OpenForWriting(At("missing/x"), Creation::kCreate, Placement::kAppend, error),
            nullptr);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(files_.OpenForWriting(At("new"), Creation::kMustExist, Placement::kAppend, error),
            nullptr);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(files_.Remove(At("temp1.$$$")), 0);
  EXPECT_EQ(files_.Remove(At("temp1.$$$")), ENOENT);
  disk_->MakeDirectory(At("dir"));
  // EISDIR is what Linux gives for unlinking a directory, and the file system in memory has to
  // give the same.
  EXPECT_EQ(files_.Remove(At("dir")), EISDIR);
}

// Nothing waits on a FIFO: writing one without a reader fails at once, and
// one opened for reading tells what it is.
TEST_P(FileSystemContractTest, AFifoIsNeverWaitedOn) {
  disk_->MakeFifo(At("PIPE"));
  int error = 0;
  // Has to come before the FIFO is opened for reading: with a reader there, this open would
  // succeed instead of failing with ENXIO.
  EXPECT_EQ(files_.OpenForWriting(At("PIPE"), Creation::kMustExist, Placement::kAppend, error),
            nullptr);
  EXPECT_EQ(error, ENXIO);
  const std::unique_ptr<ReadHandle> reader = files_.OpenForReading(At("PIPE"), error);
  ASSERT_NE(reader, nullptr);
  EntryInfo info;
  ASSERT_EQ(reader->Look(info), 0);
  EXPECT_EQ(info.kind, EntryKind::kFifo);
}

// A name opened without following links opens the file itself, and a
// link, wherever it leads, not at all.
TEST_P(FileSystemContractTest, OpeningWithoutLinksRefusesALinkAsTheLastName) {
  disk_->WriteFile(At("GAMES.ARC"), "12345");
  disk_->MakeLink(At("LINK.ARC"), At("GAMES.ARC"));
  int error = 0;
  EXPECT_NE(files_.OpenForReadingNoLink(At("GAMES.ARC"), error), nullptr);
  EXPECT_EQ(files_.OpenForReadingNoLink(At("LINK.ARC"), error), nullptr);
  EXPECT_EQ(error, ELOOP);
  EXPECT_NE(files_.OpenForReading(At("LINK.ARC"), error), nullptr);
  // Cleared so that the ELOOP from above cannot be taken for the result of the next open.
  error = 0;
  EXPECT_EQ(files_.OpenForReadingNoLink(At("NONE.ARC"), error), nullptr);
  EXPECT_EQ(error, ENOENT);
}

TEST_P(FileSystemContractTest, AnOpenFileStaysTheOneItWasWhenItsNameIsReplaced) {
  disk_->WriteFile(At("CATALOG.TXT"), "OLD\r\n");
  int error = 0;
  const std::unique_ptr<ReadHandle> reader = files_.OpenForReading(At("CATALOG.TXT"), error);
  ASSERT_NE(reader, nullptr);
  EntryInfo opened;
  ASSERT_EQ(reader->Look(opened), 0);
  disk_->WriteFile(At("CATALOG.TXT"), "NEW\r\n");
  EntryInfo now;
  ASSERT_EQ(files_.LookUp(At("CATALOG.TXT"), now, Links::kKeep), 0);
  // On the host the open reader keeps the replaced file's inode in use, so the new file cannot be
  // given the same number and pass for the old one.
  EXPECT_FALSE(now.SameFileAs(opened));
  std::string text(5, '\0');
  ASSERT_TRUE(reader->ReadAt(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), 5)));
  EXPECT_EQ(text, "OLD\r\n");
  EXPECT_EQ(Read("CATALOG.TXT"), "NEW\r\n");
}

// A directory that may be read but not searched shows names whose files
// cannot be reached: it cannot be listed, whatever the listing is to tell.
TEST(HostFileSystemTest, ADirectoryThatCannotBeSearchedIsNotListed) {
  // Root passes the permission check, so the EACCES expected below would not come.
  if (::geteuid() == 0) GTEST_SKIP() << "root searches every directory";
  testing::TempTree tree;
  tree.WriteFile("shut/GAMES.ARC", "12345");
  tree.WriteFile("shut/TOOLS.ARC", "1");
  ASSERT_EQ(::chmod(tree.At("shut").c_str(), 0444), 0);
  // Kinds could be told from the directory entries without reaching a file, so the host still
  // looks at the first entry whatever the detail. That look fails before any item is handed over,
  // hence the count of 0.
  for (const EntryDetail detail : {EntryDetail::kSizesAndTimes, EntryDetail::kKindsOnly}) {
    int items = 0;
    EXPECT_EQ(HostFileSystem().ForEachEntry(
                  tree.At("shut"), [&items](DirectoryItem&&) { ++items; }, detail),
              EACCES);
    EXPECT_EQ(items, 0);
  }
  // Search permission is given back because the files inside cannot be removed without it.
  ASSERT_EQ(::chmod(tree.At("shut").c_str(), 0755), 0);
}

// A positioned read of what has no offsets fails and takes nothing from it:
// a FIFO's bytes stay for its own reader.
TEST(HostFileSystemTest, APositionedReadLeavesAFifoUnread) {
  testing::TempTree tree;
  const std::string fifo = tree.At("PIPE.ARC");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int error = 0;
  const std::unique_ptr<ReadHandle> reader = HostFileSystem().OpenForReading(fifo, error);
  ASSERT_NE(reader, nullptr);
  // Opened after the reader, since a non-blocking open for writing fails while nobody reads the
  // FIFO.
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "ARC", 3), 3);
  std::uint8_t bytes[8];
  // ReadPositioned reports the ESPIPE from pread and does not fall back to a plain read, which
  // would have consumed the three bytes.
  EXPECT_EQ(reader->ReadPositioned(0, bytes, error), -1);
  EXPECT_EQ(error, ESPIPE);
  // ReadUpTo meets the same ESPIPE but then reads the pipe where it stands. It returns the 3 bytes
  // there are without waiting to fill all 8.
  EXPECT_EQ(reader->ReadUpTo(0, bytes, error), 3) << "the bytes are still there";
  ::close(writer);
}

}  // namespace
}  // namespace mirnovet
