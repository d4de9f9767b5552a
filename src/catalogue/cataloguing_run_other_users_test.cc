// Another user's files in a shared temporary directory (sticky and open to
// all, like /tmp): a temp0.$$$, temp1.$$$ or CATALOG.TXT planted there by
// someone else is never opened, written, read or removed, whoever runs the
// program, root included; the files the run makes are its user's alone. And
// the races about the run's own files: one it made and must refuse is not
// left behind, and a catalogue turned into a link is called replaced.
//
// On a disk in memory, where the test decides who owns what and which
// inode number a new file gets; and on real files as real users, when the
// suite runs as root (skipped otherwise: only root can give a file away).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/command_interpreter.h"
#include "platform/drives/drives.h"
#include "support/faults_disk.h"
#include "support/memory_file_system.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using Operation = MemoryFileSystem::Operation;
using testing::kOldLines;
using RunResult = testing::OneKeyRunResult;

constexpr std::uint32_t kUser = 1000;
constexpr std::uint32_t kOther = 2000;
const std::string kForged = "FORGED!!.EXE, A00000, FORGED, 1\r\n";
const std::string kOtherReason = "another user's file, never used";
const std::string kOtherCatalogueReason = "another user's file in a shared directory, never used";

// A: three archives; C: and T: the same shared directory.
class OtherUsersInMemoryTest : public ::testing::Test {
 protected:
  OtherUsersInMemoryTest() {
    disk.SetUser(kUser);
    for (int a = 1; a <= 3; ++a) {
      disk.WriteFile("/a/" + testing::FaultsArchiveName(a), testing::FaultsArchive(a, 4));
    }
    disk.MakeDirectory("/shared");
    disk.SetOwner("/shared", 0);
    disk.SetPermissions("/shared", 01777);
    drives.Map('A', disk, "/a");
    drives.Map('C', disk, "/shared");
    drives.Map('T', disk, "/shared");
  }

  RunResult Run(
      bool failing, const std::function<void(int)>& beforeArchive = [](int) {}) {
    return testing::RunAnsweringOneKey(drives, {"A:", "C:", "T:", "CATALOG.TXT"}, failing,
                                       beforeArchive);
  }

  MemoryFileSystem disk;
  Drives drives;
};

TEST_F(OtherUsersInMemoryTest, AnotherUsersFilesAreRefusedAndKept) {
  struct Case {
    const char* what;
    const char* name;
    std::uint32_t directoryMode;
    std::uint32_t directoryOwner;
    std::string message;  // "" when the run goes through
  };
  const Case cases[] = {
      {"temp0 in a shared directory", "temp0.$$$", 01777, 0,
       "Cannot use T:\\temp0.$$$: " + kOtherReason},
      {"temp1 in a shared directory", "temp1.$$$", 01777, 0,
       "Cannot use T:\\temp1.$$$: " + kOtherReason},
      {"temp0 in a directory of its own", "temp0.$$$", 0755, kUser,
       "Cannot use T:\\temp0.$$$: " + kOtherReason},
      {"the catalogue in a shared directory", "CATALOG.TXT", 01777, 0,
       "Cannot use C:\\CATALOG.TXT: " + kOtherCatalogueReason},
      {"the catalogue in a directory writable by its group", "CATALOG.TXT", 01775, 0,
       "Cannot use C:\\CATALOG.TXT: " + kOtherCatalogueReason},
      // As the kernel's rule has it: the owner of a sticky directory, and
      // anyone in a directory that is not sticky, may hand the user a file.
      {"the catalogue of the directory's owner", "CATALOG.TXT", 01777, kOther, ""},
      {"the catalogue in a directory not sticky", "CATALOG.TXT", 0777, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    disk.SetPermissions("/shared", c.directoryMode);
    disk.SetOwner("/shared", c.directoryOwner);
    const std::string planted = std::string("/shared/") + c.name;
    disk.WriteFile(planted, kForged);
    disk.SetOwner(planted, kOther);
    disk.SetPermissions(planted, 0666);
    int reads = 0;
    disk.SetHook([&](Operation operation, const std::string& path) {
      if (path == planted && (operation == Operation::kRead || operation == Operation::kWrite ||
                              operation == Operation::kTruncate)) {
        ++reads;
      }
    });
    const RunResult result = Run(!c.message.empty());
    disk.SetHook(nullptr);
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.message, c.message);
    if (c.message.empty()) {
      const std::string catalogue = disk.ReadFile(planted).value_or("");
      EXPECT_TRUE(catalogue.starts_with(kForged));
      EXPECT_EQ(testing::WholeLines(catalogue.substr(kForged.size())), 12u);
    } else {
      EXPECT_EQ(reads, 0) << "the other user's file was read or written";
      EXPECT_EQ(disk.ReadFile(planted), kForged);
      for (const std::string& path : disk.AllPaths()) {
        if (path.starts_with("/shared/")) {
          EXPECT_EQ(path, planted) << "left behind";
        }
      }
    }
    disk.Remove("/shared/CATALOG.TXT");
    disk.Remove(planted);
  }
}

