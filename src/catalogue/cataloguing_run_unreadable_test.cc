// Disks that cannot be read as a whole, or not to their end: an archive
// directory without read or search permission, or with no descriptor left
// to open it, is named with its reason and never taken for an empty disk;
// a drive that goes away mid-run ends by saying how many archives were not
// read; an archive of a million members is listed and catalogued as it
// streams, and the archive after it too.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/archive_listing.h"
#include "catalogue/cataloguing_run.h"
#include "platform/dos/command_interpreter.h"
#include "platform/drives/disk_changer.h"
#include "platform/drives/drives.h"
#include "screen/app.h"
#include "support/arc_bytes.h"
#include "support/crlf_lines.h"
#include "support/grid_text.h"
#include "support/hooked_interpreter.h"
#include "support/memory_file_system.h"
#include "support/recording_terminal.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Append;
using testing::Bytes;
using testing::EndMarker;
using testing::HookedInterpreter;
using testing::Member;
using Operation = MemoryFileSystem::Operation;

constexpr uid_t kNobody = 65534;

std::string Trimmed(const std::string& row) {
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

struct RunResult {
  std::string message;  // row 3 at the key that answered the error, else at the last key
  std::string window;   // the run window's inside at the last key
  bool ended = false;
  std::size_t keysLeft = 0;
};

// A run, or with `directory` the archive directory listing, over `drives`
// (A: archives, C: catalogue and temporary files); `keys` answer it.
RunResult RunOn(
    Drives& drives, const std::string& archivePath, const std::string& keys, bool directory = false,
    const std::function<void(int)>& beforeArchive = [](int) {}) {
  RecordingTerminal terminal;
  TextScreen screen(terminal);
  HookedInterpreter interpreter(drives, screen);
  interpreter.beforeArchive = beforeArchive;
  App app(screen, drives, interpreter);
  app.settings = {archivePath, "C:", "C:", "CATALOG.TXT"};
  terminal.TypeText(keys);
  RunResult result;
  try {
    if (directory) {
      ListArchives(app);
    } else {
      CatalogArchives(app);
    }
    result.keysLeft = terminal.KeysLeft();
    result.ended = result.keysLeft == 0;
  } catch (const KeyScriptExhausted&) {
    return result;
  }
  if (!terminal.screensAtKeys().empty()) {
    const CellGrid& atKey = terminal.screensAtKeys().back();
    result.message = Trimmed(RowText(atKey, 3));
    for (const CellGrid& shown : terminal.screensAtKeys()) {
      if (RowText(shown, 1, 72, 76) == "ERROR") {
        result.message = Trimmed(RowText(shown, 3));
        break;
      }
    }
    for (int row = 7; row <= 23; ++row) result.window += Trimmed(RowText(atKey, row, 56, 78)) + "|";
  }
  return result;
}

std::string Archive(const char* prefix, int members) {
  Bytes bytes;
  for (int m = 1; m <= members; ++m) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%04d.TXT", prefix, m);
    Append(bytes, Member(name, 3));
  }
  Append(bytes, EndMarker());
  return {bytes.begin(), bytes.end()};
}

