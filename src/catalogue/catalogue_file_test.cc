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
#include <utility>
#include <vector>

#include "catalogue/note_beside.h"
#include "catalogue/write_note.h"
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

// Leaves `note` on the catalogue at `path` in `files`, as a killed run
// leaves it behind.
void LeaveNote(FileSystem& files, const std::string& path, const std::string& note) {
  int error = 0;
  const std::unique_ptr<WriteHandle> file =
      files.OpenForWriting(path, Creation::kMustExist, Placement::kAtOffset, error);
  ASSERT_NE(file, nullptr) << DescribeFileError(error);
  ASSERT_EQ(file->WriteNote(note), 0);
  file->Close();
}

bool HasWriteNote(const std::string& path) {
  int error = 0;
  const std::unique_ptr<WriteHandle> file =
      HostFileSystem().OpenForWriting(path, Creation::kMustExist, Placement::kAtOffset, error);
  std::string note;
  return file != nullptr && file->ReadNote(note) == 0;
}

// The note a writer leaves before it writes `data` at `start`, the end of
// the file: its places inside the write, and its end when `more` parts
// follow.
std::string NoteOfWrite(std::uint64_t start, std::string_view data, bool more = false) {
  WriteNote note{start, {}};
  WriteHash hash;
  AddKillPoints(note, start, data, hash);
  if (more) note.ends.push_back({data.size(), hash.value()});
  return NoteText(note);
}