// One put in place of the listing between the look and the open: opened,
// but never written, and not removed.
TEST_F(OtherUsersInMemoryTest, AnotherUsersFileSwappedInAtTheOpenIsNeverWritten) {
  int opens = 0;
  disk.SetHook([&](Operation operation, const std::string& path) {
    if (operation == Operation::kOpenForWriting && path == "/shared/temp1.$$$" && ++opens == 2) {
      disk.WriteFile(path, kForged);
      disk.SetOwner(path, kOther);
    }
  });
  const RunResult result = Run(/*failing=*/true);
  disk.SetHook(nullptr);
  EXPECT_EQ(result.message, "Cannot use T:\\temp1.$$$: " + kOtherReason);
  EXPECT_EQ(disk.ReadFile("/shared/temp1.$$$"), kForged);
  EXPECT_EQ(testing::WholeLines(disk.ReadFile("/shared/CATALOG.TXT").value_or("")), 4u);
  EXPECT_FALSE(disk.Exists("/shared/temp0.$$$"));
}

// The listings name every file of a disk: the user's alone, also one of
// the user's own that was left open to others.
TEST_F(OtherUsersInMemoryTest, TheTemporaryFilesAreTheUsersAlone) {
  disk.WriteFile("/shared/temp0.$$$", "an old listing\r\n");
  disk.SetPermissions("/shared/temp0.$$$", 0666);
  std::uint32_t listingMode = 0, archiverListingMode = 0;
  const RunResult result = Run(/*failing=*/false, [&](int archive) {
    EntryInfo info;
    if (archive == 2 && disk.LookUp("/shared/temp0.$$$", info, FileSystem::Links::kKeep) == 0) {
      listingMode = info.permissions;
    }
    if (archive == 2 && disk.LookUp("/shared/temp1.$$$", info, FileSystem::Links::kKeep) == 0) {
      archiverListingMode = info.permissions;
    }
  });
  EXPECT_TRUE(result.ended);
  EXPECT_EQ(listingMode, 0600u);
  EXPECT_EQ(archiverListingMode, 0600u);
  EntryInfo catalogue;
  ASSERT_EQ(disk.LookUp("/shared/CATALOG.TXT", catalogue, FileSystem::Links::kKeep), 0);
  EXPECT_EQ(catalogue.permissions, 0644u);
}

// A racer deletes the catalogue and puts a link by its name; the listing
// made just then gets the catalogue's old inode number. The listing is
// the run's own, the link is named for what it is, and nothing the run
// made stays.
TEST_F(OtherUsersInMemoryTest, AnInodeNumberGivenAgainLeavesNothingBehind) {
  disk.WriteFile("/shared/CATALOG.TXT", kOldLines);
  disk.WriteFile("/victim", "someone else's\r\n");
  EntryInfo old;
  ASSERT_EQ(disk.LookUp("/shared/CATALOG.TXT", old, FileSystem::Links::kKeep), 0);
  disk.SetHook([&](Operation operation, const std::string& path) {
    if (operation == Operation::kOpenForWriting && path == "/shared/temp0.$$$") {
      disk.Remove("/shared/CATALOG.TXT");
      disk.SetNextInode(old.inode);
      disk.MakeSymbolicLink("/shared/CATALOG.TXT", "/victim");
      disk.SetNextInode(old.inode);
      disk.SetHook(nullptr);
    }
  });
  const RunResult result = Run(/*failing=*/true);
  EXPECT_EQ(result.message, "Cannot use C:\\CATALOG.TXT: a symbolic link, which is never followed");
  EXPECT_EQ(disk.ReadFile("/victim"), "someone else's\r\n");
  EXPECT_FALSE(disk.Exists("/shared/temp0.$$$"));
  EXPECT_FALSE(disk.Exists("/shared/temp1.$$$"));
}

// A second name given to a listing, or to the catalogue, the moment it was
// made: refused, and the run's name for it taken away; the other name is
// not the run's.
TEST_F(OtherUsersInMemoryTest, AFileLinkedAsItIsMadeIsRefusedAndRemoved) {
  for (const char* name : {"T:\\temp0.$$$", "T:\\temp1.$$$", "C:\\CATALOG.TXT"}) {
    SCOPED_TRACE(name);
    const std::string path = "/shared/" + std::string(name).substr(3);
    disk.SetHook([&](Operation operation, const std::string& at) {
      if (operation == Operation::kMade && at == path) disk.MakeHardLink("/elsewhere", path);
    });
    const RunResult result = Run(/*failing=*/true);
    disk.SetHook(nullptr);
    EXPECT_EQ(result.message,
              std::string("Cannot use ") + name + ": a file with other names (hard links)");
    EXPECT_FALSE(disk.Exists("/shared/temp0.$$$"));
    EXPECT_FALSE(disk.Exists("/shared/temp1.$$$"));
    EXPECT_FALSE(disk.Exists("/shared/CATALOG.TXT"));
    EXPECT_TRUE(disk.Exists("/elsewhere"));
    disk.Remove("/elsewhere");
  }
}

