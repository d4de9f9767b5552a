// The batch run's own reading of its disk list.
#include "batch/batch_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "support/arc_bytes.h"
#include "support/disk_images.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

// A disk list that is a named pipe is read from its writer, whenever that
// comes: a run started before the program that writes the list does not
// take the pipe for an empty list.
TEST(BatchRunTest, ADiskListOnANamedPipeWaitsForItsWriter) {
  const testing::TempTree tree;
  testing::Bytes arc;
  testing::Append(arc, testing::Member("READ.ME", 3));
  testing::Append(arc, testing::EndMarker());
  tree.WriteFile("disk/ONE.ARC", std::string(arc.begin(), arc.end()));
  ASSERT_EQ(::mkfifo(tree.At("list").c_str(), 0600), 0);
  BatchOptions options;
  options.output = tree.At("CATALOG.TXT");
  options.disksFrom = {tree.At("list")};
  options.quiet = true;
  std::FILE* error = std::tmpfile();
  ASSERT_NE(error, nullptr);
  std::future<int> run = std::async(std::launch::async, [&] { return RunBatch(options, error); });
  // The writer comes once the run has the pipe open for reading, and
  // finds it still reading.
  int writer = -1;
  int failure = 0;
  do {
    writer = ::open(tree.At("list").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    failure = writer < 0 ? errno : 0;
  } while (failure == ENXIO &&
           run.wait_for(std::chrono::milliseconds(1)) == std::future_status::timeout);
  EXPECT_EQ(failure, 0) << std::strerror(failure);
  if (writer >= 0) {
    const std::string list = tree.At("disk") + "\n";
    EXPECT_EQ(::write(writer, list.data(), list.size()), static_cast<ssize_t>(list.size()));
    ::close(writer);
  }
  EXPECT_EQ(run.get(), kBatchAllRead);
  std::fclose(error);
  EXPECT_NE(tree.ReadFile("CATALOG.TXT").find("READ.ME"), std::string::npos);
}

// A disk is only ever read: a catalogue that is one of the disks, by any
// name, or whose content is a disk image (the shell's *.img taken the
// first for -o), is refused before anything is written.
TEST(BatchRunTest, ACatalogueThatIsADiskOrHoldsAnImageIsRefusedAtStart) {
  const testing::TempTree tree;
  testing::Bytes arc;
  testing::Append(arc, testing::Member("READ.ME", 3));
  testing::Append(arc, testing::EndMarker());
  tree.WriteFile("files/ONE.ARC", std::string(arc.begin(), arc.end()));
  testing::MakeFatImage(tree.At("d1.img"), tree.At("files"), {});
  testing::MakeFatImage(tree.At("d2.img"), tree.At("files"), {});
  ASSERT_EQ(::symlink(tree.At("d1.img").c_str(), tree.At("link.img").c_str()), 0);
  struct Case {
    std::string output;
    std::vector<std::string> disks;
    std::string reason;
  };
  const Case cases[] = {
      {"d1.img", {"d1.img", "d2.img"}, "it is the disk "},
      {"d1.img", {"link.img"}, "it is the disk "},
      {"d1.img", {"d2.img"}, "it holds a disk image"},
      {"files", {"d2.img"}, "it is the disk "},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.output);
    const std::string before = tree.ReadFile("d1.img");
    BatchOptions options;
    options.output = tree.At(each.output);
    for (const std::string& disk : each.disks) options.disks.push_back(tree.At(disk));
    if (each.output == "files") options.disks.push_back(tree.At("files"));
    std::FILE* error = std::tmpfile();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(RunBatch(options, error), kBatchCannotStart);
    std::rewind(error);
    char text[512] = {};
    EXPECT_GT(std::fread(text, 1, sizeof text - 1, error), 0u);
    std::fclose(error);
    EXPECT_NE(
        std::string(text).find("cannot write the catalogue " + options.output + ": " + each.reason),
        std::string::npos)
        << text;
    EXPECT_EQ(tree.ReadFile("d1.img"), before);
  }
}