// Whatever a kill leaves, the next run's mending keeps every byte that its
// note does not prove its own write's, and takes a proven write out whole.
TEST_F(CatalogueFileTest, MendingTakesBackOnlyAWriteItsNoteProvesKilled) {
  const std::string old = EndingAt(4000, "");
  std::string archive;  // 20 lines that cross the page boundary at 4096
  for (int i = 1; i <= 20; ++i) {
    archive += "M" + std::to_string(10 + i) + ".TXT     , K0543, VOL,        14,       7\r\n";
  }
  const std::string toPage = old + archive.substr(0, 4096 - old.size());
  const std::string noteOfArchive = NoteOfWrite(old.size(), archive);
  struct Case {
    const char* what;
    std::string before;
    std::string note;  // "" for none
    std::string after;
  } cases[] = {
      {"whole lines", "A\r\nB\r\n", "", "A\r\nB\r\n"},
      {"empty", "", "", ""},
      // Killed at a page boundary inside the write, or between two parts
      // of a long archive: the archive goes whole.
      {"killed at a page", toPage, noteOfArchive, old},
      {"killed between parts", old + archive, NoteOfWrite(old.size(), archive, true), old},
      // The note of a write that never began, then text typed by hand:
      // kept byte for byte, and ended.
      {"typed: my note", old + "my note", noteOfArchive, old + "my note\r\n"},
      {"typed: checked 3/1", old + "checked 3/1", noteOfArchive, old + "checked 3/1\r\n"},
      {"typed, a line's shape", old + "NOTE.TXT    , disk 7 was bad", noteOfArchive,
       old + "NOTE.TXT    , disk 7 was bad\r\n"},
      {"typed up to the page", EndingAt(4096, "my note"), noteOfArchive,
       EndingAt(4096, "my note") + "\r\n"},
      {"typed after a torn line", toPage + "ok", noteOfArchive, toPage + "ok\r\n"},
      {"typed after a whole write", old + archive + "ok", noteOfArchive, old + archive + "ok\r\n"},
      // A whole write whose note outlived it is kept.
      {"note of a whole write", old + archive, noteOfArchive, old + archive},
      {"note of an earlier write", toPage, NoteOfWrite(100, archive), toPage + "\r\n"},
      {"a note of another form", "OLD\r\nM19.TXT  ", "append 5 80", "OLD\r\nM19.TXT  \r\n"},
      // Without a note nothing proves it: kept and ended.
      {"no note", toPage, "", toPage + "\r\n"},
      {"hand-typed", "OLD\r\nhand-typed", "", "OLD\r\nhand-typed\r\n"},
      {"LF alone", "OLD\r\nz\n", "", "OLD\r\nz\n\r\n"},
      {"CR alone", "OLD\r\nLAST\r", "", "OLD\r\nLAST\r\n"},
  };
  for (const Case& file : cases) {
    SCOPED_TRACE(file.what);
    std::filesystem::remove(path_);
    WriteFile(file.before);
    if (!file.note.empty()) LeaveNote(HostFileSystem(), path_, file.note);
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

// The note is there whenever a kill could cut the archive: inside a write
// at each page boundary, and between the parts of a long archive; with the
// file, or where its volume keeps no notes, in a record beside it. Held at
// each write (the file then ends where a kill before it would leave it)
// and at each place the note names (where a kill inside it would), the
// next run takes the file back to before the archive. A single write
// within one page, which a kill cannot cut, goes without a note.
TEST(CatalogueFileNoteTest, AKilledArchiveIsTakenBackWholeWhereverItsNoteIsKept) {
  const std::string line = "A.COM       , ONE, VOL, 1";
  const std::string path = "/CATALOG.TXT";
  const std::string record = NoteBesidePath(path);
  struct Case {
    const char* what;
    std::size_t before;
    std::size_t lines;
  } cases[] = {
      {"one write across a page", 4060, 2},
      {"within a page", 5, 2},
      {"in parts", 5, 3 * CatalogueFile::kWriteChunk / (line.size() + 2)},
  };
  for (const Case& run : cases) {
    for (const bool notesKept : {true, false}) {
      SCOPED_TRACE(std::string(run.what) + (notesKept ? ", notes kept" : ", notes beside"));
      MemoryFileSystem files;
      files.SetNotesKept(notesKept);
      const std::string old = EndingAt(run.before, "");
      files.WriteFile(path, old);
      // What a kill at each moment would leave: the file's size and the
      // note, with the file or beside it.
      std::vector<std::pair<std::size_t, std::string>> killed;
      files.SetHook([&](MemoryFileSystem::Operation operation, const std::string& at) {
        if (operation != MemoryFileSystem::Operation::kWrite || at != path) return;
        const std::optional<std::string> note =
            notesKept ? files.NoteOf(path) : files.ReadFile(record);
        if (!note) return;
        killed.emplace_back(files.ReadFile(path)->size(), *note);
        const std::optional<WriteNote> parsed = ParseNote(note->substr(note->find("append")));
        ASSERT_TRUE(parsed.has_value()) << *note;
        for (const WriteNote::End& end : parsed->ends) {
          killed.emplace_back(old.size() + end.offset, *note);
        }
      });
      CatalogueFile catalogue(InterruptedWrite::kHoldSignals);
      std::string error;
      ASSERT_TRUE(catalogue.Open(files, path, error)) << error;
      for (std::size_t i = 0; i < run.lines; ++i) catalogue.AppendLine(line);
      ASSERT_TRUE(catalogue.Close(error)) << error;
      files.SetHook({});
      EXPECT_EQ(files.NoteOf(path), std::nullopt) << "a whole write leaves no note";
      EXPECT_FALSE(files.Exists(record)) << "nor a record";
      const std::string whole = *files.ReadFile(path);
      if (run.before == 5 && run.lines == 2) {
        EXPECT_TRUE(killed.empty()) << "no kill cuts it";
        continue;
      }
      EXPECT_FALSE(killed.empty());
      int failure = 0;
      const std::unique_ptr<WriteHandle> file =
          files.OpenForWriting(path, Creation::kMustExist, Placement::kAtOffset, failure);
      ASSERT_NE(file, nullptr);
      for (const auto& [size, note] : killed) {
        SCOPED_TRACE(size);
        if (size == old.size()) continue;  // the archive's first write not begun
        ASSERT_EQ(file->WriteAll(0, whole.substr(0, size)), 0);
        ASSERT_EQ(file->Truncate(size), 0);
        if (notesKept) {
          LeaveNote(files, path, note);
        } else {
          files.WriteFile(record, note);
        }
        ASSERT_TRUE(MendCatalogueEnd(files, path, error)) << error;
        EXPECT_EQ(files.ReadFile(path), old);
        EXPECT_EQ(files.NoteOf(path), std::nullopt);
        EXPECT_FALSE(files.Exists(record));
      }
    }
  }
}

// A record's name that leads to something not the program's own (a link,
// another user's file, a FIFO) is never opened, written or removed: the
// write goes without a note, and a line a kill cuts is kept and ended.
TEST(CatalogueFileNoteTest, ARecordBesideThatIsNotOursIsLeftAlone) {
  const std::string path = "/CATALOG.TXT";
  const std::string record = NoteBesidePath(path);
  const std::string old = EndingAt(4060, "");
  enum class Planted : std::uint8_t { kLink, kOthers, kFifo };
  for (const Planted planted : {Planted::kLink, Planted::kOthers, Planted::kFifo}) {
    SCOPED_TRACE(static_cast<int>(planted));
    MemoryFileSystem files;
    files.SetNotesKept(false);
    files.WriteFile(path, old);
    files.WriteFile("/TARGET", "theirs");
    if (planted == Planted::kLink) files.MakeSymbolicLink(record, "/TARGET");
    if (planted == Planted::kOthers) {
      files.WriteFile(record, "mirnovet note 1 2\nappend3 0 4096:0");
      files.SetOwner(record, 2000);
    }
    if (planted == Planted::kFifo) files.MakeFifo(record);
    const std::vector<std::string> before = files.AllPaths();
    files.SetHook([&](MemoryFileSystem::Operation operation, const std::string& at) {
      EXPECT_FALSE(at == record && operation != MemoryFileSystem::Operation::kLookUp)
          << "the record was used";
    });
    CatalogueFile catalogue(InterruptedWrite::kHoldSignals);
    std::string error;
    ASSERT_TRUE(catalogue.Open(files, path, error)) << error;
    catalogue.AppendLine("A.COM       , ONE, VOL, 1");
    catalogue.AppendLine("B.COM       , ONE, VOL, 2");
    ASSERT_TRUE(catalogue.Close(error)) << error;
    int failure = 0;
    const std::unique_ptr<WriteHandle> file =
        files.OpenForWriting(path, Creation::kMustExist, Placement::kAtOffset, failure);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->Truncate(4096), 0);
    const std::string cut = *files.ReadFile(path);
    ASSERT_TRUE(MendCatalogueEnd(files, path, error)) << error;
    files.SetHook({});
    EXPECT_EQ(files.ReadFile(path), cut + "\r\n");
    EXPECT_EQ(files.AllPaths(), before);
    EXPECT_EQ(files.ReadFile("/TARGET"), "theirs");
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

// A FIFO by the catalogue's name, whoever's it is, is refused from its
// look-up and never opened: a reader waiting on it is not woken.
TEST(CatalogueFileRefusalTest, AFifoIsRefusedWithoutBeingOpened) {
  for (const std::uint32_t owner : {1000u, 2000u}) {
    SCOPED_TRACE(owner);
    MemoryFileSystem files;
    const std::string path = "/CATALOG.TXT";
    files.MakeFifo(path);
    files.SetOwner(path, owner);
    files.SetHook([&](MemoryFileSystem::Operation operation, const std::string& at) {
      EXPECT_FALSE(at == path && operation == MemoryFileSystem::Operation::kOpenForWriting)
          << "opened";
    });
    std::string error;
    EXPECT_TRUE(MendCatalogueEnd(files, path, error)) << error;
    CatalogueFile file(InterruptedWrite::kHoldSignals);
    EXPECT_FALSE(file.Open(files, path, error));
    EXPECT_EQ(error, kNotRegularFile);
  }
}

// A file of the kernel's is never written, nor mended: writing
// /proc/self/comm would rename this very process.
TEST(CatalogueFileRefusalTest, AKernelFileIsNeverWritten) {
  const std::string path = "/proc/self/comm";
  const auto comm = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = comm();
  if (before.empty()) GTEST_SKIP() << "no /proc";
  std::string error;
  EXPECT_TRUE(MendCatalogueEnd(HostFileSystem(), path, error)) << error;
  CatalogueFile file(InterruptedWrite::kHoldSignals);
  EXPECT_FALSE(file.Open(HostFileSystem(), path, error));
  EXPECT_EQ(error, kKernelFile);
  EXPECT_EQ(comm(), before);
}

// Lines gathered while the catalogue was deleted or another file put in
// its place go nowhere: the write notices it first.
TEST(CatalogueFileRefusalTest, ACatalogueReplacedBeforeTheWriteIsNotWritten) {
  for (const bool deleted : {true, false}) {
    SCOPED_TRACE(deleted ? "deleted" : "replaced");
    MemoryFileSystem files;
    const std::string path = "/CATALOG.TXT";
    files.WriteFile(path, "OLD\r\n");
    CatalogueFile file(InterruptedWrite::kHoldSignals);
    std::string error;
    ASSERT_TRUE(file.Open(files, path, error)) << error;
    file.AppendLine("NEW");
    if (deleted) {
      files.Remove(path);
    } else {
      files.WriteFile(path, "THEIRS\r\n");
    }
    EXPECT_FALSE(file.Close(error));
    EXPECT_EQ(error, deleted ? kDeletedDuringRun : kReplacedDuringRun);
    EXPECT_EQ(files.ReadFile(path),
              deleted ? std::nullopt : std::optional<std::string>("THEIRS\r\n"));
  }
}

}  // namespace
}  // namespace mirnovet