// The catalogue the run has written to, made a symbolic link between two
// archives, is no longer that file.
TEST_F(OtherUsersInMemoryTest, ACatalogueReplacedByALinkIsCalledReplaced) {
  disk.WriteFile("/shared/CATALOG.TXT", kOldLines);
  disk.WriteFile("/elsewhere", "");
  const RunResult result = Run(/*failing=*/true, [&](int archive) {
    if (archive == 2) {
      disk.Remove("/shared/CATALOG.TXT");
      disk.MakeSymbolicLink("/shared/CATALOG.TXT", "/elsewhere");
    }
  });
  EXPECT_EQ(result.message, "Cannot use C:\\CATALOG.TXT: replaced during the run");
  EXPECT_EQ(disk.ReadFile("/elsewhere"), "");
}

// --- real files, as real users ---------------------------------------------

constexpr uid_t kNobody = 65534;

// A uid that no account uses, for the other user: the kernel needs no more
// to tell two users apart.
uid_t UnusedUid() {
  for (uid_t uid = 60000; uid < 65000; ++uid) {
    if (::getpwuid(uid) == nullptr) return uid;
  }
  return 0;
}

// One run in a child process as `user` (root: as it is); gives the message.
std::string RunAs(uid_t user, testing::TempTree& tree) {
  const std::string report = tree.At("report/message");
  const pid_t child = ::fork();
  if (child == 0) {
    if (user != 0 && (::setgid(user) != 0 || ::setuid(user) != 0)) ::_exit(3);
    Drives drives;
    drives.Map('A', tree.At("a"));
    drives.Map('C', tree.At("shared"));
    const RunResult result =
        testing::RunAnsweringOneKey(drives, {"A:", "C:", "C:", "CATALOG.TXT"}, true);
    std::ofstream(report) << result.message;
    ::_exit(result.ended ? 0 : 4);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  std::ifstream in(report);
  std::string message;
  std::getline(in, message);
  return message;
}

TEST(OtherUsersOnDiskTest, AsAUserAndAsRootAnotherUsersPlantedFileIsNeverUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  const uid_t other = UnusedUid();
  ASSERT_NE(other, 0u);
  struct Case {
    const char* name;
    std::string reason;
  };
  const Case cases[] = {
      {"temp0.$$$", kOtherReason},
      {"temp1.$$$", kOtherReason},
      {"CATALOG.TXT", kOtherCatalogueReason},
  };
  for (const uid_t user : {kNobody, uid_t{0}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (user == 0 ? " as root" : " as nobody"));
      testing::TempTree tree;
      for (int a = 1; a <= 2; ++a) {
        tree.WriteFile("a/" + testing::FaultsArchiveName(a), testing::FaultsArchive(a, 3));
      }
      tree.MakeDirectory("shared");
      tree.MakeDirectory("report");
      for (const char* directory : {"", "/a", "/report"}) {
        ::chmod((tree.path() + directory).c_str(), 0777);
      }
      for (int a = 1; a <= 2; ++a) {
        ::chmod(tree.At("a/" + testing::FaultsArchiveName(a)).c_str(), 0644);
      }
      ::chmod(tree.At("shared").c_str(), 01777);
      const std::string planted = tree.At(std::string("shared/") + c.name);
      tree.WriteFile(std::string("shared/") + c.name, kForged);
      ASSERT_EQ(::chown(planted.c_str(), other, other), 0);
      ASSERT_EQ(::chmod(planted.c_str(), 0666), 0);
      // An access time older than a day: a read would bring it forward.
      const timespec times[2] = {{::time(nullptr) - 3 * 86400, 0},
                                 {::time(nullptr) - 2 * 86400, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, planted.c_str(), times, 0), 0);
      struct stat before {};
      ASSERT_EQ(::stat(planted.c_str(), &before), 0);

      EXPECT_EQ(RunAs(user, tree), std::string("Cannot use C:\\") + c.name + ": " + c.reason);

      struct stat after {};
      ASSERT_EQ(::stat(planted.c_str(), &after), 0);
      EXPECT_EQ(tree.ReadFile(std::string("shared/") + c.name), kForged);
      EXPECT_EQ(after.st_uid, other);
      EXPECT_EQ(after.st_atim.tv_sec, before.st_atim.tv_sec) << "the file was read";
      EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
      // No line the user's disks did not give, and none of theirs in the
      // other user's file; nothing of the run's left.
      for (const auto& entry : std::filesystem::directory_iterator(tree.At("shared"))) {
        const std::string name = entry.path().filename();
        if (name == c.name) continue;
        EXPECT_EQ(name, "CATALOG.TXT") << "left behind";
        EXPECT_EQ(tree.ReadFile("shared/CATALOG.TXT").find("FORGED"), std::string::npos);
      }
    }
  }
}

}  // namespace
}  // namespace mirnovet