// On real files, in a child process: as nobody when the tests run as root,
// so that the permissions count; `limitFiles` leaves the run one
// descriptor, too few for all the files and directories it opens.
std::string RunAsUserOnDisk(testing::TempTree& tree, bool limitFiles) {
  const std::string report = tree.At("c/report");  // where nobody may write
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
    Drives drives;
    drives.Map('A', tree.At("a"));
    drives.Map('C', tree.At("c"));
    if (limitFiles) {
      const int next = ::dup(0);
      ::close(next);
      const rlimit limit{static_cast<rlim_t>(next + 1), static_cast<rlim_t>(next + 1)};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    // A key answers the message, and Q the closing menu that follows it;
    // a run that meets the descriptor limit on one of its own files ends
    // without that menu.
    const RunResult result = RunOn(drives, "A:\\ARCS", " Q");
    std::ofstream(report) << result.message;
    ::_exit(result.ended || (limitFiles && result.keysLeft == 1) ? 0 : 4);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  std::ifstream in(report);
  std::string message;
  std::getline(in, message);
  return message;
}

TEST(UnreadableDirectoryTest, OnDiskAsAUserTheReasonIsNamedAndNothingIsCatalogued) {
  struct Case {
    const char* what;
    mode_t mode;
    bool limitFiles;
    std::string message;
  };
  // The modes take the right from the owner too, so that they count
  // whoever runs the run: the user who made the tree, or nobody.
  const Case cases[] = {
      {"no read permission", 0311, false, "Cannot use A:\\ARCS: Permission denied"},
      {"no search permission", 0644, false, "Cannot use A:\\ARCS: Permission denied"},
      {"no descriptor left", 0755, true, ": Too many open files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
#ifdef __SANITIZE_ADDRESS__
    // The sanitizers' own checks need descriptors of their own; the disk in
    // memory below runs out of them for this build.
    if (c.limitFiles) continue;
#endif
    testing::TempTree tree;
    tree.WriteFile("a/ARCS/TOOLS.ARC", Archive("T", 3));
    tree.MakeDirectory("c");
    ::chmod(tree.path().c_str(), 0755);
    ::chmod(tree.At("a").c_str(), 0755);
    ::chmod(tree.At("a/ARCS/TOOLS.ARC").c_str(), 0644);
    ::chmod(tree.At("c").c_str(), 0777);
    ::chmod(tree.At("a/ARCS").c_str(), c.mode);
    const std::string message = RunAsUserOnDisk(tree, c.limitFiles);
    if (c.limitFiles) {
      // The run keeps the directories it works in open, so which of its
      // files meets the limit first depends on how many it holds; what
      // counts is that the reason is named and the run does not end as on
      // an empty disk. The disk in memory below pins the directory itself.
      EXPECT_TRUE(message.starts_with("Cannot use ") && message.ends_with(c.message)) << message;
    } else {
      EXPECT_EQ(message, c.message);
    }
    EXPECT_FALSE(tree.Exists("c/temp0.$$$"));
    EXPECT_FALSE(tree.Exists("c/CATALOG.TXT") && !tree.ReadFile("c/CATALOG.TXT").empty());
    ::chmod(tree.At("a/ARCS").c_str(), 0755);
  }
}

// The same on a disk in memory, for the run and for Directory, and for the
// faults a real disk does not act out on request.
TEST(UnreadableDirectoryTest, InMemoryTheRunAndDirectoryNameTheReason) {
  struct Case {
    const char* what;
    std::function<void(MemoryFileSystem&)> fault;
    std::string reason;
  };
  const Case cases[] = {
      {"no read permission", [](MemoryFileSystem& d) { d.SetPermissions("/a/ARCS", 0311); },
       "Permission denied"},
      {"no search permission", [](MemoryFileSystem& d) { d.SetPermissions("/a/ARCS", 0644); },
       "Permission denied"},
      {"no descriptor left",
       [](MemoryFileSystem& d) { d.Fail("/a/ARCS", Operation::kList, EMFILE); },
       "Too many open files"},
      {"a read error", [](MemoryFileSystem& d) { d.Fail("/a/ARCS", Operation::kList, EIO); },
       "Input/output error"},
  };
  for (const bool directory : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (directory ? " in Directory" : " in the run"));
      MemoryFileSystem archives;
      archives.WriteFile("/a/ARCS/TOOLS.ARC", Archive("T", 3));
      MemoryFileSystem catalogue;
      catalogue.MakeDirectory("/c");
      c.fault(archives);
      Drives drives;
      drives.Map('A', archives, "/a");
      drives.Map('C', catalogue, "/c");
      // Directory: Enter takes *.ARC, a key answers the message. The run:
      // a key answers it, and Q the closing menu that follows.
      const RunResult result = RunOn(drives, "A:\\ARCS", directory ? "\r " : " Q", directory);
      EXPECT_TRUE(result.ended);
      EXPECT_EQ(result.message, "Cannot use A:\\ARCS: " + c.reason);
      EXPECT_EQ(catalogue.AllPaths(), (std::vector<std::string>{"/", "/c"}));
    }
  }
}

