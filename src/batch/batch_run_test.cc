// The batch run's own reading of its disk list.
#include "batch/batch_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "support/arc_bytes.h"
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
  options.disksFrom = tree.At("list");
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
    options.disksFrom = tree.At("list");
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
