#include "catalogue/catalogue_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "platform/files/host_file_system.h"
#include "support/memory_file_system.h"

namespace mirnovet {
namespace {

class CatalogueFileTest : public ::testing::Test {
 protected:
  CatalogueFileTest() {
    std::string pattern = ::testing::TempDir() + "catalogue_file_XXXXXX";
    directory_ = ::mkdtemp(pattern.data());
    path_ = directory_ + "/CATALOG.TXT";
  }
  ~CatalogueFileTest() override { std::filesystem::remove_all(directory_); }

  void WriteFile(std::string_view contents) { std::ofstream(path_, std::ios::binary) << contents; }
  std::string ReadFile() const {
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string directory_;
  std::string path_;
};

// The writes, both ways a write is kept whole: with the signals held back,
// and with the program's exit handlers to cut it back.
struct WriteWay {
  const char* name;
  InterruptedWrite way;
};

void PrintTo(const WriteWay& way, std::ostream* out) {
  *out << way.name;
}

class CatalogueFileWriteTest : public CatalogueFileTest,
                               public ::testing::WithParamInterface<WriteWay> {
 protected:
  // One archive: Open, a line per entry, Close.
  void AppendArchive(std::initializer_list<std::string_view> lines) {
    CatalogueFile file(GetParam().way);
    std::string error;
    ASSERT_TRUE(file.Open(HostFileSystem(), path_, error)) << error;
    for (const std::string_view line : lines) file.AppendLine(line);
    ASSERT_TRUE(file.Close(error)) << error;
  }
};

INSTANTIATE_TEST_SUITE_P(
    BothWays, CatalogueFileWriteTest,
    ::testing::Values(WriteWay{"HoldingSignals", InterruptedWrite::kHoldSignals},
                      WriteWay{"ExitHandlersCuttingBack", InterruptedWrite::kExitHandlersCutBack}),
    [](const auto& way) { return std::string(way.param.name); });

TEST_P(CatalogueFileWriteTest, AppendsEachArchiveAfterWhatIsThereWithCrLf) {
  AppendArchive({"A.COM       , ONE, VOL, 1", "B.COM       , ONE, VOL, 2"});
  EXPECT_EQ(ReadFile(), "A.COM       , ONE, VOL, 1\r\nB.COM       , ONE, VOL, 2\r\n");
  AppendArchive({"C, TWO, VOL, 3"});
  EXPECT_EQ(ReadFile(),
            "A.COM       , ONE, VOL, 1\r\nB.COM       , ONE, VOL, 2\r\nC, TWO, VOL, 3\r\n");
}

TEST_P(CatalogueFileWriteTest, AppendingAloneLeavesAnUnfinishedLineAsItIs) {
  WriteFile("OLD\r\ntorn");
  AppendArchive({"NEW"});
  EXPECT_EQ(ReadFile(), "OLD\r\ntornNEW\r\n");
}

// A file of whole lines up to `size` less the length of `tail`, then `tail`.
std::string EndingAt(std::size_t size, std::string_view tail) {
  std::string text;
  if (size < tail.size() + 2) return std::string(tail);
  while (text.size() + 76 <= size - tail.size()) text += std::string(74, 'x') + "\r\n";
  text += std::string(size - tail.size() - text.size() - 2, 'y') + "\r\n";
  return text + std::string(tail);
}

// The note a writer leaves on the catalogue before a write of `length`
// bytes from `start`, as a killed run leaves it behind.
void LeaveWriteNote(const std::string& path, std::uint64_t start, std::uint64_t length) {
  int error = 0;
  const std::unique_ptr<WriteHandle> file =
      HostFileSystem().OpenForWriting(path, Creation::kMustExist, Placement::kAtOffset, error);
  ASSERT_NE(file, nullptr) << DescribeFileError(error);
  ASSERT_EQ(file->WriteNote("append " + std::to_string(start) + " " + std::to_string(length)), 0);
  file->Close();
}

bool HasWriteNote(const std::string& path) {
  int error = 0;
  const std::unique_ptr<WriteHandle> file =
      HostFileSystem().OpenForWriting(path, Creation::kMustExist, Placement::kAtOffset, error);
  std::string note;
  return file != nullptr && file->ReadNote(note) == 0;
}

TEST_F(CatalogueFileTest, MendingCutsOnlyAWriteItsNoteProvesKilled) {
  const std::string killedPiece = "M19.TXT     , K0543,";
  const std::string killed = EndingAt(4096, killedPiece);
  const std::string whole = killed.substr(0, killed.size() - killedPiece.size());
  const std::string longNote = "MY NOTE.TXT , " + std::string(50, 'x');
  // A 12-column name, an archive's 8.3 name and an 11-character label.
  const std::string longestLine =
      "LIST.COM    , LONGNAME.ZIP, UTILS 2 XYZ,      1234,     987,   20, 02-15-88, 09:30:12";
  ASSERT_EQ(longestLine.size(), kLongestCatalogueLine);
  struct Case {
    const char* what;
    std::string before;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> note;  // start, length
    std::string after;
  } cases[] = {
      {"whole lines", "A\r\nB\r\n", std::nullopt, "A\r\nB\r\n"},
      {"empty", "", std::nullopt, ""},
      // The note proves the piece its own killed write: the piece goes,
      // the whole lines the write had put in before it stay.
      {"killed in its first line", killed, std::pair{whole.size(), 2000}, whole},
      {"killed after whole lines", killed, std::pair{whole.size() - 152, 2000}, whole},
      {"killed, not at a page", "OLD\r\nM19.TXT  ", std::pair{5, 80}, "OLD\r\n"},
      {"killed in a line of the longest kind", "OLD\r\n" + longestLine.substr(0, 84),
       std::pair{5, 200}, "OLD\r\n"},
      // Without a note nothing proves it: kept and ended, also where the
      // piece looks like a catalogue line cut at a page boundary.
      {"no note", killed, std::nullopt, killed + "\r\n"},
      {"typed, 4096, short", EndingAt(4096, "hello"), std::nullopt,
       EndingAt(4096, "hello") + "\r\n"},
      {"typed, 4096, long", EndingAt(4096, longNote), std::nullopt,
       EndingAt(4096, longNote) + "\r\n"},
      {"typed, 8192, short", EndingAt(8192, "hello"), std::nullopt,
       EndingAt(8192, "hello") + "\r\n"},
      {"typed, 8192, long", EndingAt(8192, longNote), std::nullopt,
       EndingAt(8192, longNote) + "\r\n"},
      // A note that does not reach the end, or one of a write that went in
      // whole, proves nothing of the last line.
      {"note of an earlier write", killed, std::pair{100, 74}, killed + "\r\n"},
      {"note of a whole write", killed, std::pair{whole.size(), killedPiece.size()},
       killed + "\r\n"},
      {"note of a later write", killed, std::pair{killed.size(), 100}, killed + "\r\n"},
      {"tab in the piece", EndingAt(4096, "TAB\tTAB"), std::pair{4096 - 7, 100},
       EndingAt(4096, "TAB\tTAB") + "\r\n"},
      // Unfinished elsewhere, or not after a CR LF: kept and ended.
      {"hand-typed", "OLD\r\nhand-typed", std::nullopt, "OLD\r\nhand-typed\r\n"},
      {"LF alone", std::string(4094, 'q') + "\nz", std::nullopt,
       std::string(4094, 'q') + "\nz\r\n"},
      {"CR alone", "OLD\r\nLAST\r", std::nullopt, "OLD\r\nLAST\r\n"},
  };
  for (const Case& file : cases) {
    SCOPED_TRACE(file.what);
    std::filesystem::remove(path_);
    WriteFile(file.before);
    if (file.note) LeaveWriteNote(path_, file.note->first, file.note->second);
    std::string error;
    ASSERT_TRUE(MendCatalogueEnd(HostFileSystem(), path_, error)) << error;
    EXPECT_EQ(ReadFile(), file.after);
    EXPECT_FALSE(HasWriteNote(path_)) << "the note outlived the mending";
  }
  std::filesystem::remove(path_);
  std::string error;
  EXPECT_TRUE(MendCatalogueEnd(HostFileSystem(), path_, error));
  EXPECT_FALSE(std::filesystem::exists(path_));
}

// Between the writes no note is left: an end that a later run finds cut is
// not this writer's.
TEST_P(CatalogueFileWriteTest, AWholeWriteLeavesNoNote) {
  AppendArchive({"A.COM       , ONE, VOL, 1"});
  EXPECT_FALSE(HasWriteNote(path_));
  AppendArchive({std::string(CatalogueFile::kWriteChunk, 'L')});
  EXPECT_FALSE(HasWriteNote(path_));
}

// The note is there while the bytes go in: a kill then leaves the file cut
// inside the write with its note, and the next run mends it. A volume that
// keeps no notes has its cut line kept and ended instead. A write within
// one page, which a kill cannot cut, goes without a note.
TEST(CatalogueFileNoteTest, AKilledWriteIsMendedOnlyWhereItsNoteWasKept) {
  const std::string first = "A.COM       , ONE, VOL, 1";
  const std::string second = "B.COM       , ONE, VOL, 2";
  for (const std::size_t before : {std::size_t{4060}, std::size_t{5}}) {
    for (const bool notesKept : {true, false}) {
      SCOPED_TRACE(std::to_string(before) + (notesKept ? ", notes kept" : ", no notes"));
      MemoryFileSystem files;
      files.SetNotesKept(notesKept);
      const std::string path = "/CATALOG.TXT";
      const std::string old = EndingAt(before, "");
      files.WriteFile(path, old);
      std::optional<std::string> noteWhileWriting;
      files.SetHook([&](MemoryFileSystem::Operation operation, const std::string& at) {
        if (operation == MemoryFileSystem::Operation::kWrite && at == path) {
          noteWhileWriting = files.NoteOf(path);
        }
      });
      CatalogueFile catalogue(InterruptedWrite::kHoldSignals);
      std::string error;
      ASSERT_TRUE(catalogue.Open(files, path, error)) << error;
      catalogue.AppendLine(first);
      catalogue.AppendLine(second);
      ASSERT_TRUE(catalogue.Close(error)) << error;
      files.SetHook({});
      EXPECT_EQ(files.NoteOf(path), std::nullopt) << "a whole write leaves no note";
      const bool crossesPage = before == 4060;
      if (notesKept && crossesPage) {
        EXPECT_EQ(noteWhileWriting, "append 4060 54");
      } else {
        EXPECT_EQ(noteWhileWriting, std::nullopt);
      }
      if (!crossesPage) continue;  // no kill cuts it

      // What a kill in the second line leaves: the file cut there, the note.
      int failure = 0;
      std::unique_ptr<WriteHandle> cut =
          files.OpenForWriting(path, Creation::kMustExist, Placement::kAtOffset, failure);
      ASSERT_NE(cut, nullptr);
      ASSERT_EQ(cut->Truncate(4096), 0);
      if (noteWhileWriting) {
        ASSERT_EQ(cut->WriteNote(*noteWhileWriting), 0);
      }
      cut.reset();
      ASSERT_TRUE(MendCatalogueEnd(files, path, error)) << error;
      const std::string whole = old + first + "\r\n";
      EXPECT_EQ(files.ReadFile(path),
                notesKept ? whole : whole + second.substr(0, 4096 - whole.size()) + "\r\n");
      EXPECT_EQ(files.NoteOf(path), std::nullopt);
    }
  }
}

TEST_P(CatalogueFileWriteTest, AnArchiveWithoutLinesStillCreatesTheFile) {
  AppendArchive({});
  ASSERT_TRUE(std::filesystem::exists(path_));
  EXPECT_EQ(ReadFile(), "");
  struct stat status {};
  ASSERT_EQ(::stat(path_.c_str(), &status), 0);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(status.st_mode & 0777, 0644 & ~mask);
}

TEST_P(CatalogueFileWriteTest, LinesNotClosedAreNeverWritten) {
  WriteFile("OLD\r\n");
  {
    CatalogueFile file(GetParam().way);
    std::string error;
    ASSERT_TRUE(file.Open(HostFileSystem(), path_, error)) << error;
    file.AppendLine("dropped");
  }
  EXPECT_EQ(ReadFile(), "OLD\r\n");
}

TEST_P(CatalogueFileWriteTest, OpeningInAMissingDirectoryFails) {
  CatalogueFile file(GetParam().way);
  std::string error;
  EXPECT_FALSE(file.Open(HostFileSystem(), directory_ + "/missing/CATALOG.TXT", error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(file.Close(error));
}

// The kernel's file size limit makes the write fail on a real file: at the
// limit itself, or after a short write that has put part of a line there.
// Holding the signals, the child keeps SIGXFSZ's default action, so it also
// shows that the failure is reported rather than ending the program.
TEST_P(CatalogueFileWriteTest, AFailedWriteLeavesTheFileAsItWasAndIsReported) {
  const std::string before = "OLD, LINE\r\n";
  for (const rlim_t extra : {rlim_t{0}, rlim_t{5}, rlim_t{15}}) {
    WriteFile(before);
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(result[0]);
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = before.size() + extra;
      ::setrlimit(RLIMIT_FSIZE, &limit);
      // The program's exit handlers ignore SIGXFSZ themselves.
      if (GetParam().way == InterruptedWrite::kExitHandlersCutBack) InstallExitHandlers();
      CatalogueFile file(GetParam().way);
      std::string error;
      bool ok = file.Open(HostFileSystem(), path_, error);
      file.AppendLine("FIRST, LINE");
      file.AppendLine("SECOND, LINE");
      ok = ok && file.Close(error);
      const std::string report = ok ? "written" : "failed: " + error;
      (void)!::write(result[1], report.data(), report.size());
      ::_exit(0);
    }
    ::close(result[1]);
    char buffer[256];
    const ssize_t got = ::read(result[0], buffer, sizeof buffer);
    ::close(result[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "limit " << before.size() + extra << ", status " << status;
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0),
              "failed: File too large");
    EXPECT_EQ(ReadFile(), before) << "limit " << before.size() + extra;
  }
}

// Runs `body` in a child under a file size limit that `body` sets itself
// (through `limitTo`), with SIGXFSZ as the program has it; gives back what
// the child reported.
template <typename Body>
std::string InChildWithSizeLimit(InterruptedWrite way, Body body) {
  int result[2];
  if (::pipe(result) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(result[0]);
    if (way == InterruptedWrite::kExitHandlersCutBack) InstallExitHandlers();
    const auto limitTo = [](std::uint64_t size) {
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = size;
      ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    const std::string report = body(limitTo);
    (void)!::write(result[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(result[1]);
  std::string report;
  char buffer[512];
  for (ssize_t got; (got = ::read(result[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(result[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return "child ended by signal " + std::to_string(status);
  return report;
}

// Another program appends a line (without taking the lock) between the
// opening and the write that fails: its line stays, only the run's own
// bytes come out.
TEST_P(CatalogueFileWriteTest, AFailedWriteTakesBackOnlyItsOwnBytes) {
  const std::string before = "OLD, LINE\r\n";
  const std::string other = "OTHER, LINE\r\n";
  WriteFile(before);
  const std::string report = InChildWithSizeLimit(GetParam().way, [&](auto limitTo) {
    CatalogueFile file(GetParam().way);
    std::string error;
    if (!file.Open(HostFileSystem(), path_, error)) return "open: " + error;
    file.AppendLine("FIRST, LINE");
    file.AppendLine("SECOND, LINE");
    const int writer = ::open(path_.c_str(), O_WRONLY | O_APPEND);
    (void)!::write(writer, other.data(), other.size());
    ::close(writer);
    limitTo(before.size() + other.size() + 5);  // part of the first line fits
    return file.Close(error) ? std::string("written") : "failed: " + error;
  });
  EXPECT_EQ(report, "failed: File too large");
  EXPECT_EQ(ReadFile(), before + other);
}

// An archive too long to collect whole goes in parts; when a later part
// fails, the parts before it come out too.
TEST_P(CatalogueFileWriteTest, ALongArchiveGoesInPartsAndComesOutWhole) {
  const std::string before = "OLD, LINE\r\n";
  const std::string line(70, 'L');
  const std::size_t lines = 3 * CatalogueFile::kWriteChunk / (line.size() + 2);
  WriteFile(before);
  AppendArchive({"SHORT"});
  const std::string withShort = ReadFile();
  const std::string report = InChildWithSizeLimit(GetParam().way, [&](auto limitTo) {
    limitTo(withShort.size() + 2 * CatalogueFile::kWriteChunk + 100);
    CatalogueFile file(GetParam().way);
    std::string error;
    if (!file.Open(HostFileSystem(), path_, error)) return "open: " + error;
    for (std::size_t i = 0; i < lines; ++i) file.AppendLine(line);
    return file.Close(error) ? std::string("written") : "failed: " + error;
  });
  EXPECT_EQ(report, "failed: File too large");
  EXPECT_EQ(ReadFile(), withShort);

  // Without the limit it goes in whole; dropped before Close, it goes again.
  {
    CatalogueFile file(GetParam().way);
    std::string error;
    ASSERT_TRUE(file.Open(HostFileSystem(), path_, error)) << error;
    for (std::size_t i = 0; i < lines; ++i) file.AppendLine(line);
    EXPECT_GT(std::filesystem::file_size(path_), withShort.size()) << "written in parts";
  }
  EXPECT_EQ(ReadFile(), withShort);
  CatalogueFile file(GetParam().way);
  std::string error;
  ASSERT_TRUE(file.Open(HostFileSystem(), path_, error)) << error;
  for (std::size_t i = 0; i < lines; ++i) file.AppendLine(line);
  ASSERT_TRUE(file.Close(error)) << error;
  EXPECT_EQ(ReadFile().size(), withShort.size() + lines * (line.size() + 2));
}

// A writer that takes the file's lock holds the run's write back; one that
// keeps it too long is named.
TEST_F(CatalogueFileTest, AWriterHoldingTheLockIsWaitedForThenNamed) {
  WriteFile("OLD\r\n");
  const int other = ::open(path_.c_str(), O_WRONLY | O_APPEND);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  CatalogueFile file(InterruptedWrite::kHoldSignals, std::chrono::milliseconds(20));
  std::string error;
  ASSERT_TRUE(file.Open(HostFileSystem(), path_, error)) << error;
  file.AppendLine("NEW");
  EXPECT_FALSE(file.Close(error));
  EXPECT_EQ(error, "locked by another program");
  EXPECT_EQ(ReadFile(), "OLD\r\n");
  ::flock(other, LOCK_UN);
  ::close(other);
  ASSERT_TRUE(file.Open(HostFileSystem(), path_, error)) << error;
  file.AppendLine("NEW");
  ASSERT_TRUE(file.Close(error)) << error;
  EXPECT_EQ(ReadFile(), "OLD\r\nNEW\r\n");
}

// Another writer's lines part written look like a write a kill cut off at
// a page boundary: while that writer holds the lock, the end is left alone.
TEST_F(CatalogueFileTest, MendingWaitsForAWriterHoldingTheLock) {
  std::string text;
  while (text.size() + 76 <= 4096) text += std::string(74, 'x') + "\r\n";
  text += std::string(4096 - text.size() - 22, 'y') + "\r\n";
  text += "M19.TXT     , K0543,";  // 4096 bytes, as in the middle of its write
  ASSERT_EQ(text.size(), 4096u);
  WriteFile(text);
  const int other = ::open(path_.c_str(), O_WRONLY | O_APPEND);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  std::string error;
  EXPECT_FALSE(MendCatalogueEnd(HostFileSystem(), path_, error, std::chrono::milliseconds(20)));
  EXPECT_EQ(error, "locked by another program");
  // Its write goes on and ends its line; with the lock given back there is
  // nothing to mend.
  ASSERT_EQ(::write(other, " 1\r\n", 4), 4);
  ::flock(other, LOCK_UN);
  ::close(other);
  EXPECT_TRUE(MendCatalogueEnd(HostFileSystem(), path_, error)) << error;
  EXPECT_EQ(ReadFile(), text + " 1\r\n");
}

// A catalogue that is a symbolic link or has a second name is not written:
// neither the file it leads to nor the other name changes.
TEST_F(CatalogueFileTest, ALinkedCatalogueIsRefused) {
  const std::string other = directory_ + "/other";
  std::ofstream(other, std::ios::binary) << "OTHER\r\nunended";
  struct Case {
    const char* what;
    bool symbolic;
    std::string_view reason;
  } cases[] = {{"symbolic link", true, kSymbolicLinkFile}, {"hard link", false, kHardLinkedFile}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(path_);
    if (c.symbolic) {
      std::filesystem::create_symlink(other, path_);
    } else {
      std::filesystem::create_hard_link(other, path_);
    }
    std::string error;
    EXPECT_TRUE(MendCatalogueEnd(HostFileSystem(), path_, error)) << error;
    CatalogueFile file(InterruptedWrite::kHoldSignals);
    EXPECT_FALSE(file.Open(HostFileSystem(), path_, error));
    EXPECT_EQ(error, c.reason);
    std::ifstream in(other, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "OTHER\r\nunended");
  }
}

}  // namespace
}  // namespace mirnovet
