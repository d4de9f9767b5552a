/*
 * Checks the in-memory file system that stands in for a disk in other tests, so that it answers
 * with the same errno values and link, append and deletion behaviour a real one would show. Each
 * test builds a small tree with the setup calls, then works through the FileSystem interface and
 * the handles it opens, and looks at the result with ReadFile, Exists or a new lookup. Later tests
 * add limited capacity, set faults, write protection and a hook that changes the tree in the
 * middle of an operation. No state passes between tests.
 */
#include "support/memory_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace mirnovet {
namespace {

using Operation = MemoryFileSystem::Operation;
using Links = FileSystem::Links;

// Sizes the string first and lets one ReadAt fill it from offset 0, through a view of its
// characters as bytes. A failed read is recorded, but the string is still returned.
std::string ReadAll(ReadHandle& file) {
  std::string text(static_cast<std::size_t>(file.Size()), '\0');
  EXPECT_TRUE(file.ReadAt(0, std::span(reinterpret_cast<std::uint8_t*>(text.data()), text.size())));
  return text;
}

// Writes `text` to `path` as the interpreter does: from the start, cut to
// length. Gives the first failure.
int Replace(FileSystem& files, const std::string& path, std::string_view text) {
  int error = 0;
  std::unique_ptr<WriteHandle> file =
      files.OpenForWriting(path, Creation::kCreate, Placement::kAtOffset, error);
  if (file == nullptr) return error;
  if (const int failure = file->WriteAll(0, text)) return failure;
  // The cut comes after the write because opening does not empty the file: "short" written over
  // "longer text" would otherwise leave "shortr text". Close can fail too, so its result is passed
  // on as the outcome.
  if (const int failure = file->Truncate(text.size())) return failure;
  return file->Close();
}

TEST(MemoryFileSystemTest, HoldsATreeOfFilesAndDirectories) {
  MemoryFileSystem files;
  // Writing the file also makes its parent, /disk, which no call creates by itself.
  files.WriteFile("/disk/GAMES.ARC", "arc bytes");
  files.MakeDirectory("/disk/OLD");
  files.MakeFifo("/disk/PIPE.ARC");
  std::vector<DirectoryItem> items;
  ASSERT_EQ(files.ListDirectory("/disk", items), 0);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].name, "GAMES.ARC");
  EXPECT_EQ(items[0].info.kind, EntryKind::kRegular);
  EXPECT_EQ(items[0].info.size, 9u);
  EXPECT_EQ(items[1].info.kind, EntryKind::kDirectory);
  EXPECT_EQ(items[2].info.kind, EntryKind::kFifo);
  EXPECT_EQ(files.ListDirectory("/disk/GAMES.ARC", items), ENOTDIR);
  EXPECT_EQ(files.ListDirectory("/none", items), ENOENT);

  int error = 0;
  std::unique_ptr<ReadHandle> file = files.OpenForReading("/disk/GAMES.ARC", error);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(ReadAll(*file), "arc bytes");
  // Opening a FIFO that nobody reads gives ENXIO at once, as a POSIX open for writing does when
  // told not to wait.
  EXPECT_EQ(files.OpenForWriting("/disk/PIPE.ARC", Creation::kMustExist, Placement::kAppend, error),
            nullptr);
  EXPECT_EQ(error, ENXIO);
}

TEST(MemoryFileSystemTest, WritesAppendOrGoAtAnOffsetAndCutsBack) {
  MemoryFileSystem files;
  files.WriteFile("/CATALOG.TXT", "OLD\r\n");
  int error = 0;
  auto file = files.OpenForWriting("/CATALOG.TXT", Creation::kMustExist, Placement::kAppend, error);
  ASSERT_NE(file, nullptr);
  EntryInfo opened;
  ASSERT_EQ(file->Look(opened), 0);
  EXPECT_EQ(opened.size, 5u);
  // With kAppend the offset 0 is ignored and the text goes to the end. Truncate(5) then takes the
  // file back to the size Look gave before the write, which is how an append is undone.
  EXPECT_EQ(file->WriteAll(0, "NEW\r\n"), 0);
  EXPECT_EQ(files.ReadFile("/CATALOG.TXT"), "OLD\r\nNEW\r\n");
  EXPECT_EQ(file->Truncate(5), 0);
  EXPECT_EQ(files.ReadFile("/CATALOG.TXT"), "OLD\r\n");
  EXPECT_EQ(Replace(files, "/temp1.$$$", "longer text"), 0);
  EXPECT_EQ(Replace(files, "/temp1.$$$", "short"), 0);
  EXPECT_EQ(files.ReadFile("/temp1.$$$"), "short");
  EXPECT_EQ(files.Remove("/temp1.$$$"), 0);
  EXPECT_FALSE(files.Exists("/temp1.$$$"));
  EXPECT_EQ(files.Remove("/temp1.$$$"), ENOENT);
}