// A stack of disks whose first cannot be read at all and whose second
// cannot even be opened: the run names each, and Continue still takes the
// next disk, which is catalogued; without that the stack could not get past
// a damaged disk.
TEST(UnreadableDirectoryTest, TheChangerGoesOnPastADiskThatCannotBeRead) {
  auto damaged = std::make_shared<MemoryFileSystem>();
  damaged->WriteFile("/a/TOOLS.ARC", Archive("T", 3));
  damaged->Fail("/a", Operation::kList, EIO);
  auto whole = std::make_shared<MemoryFileSystem>();
  whole->WriteFile("/b/GAMES.ARC", Archive("G", 2));
  const std::map<std::string, Disk> stack = {{"damaged.img", {damaged, "/a", "damaged.img", "ONE"}},
                                             {"whole.img", {whole, "/b", "whole.img", "TWO"}}};
  MemoryFileSystem catalogue;
  catalogue.MakeDirectory("/c");
  Drives drives;
  drives.Map('C', catalogue, "/c");
  DiskChanger changer('A', {"damaged.img", "notes.img", "whole.img"},
                      [&](const std::string& path, std::string& error, std::size_t) {
                        if (!stack.contains(path)) {
                          error = kNoDisk;
                          return std::optional<Disk>();
                        }
                        return std::optional<Disk>(stack.at(path));
                      });
  changer.InsertNext(drives);

  RecordingTerminal terminal;
  TextScreen screen(terminal);
  CommandInterpreter interpreter(drives, screen);
  App app(screen, drives, interpreter);
  app.settings = {"A:", "C:", "C:", "CATALOG.TXT"};
  app.changer = &changer;
  terminal.TypeText(" C CQ");
  CatalogArchives(app);
  EXPECT_EQ(terminal.KeysLeft(), 0u);
  EXPECT_EQ(Trimmed(RowText(terminal.screensAtKeys().at(0), 3)),
            "Cannot use A:\\: Input/output error");
  EXPECT_EQ(Trimmed(RowText(terminal.screensAtKeys().at(2), 3)),
            "Cannot use notes.img: neither a directory nor a disk image of a known kind");
  const std::vector<std::string> lines =
      testing::CrLfLines(catalogue.ReadFile("/c/CATALOG.TXT").value_or(""));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("G0001.TXT   , GAMES, TWO,")) << lines[0];
  EXPECT_FALSE(catalogue.Exists("/c/temp0.$$$") || catalogue.Exists("/c/temp1.$$$"));
}

// The drive goes away after the first archive: the rest cannot be read,
// and the run's last words say how many.
TEST(VanishedDriveTest, TheRunEndsSayingHowManyArchivesWereNotRead) {
  MemoryFileSystem archives;
  for (const char* name : {"ONE", "TWO", "THREE"}) {
    archives.WriteFile(std::string("/a/") + name + ".ARC", Archive("M", 2));
  }
  MemoryFileSystem catalogue;
  catalogue.MakeDirectory("/c");
  Drives drives;
  drives.Map('A', archives, "/a");
  drives.Map('C', catalogue, "/c");
  const RunResult result = RunOn(drives, "A:", "Q", false, [&](int archive) {
    if (archive == 2) archives = MemoryFileSystem();
  });
  EXPECT_TRUE(result.ended);
  EXPECT_NE(result.window.find("(cannot be read)|Not read: 2 of 3|"), std::string::npos)
      << result.window;
  EXPECT_EQ(testing::CrLfLines(catalogue.ReadFile("/c/CATALOG.TXT").value_or("")).size(), 2u);
}

// One archive of a million zero-length members, stored (29 bytes of header
// each), and a small one after it: the listing of the first is far longer
// than anything the run holds, and both are catalogued whole.
TEST(HugeArchiveTest, AMillionMembersAreCataloguedAndTheNextArchiveToo) {
  constexpr int kMembers = 1'000'000;
  std::string huge;
  huge.reserve(static_cast<std::size_t>(kMembers) * 29 + 2);
  testing::HeaderFields fields;
  fields.method = 2;
  for (int m = 0; m < kMembers; ++m) {
    char name[16];
    std::snprintf(name, sizeof name, "Z%07d.BIN", m);
    fields.name = name;
    const Bytes header = testing::Header(fields);
    huge.append(header.begin(), header.end());
  }
  const Bytes end = EndMarker();
  huge.append(end.begin(), end.end());
  MemoryFileSystem archives;
  archives.WriteFile("/a/AHUGE.ARC", std::move(huge));
  archives.WriteFile("/a/BSMALL.ARC", Archive("S", 2));
  MemoryFileSystem catalogue;
  catalogue.MakeDirectory("/c");
  Drives drives;
  drives.Map('A', archives, "/a");
  drives.Map('C', catalogue, "/c");
  const RunResult result = RunOn(drives, "A:", "Q");
  EXPECT_TRUE(result.ended);
  const std::string lines = catalogue.ReadFile("/c/CATALOG.TXT").value_or("");
  std::size_t count = 0, small = 0;
  for (std::size_t at = 0; (at = lines.find("\r\n", at)) != std::string::npos; at += 2) ++count;
  for (std::size_t at = 0; (at = lines.find(", BSMALL, ", at)) != std::string::npos; ++at) ++small;
  EXPECT_EQ(count, static_cast<std::size_t>(kMembers) + 2);
  EXPECT_EQ(small, 2u);
  EXPECT_TRUE(lines.starts_with("Z0000000.BIN, AHUGE, "));
  EXPECT_NE(lines.find("Z0999999.BIN, AHUGE, "), std::string::npos);
  EXPECT_FALSE(catalogue.Exists("/c/temp1.$$$"));
}

}  // namespace
}  // namespace mirnovet