// Another program holding the catalogue's lock is waited for as long as it
// holds it: the run says that it waits, and once the lock is let go it
// writes every line. The lock here is let go only after that word.
TEST(BatchRunTest, WaitsForTheCataloguesLockWhileAnotherHoldsIt) {
  const testing::TempTree tree;
  testing::Bytes arc;
  testing::Append(arc, testing::Member("READ.ME", 3));
  testing::Append(arc, testing::Member("GAME.EXE", 5));
  testing::Append(arc, testing::EndMarker());
  tree.WriteFile("disk/ONE.ARC", std::string(arc.begin(), arc.end()));
  tree.WriteFile("CATALOG.TXT", "");
  const int holder = ::open(tree.At("CATALOG.TXT").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  int pipe[2];
  ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
  std::FILE* error = ::fdopen(pipe[1], "w");
  ASSERT_NE(error, nullptr);
  BatchOptions options;
  options.output = tree.At("CATALOG.TXT");
  options.disks = {tree.At("disk")};
  std::future<int> run = std::async(std::launch::async, [&] { return RunBatch(options, error); });
  // The run's words, up to the one that says it waits, or to its end.
  std::string said;
  while (said.find("waiting for the catalogue's lock") == std::string::npos &&
         run.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    pollfd words{pipe[0], POLLIN, 0};
    if (::poll(&words, 1, 10) <= 0) continue;
    char text[256];
    const ssize_t got = ::read(pipe[0], text, sizeof text);
    if (got > 0) said.append(text, static_cast<std::size_t>(got));
  }
  EXPECT_NE(said.find("waiting for the catalogue's lock"), std::string::npos) << said;
  ::flock(holder, LOCK_UN);
  ::close(holder);
  EXPECT_EQ(run.get(), kBatchAllRead);
  std::fclose(error);
  ::close(pipe[0]);
  const std::string catalogue = tree.ReadFile("CATALOG.TXT");
  EXPECT_NE(catalogue.find("READ.ME"), std::string::npos) << catalogue;
  EXPECT_NE(catalogue.find("GAME.EXE"), std::string::npos) << catalogue;
}

// A copy of a CD made on Linux has lower-case and long directory names:
// the run goes into them by the names dir shows, as the program does.
TEST(BatchRunTest, GoesIntoLowerCaseAndLongNamedDirectoriesByTheirDosNames) {
  const testing::TempTree tree;
  const auto archive = [](const char* member) {
    testing::Bytes arc;
    testing::Append(arc, testing::Member(member, 3));
    testing::Append(arc, testing::EndMarker());
    return std::string(arc.begin(), arc.end());
  };
  tree.WriteFile("cd/games/PLAY.ARC", archive("GAME.EXE"));
  tree.WriteFile("cd/Utils/tools.arc", archive("TOOL.COM"));
  tree.WriteFile("cd/Utils/Long Named Folder/DEEP.ARC", archive("DEEP.TXT"));
  struct Case {
    bool recursive;
    std::string path;
    std::vector<std::string> members;  // in the catalogue's order
  };
  const Case cases[] = {
      {true, "", {"GAME.EXE", "TOOL.COM", "DEEP.TXT"}},
      {false, "\\GAMES", {"GAME.EXE"}},
      {false, "games", {"GAME.EXE"}},
      {false, "A:\\UTILS", {"TOOL.COM"}},
      {false, "a:/utils/", {"TOOL.COM"}},
      {false, "\\UTILS\\LONGNA~1", {"DEEP.TXT"}},
      {false, "\\GAMES\\..\\..\\UTILS\\.", {"TOOL.COM"}},
      {true, "\\UTILS", {"TOOL.COM", "DEEP.TXT"}},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.path);
    BatchOptions options;
    options.output = tree.At("CATALOG.TXT");
    options.disks = {tree.At("cd")};
    options.recursive = each.recursive;
    options.path = each.path;
    std::FILE* error = std::tmpfile();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(RunBatch(options, error), kBatchAllRead);
    std::fclose(error);
    const std::string catalogue = tree.ReadFile("CATALOG.TXT");
    std::size_t at = 0;
    for (const std::string& member : each.members) {
      at = catalogue.find(member, at);
      EXPECT_NE(at, std::string::npos) << member << " in\n" << catalogue;
    }
    EXPECT_EQ(std::count(catalogue.begin(), catalogue.end(), '\n'),
              static_cast<std::ptrdiff_t>(each.members.size()));
    ASSERT_EQ(::unlink(tree.At("CATALOG.TXT").c_str()), 0);
  }
}

// Disk names from a list that no file can have are named whole lines, with
// their reason, in a length standard error can show; nothing is written.
TEST(BatchRunTest, AnUnusableDiskNameIsShownWithItsReason) {
  const testing::TempTree tree;
  const std::string longName(10'000'000, 'x');
  struct Case {
    const char* what;
    std::string line;
    std::string error;
  } cases[] = {
      {"a NUL", std::string("bad\0name", 8),
       "mirnovet: cannot use disk bad?name: a name cannot hold a NUL character\n"},
      {"10 MB", longName,
       "mirnovet: cannot use disk " + std::string(126, 'x') + "..." + std::string(126, 'x') +
           ": File name too long\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tree.WriteFile("list", c.line + "\n");
    BatchOptions options;
    options.output = tree.At("CATALOG.TXT");
    options.disksFrom = {tree.At("list")};
    options.quiet = true;
    std::FILE* error = std::tmpfile();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(RunBatch(options, error), kBatchCannotStart);
    std::rewind(error);
    std::string text(1024, '\0');
    text.resize(std::fread(text.data(), 1, text.size(), error));
    std::fclose(error);
    EXPECT_EQ(text, c.error);
    EXPECT_FALSE(tree.Exists("CATALOG.TXT"));
  }
}

}  // namespace
}  // namespace mirnovet