TEST(MemoryFileSystemTest, LooksUpLinksWithoutFollowingThemUnlessAsked) {
  MemoryFileSystem files;
  files.WriteFile("/real.arc", "x");
  // This target is relative and is resolved from the directory of the link. The next link leads
  // nowhere, and the last leads to itself.
  files.MakeSymbolicLink("/link.arc", "real.arc");
  files.MakeSymbolicLink("/nowhere.arc", "/gone");
  files.MakeSymbolicLink("/loop.arc", "/loop.arc");
  EntryInfo info;
  ASSERT_EQ(files.LookUp("/link.arc", info, Links::kKeep), 0);
  EXPECT_EQ(info.kind, EntryKind::kSymbolicLink);
  ASSERT_EQ(files.LookUp("/link.arc", info, Links::kFollow), 0);
  EXPECT_EQ(info.kind, EntryKind::kRegular);
  EntryInfo real;
  ASSERT_EQ(files.LookUp("/real.arc", real, Links::kKeep), 0);
  // A followed link has the identity of its target, so the same file reached by two names can be
  // recognised.
  EXPECT_TRUE(info.SameFileAs(real));
  // Both links exist as entries, but following them fails: the first for want of a target, the
  // second with ELOOP instead of going round for ever.
  EXPECT_EQ(files.LookUp("/nowhere.arc", info, Links::kFollow), ENOENT);
  EXPECT_EQ(files.LookUp("/loop.arc", info, Links::kFollow), ELOOP);
  std::vector<DirectoryItem> items;
  ASSERT_EQ(files.ListDirectory("/", items), 0);
  ASSERT_EQ(items.size(), 4u);
  // Listings come in name order, not in the order of creation: link, loop, nowhere, real. Links
  // are listed as links, without being followed.
  EXPECT_EQ(items[1].name, "loop.arc");
  EXPECT_EQ(items[1].info.kind, EntryKind::kSymbolicLink);
}

TEST(MemoryFileSystemTest, AFullDiskWritesWhatFitsAndSaysSo) {
  MemoryFileSystem files;
  files.WriteFile("/CATALOG.TXT", "12345");
  files.SetCapacity(8);
  // Five of the eight bytes are used, so three are free. Of "abcdef" just "abc" fits; it stays in
  // the file although WriteAll reports ENOSPC, and the caller has to cut it off to get the space
  // back.
  EXPECT_EQ(files.BytesFree("/"), 3u);
  int error = 0;
  auto file = files.OpenForWriting("/CATALOG.TXT", Creation::kMustExist, Placement::kAppend, error);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->WriteAll(0, "abcdef"), ENOSPC);
  EXPECT_EQ(files.ReadFile("/CATALOG.TXT"), "12345abc");
  EXPECT_EQ(file->Truncate(5), 0);
  EXPECT_EQ(files.BytesFree("/"), 3u);
}

