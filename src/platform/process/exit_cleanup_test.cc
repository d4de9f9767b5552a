// The clean-up that an exit signal makes, in a child process that the
// signal really ends.
#include "platform/process/exit_cleanup.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace mirnovet {
namespace {

class ExitCleanupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/mirnovet-exit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    for (const char* name : {"temp0.$$$", "temp1.$$$", "catalog.txt"}) Remove(Path(name));
    rmdir(directory_.c_str());
  }

  std::string Path(const char* name) const { return directory_ + "/" + name; }
  static void Remove(const std::string& path) { unlink(path.c_str()); }
  static bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
  }
  void Create(const char* name) const { std::ofstream(Path(name)) << "x\r\n"; }

  std::string directory_;
};

TEST_F(ExitCleanupTest, SignalRestoresTerminalThenRemovesRegisteredFilesAndExits) {
  std::vector<int> signals(std::begin(kExitSignals), std::end(kExitSignals));
  signals.push_back(SIGRTMIN + 1);
  for (const int signalNumber : signals) {
    SCOPED_TRACE(signalNumber);
    for (const char* name : {"temp0.$$$", "temp1.$$$", "temp2.$$$", "temp3.$$$", "catalog.txt"}) {
      Create(name);
    }
    int restore[2];
    ASSERT_EQ(pipe(restore), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      close(restore[0]);
      InstallExitHandlers();
      // A pipe stands for the terminal: the reset bytes arrive there.
      SetTerminalRestore(restore[1], termios{}, "\x1b[m\x1b[?25h\x1b[?1049l");
      const auto identify = [&](const char* name) {
        struct stat made {};
        if (stat(Path(name).c_str(), &made) != 0) _exit(97);
        IdentifyTemporaryFile(Path(name), made.st_dev, made.st_ino);
      };
      RegisterTemporaryFile(Path("temp0.$$$"));
      identify("temp0.$$$");
      RegisterTemporaryFile(Path("temp1.$$$"));
      identify("temp1.$$$");
      UnregisterTemporaryFile(Path("temp1.$$$"));  // its owner has taken care of it
      // Never made or emptied by this program: kept.
      RegisterTemporaryFile(Path("temp2.$$$"));
      // Made, and then put back by someone else's file under its name: kept.
      RegisterTemporaryFile(Path("temp3.$$$"));
      identify("temp3.$$$");
      Remove(Path("temp3.$$$"));
      if (symlink(Path("catalog.txt").c_str(), Path("temp3.$$$").c_str()) != 0) _exit(96);
      // A catalogue write cut short: the part of a line goes again.
      const int catalogue = open(Path("catalog.txt").c_str(), O_WRONLY | O_APPEND);
      ArmCutBack(catalogue, 3);
      if (write(catalogue, "PART OF A LI", 12) != 12) _exit(98);
      raise(signalNumber);
      _exit(99);  // not reached
    }
    close(restore[1]);
    std::string written;
    char buffer[256];
    for (ssize_t n; (n = read(restore[0], buffer, sizeof buffer)) > 0;) {
      written.append(buffer, static_cast<std::size_t>(n));
    }
    close(restore[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signalNumber);
    EXPECT_EQ(written, "\x1b[m\x1b[?25h\x1b[?1049l");
    EXPECT_FALSE(Exists(Path("temp0.$$$")));
    EXPECT_TRUE(Exists(Path("temp1.$$$")));
    EXPECT_TRUE(Exists(Path("temp2.$$$")));
    EXPECT_TRUE(Exists(Path("temp3.$$$")));
    Remove(Path("temp2.$$$"));
    Remove(Path("temp3.$$$"));
    EXPECT_TRUE(Exists(Path("catalog.txt")));
    EXPECT_EQ(std::filesystem::file_size(Path("catalog.txt")), 3u);
  }
}

TEST_F(ExitCleanupTest, RegistryRefusesWhatDoesNotFit) {
  EXPECT_FALSE(RegisterTemporaryFile(std::string(kMaxTemporaryPathLength + 1, 'a')));
  for (int i = 0; i < kMaxTemporaryFiles; ++i) {
    EXPECT_TRUE(RegisterTemporaryFile(Path("temp0.$$$") + std::to_string(i)));
  }
  EXPECT_FALSE(RegisterTemporaryFile(Path("temp1.$$$")));
  // A freed slot takes the next file.
  UnregisterTemporaryFile(Path("temp0.$$$") + "3");
  EXPECT_TRUE(RegisterTemporaryFile(Path("temp1.$$$")));
  for (int i = 0; i < kMaxTemporaryFiles; ++i) {
    UnregisterTemporaryFile(Path("temp0.$$$") + std::to_string(i));
  }
  UnregisterTemporaryFile(Path("temp1.$$$"));
}

}  // namespace
}  // namespace mirnovet