// Each fault strikes the operation it was set on, on the path or below it,
// and nothing else.
TEST(MemoryFileSystemTest, ActsOutTheFaultsItIsGiven) {
  struct Case {
    const char* what;
    std::string faultPath;
    Operation operation;
    int fault;
  };
  const Case cases[] = {
      {"read-only directory", "/cat", Operation::kOpenForWriting, EROFS},
      {"directory without permission", "/cat", Operation::kList, EACCES},
      {"file without permission", "/cat/CATALOG.TXT", Operation::kOpenForReading, EACCES},
      {"too many open files", "/", Operation::kOpenForReading, EMFILE},
      {"read error", "/cat/CATALOG.TXT", Operation::kRead, EIO},
      {"temporary file that cannot go", "/cat/temp1.$$$", Operation::kRemove, EPERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts with a new tree, so neither a fault nor a removed file carries over to the
    // next.
    MemoryFileSystem files;
    files.WriteFile("/cat/CATALOG.TXT", "LINE\r\n");
    files.WriteFile("/cat/temp1.$$$", "");
    files.WriteFile("/other/KEEP.TXT", "");
    files.Fail(c.faultPath, c.operation, c.fault);
    int error = 0;
    std::vector<DirectoryItem> items;
    const int listed = files.ListDirectory("/cat", items);
    auto reader = files.OpenForReading("/cat/CATALOG.TXT", error);
    const int opened = reader ? 0 : error;
    std::uint8_t byte = 0;
    // A read is tried only if the open succeeded, so a fault on opening is not counted a second
    // time as a read error. A negative count is what marks a failure; the code is then in error.
    const int read = reader && reader->ReadUpTo(0, std::span(&byte, 1), error) < 0 ? error : 0;
    const int written = Replace(files, "/cat/NEW.TXT", "x");
    const int removed = files.Remove("/cat/temp1.$$$");
    EXPECT_EQ(listed, c.operation == Operation::kList ? c.fault : 0);
    EXPECT_EQ(opened, c.operation == Operation::kOpenForReading ? c.fault : 0);
    EXPECT_EQ(read, c.operation == Operation::kRead ? c.fault : 0);
    EXPECT_EQ(written, c.operation == Operation::kOpenForWriting ? c.fault : 0);
    // Removing a name changes its directory, so a fault on opening for writing set on /cat stops
    // Remove as well, as a read-only disk would.
    EXPECT_EQ(removed,
              c.operation == Operation::kRemove || c.operation == Operation::kOpenForWriting
                  ? c.fault
                  : 0);
    // Elsewhere all goes on.
    EXPECT_EQ(Replace(files, "/other/KEEP.TXT", "kept"), 0);
    // A fault of 0 lifts the one set before. In the read-only case this last removal would still
    // fail if it did not.
    files.Fail(c.faultPath, c.operation, 0);
    EXPECT_EQ(files.Remove("/cat/CATALOG.TXT"), 0);
  }
}

TEST(MemoryFileSystemTest, AWriteProtectedVolumeRefusesEveryChange) {
  MemoryFileSystem files;
  files.WriteFile("/A.ARC", "x");
  files.SetWriteProtected(true);
  int error = 0;
  EXPECT_EQ(files.OpenForWriting("/NEW.TXT", Creation::kCreate, Placement::kAtOffset, error),
            nullptr);
  EXPECT_EQ(DescribeFileError(error), "Write protect error");
  EXPECT_EQ(files.Remove("/A.ARC"), kWriteProtectError);
  // The refused creation left no entry behind, and the refused removal took none away. Reading
  // goes on as usual.
  EXPECT_EQ(files.AllPaths(), (std::vector<std::string>{"/", "/A.ARC"}));
  EXPECT_NE(files.OpenForReading("/A.ARC", error), nullptr);
}

// The hook runs at the named moment, before the operation acts: here the
// archive looked up is swapped for a FIFO before it is opened, and the
// open file tells what it really is.
TEST(MemoryFileSystemTest, TheHookCanSwapAnEntryBetweenLookUpAndOpen) {
  MemoryFileSystem files;
  files.WriteFile("/A.ARC", "x");
  EntryInfo before;
  ASSERT_EQ(files.LookUp("/A.ARC", before, Links::kKeep), 0);
  std::vector<std::string> moments;
  files.SetHook([&](Operation operation, const std::string& path) {
    moments.push_back(path);
    // The swap waits for the opening, so the hook changes the tree from inside the very call that
    // is about to use it. Other operations are merely recorded.
    if (operation == Operation::kOpenForReading) files.MakeFifo("/A.ARC");
  });
  int error = 0;
  std::unique_ptr<ReadHandle> file = files.OpenForReading("/A.ARC", error);
  ASSERT_NE(file, nullptr);
  EntryInfo opened;
  // What counts is the kind the open handle reports, not the one looked up earlier. The FIFO opens
  // without waiting, and it is a different file from the archive although it has the same path.
  ASSERT_EQ(file->Look(opened), 0);
  EXPECT_EQ(opened.kind, EntryKind::kFifo);
  EXPECT_FALSE(opened.SameFileAs(before));
  // The first lookup came before the hook was set, so the first moment recorded is the opening.
  EXPECT_EQ(moments.front(), "/A.ARC");
}

TEST(MemoryFileSystemTest, AFileOpenWhenDeletedOrReplacedIsStillTheOldOne) {
  MemoryFileSystem files;
  files.WriteFile("/CATALOG.TXT", "OLD\r\n");
  int error = 0;
  auto file = files.OpenForWriting("/CATALOG.TXT", Creation::kMustExist, Placement::kAppend, error);
  ASSERT_NE(file, nullptr);
  // WriteFile puts a new file under the name instead of changing the old one's content. The handle
  // stays with the old file, so the write below succeeds, yet its text never appears under the
  // path.
  files.WriteFile("/CATALOG.TXT", "someone else's\r\n");
  EXPECT_EQ(file->WriteAll(0, "LOST\r\n"), 0);
  EXPECT_EQ(files.ReadFile("/CATALOG.TXT"), "someone else's\r\n");
  EntryInfo now;
  ASSERT_EQ(files.LookUp("/CATALOG.TXT", now, Links::kKeep), 0);
  EntryInfo opened;
  ASSERT_EQ(file->Look(opened), 0);
  // Comparing the handle's identity with a new lookup of the path is the way to notice this, since
  // WriteAll reports no error.
  EXPECT_FALSE(now.SameFileAs(opened));
}

}  // namespace
}  // namespace mirnovet
