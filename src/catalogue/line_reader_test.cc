#include "catalogue/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "platform/files/host_file_system.h"

namespace mirnovet {
namespace {

class LineReaderTest : public ::testing::Test {
 protected:
  LineReaderTest() {
    std::string pattern = ::testing::TempDir() + "line_reader_XXXXXX";
    directory_ = ::mkdtemp(pattern.data());
  }
  ~LineReaderTest() override { std::filesystem::remove_all(directory_); }

  std::string WriteFile(const std::string& name, std::string_view contents) {
    const std::string path = directory_ + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    ::close(fd);
    return path;
  }

  static std::vector<std::string> AllLines(LineReader& reader) {
    std::vector<std::string> lines;
    while (!reader.AtEnd()) lines.emplace_back(reader.ReadLine());
    return lines;
  }

  std::string directory_;
};

TEST_F(LineReaderTest, SplitsAtLfAndCrLfAndCountsAnUnendedLastLine) {
  struct Case {
    std::string_view contents;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"\n", {""}},
      {"a\r\nb\n", {"a", "b"}},
      {"a\n\r\n\nb", {"a", "", "", "b"}},
      {"a\rb\r\n", {"a\rb"}},  // only a CR right before the LF belongs to the line end
      {"a\r", {"a\r"}},
      {"a\r\r\n", {"a\r"}},
      {std::string_view("x\0y\r\n", 5), {std::string("x\0y", 3)}},
  };
  for (const Case& c : cases) {
    LineReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(HostFileSystem(), WriteFile("listing", c.contents), error)) << error;
    EXPECT_EQ(AllLines(reader), c.lines) << testing::PrintToString(std::string(c.contents));
    EXPECT_EQ(reader.ReadLine(), "");
  }
}

TEST_F(LineReaderTest, OpenFailuresGiveTheSystemsReasonAndNoLines) {
  LineReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(HostFileSystem(), WriteFile("old", "left over\n"), error));
  EXPECT_FALSE(reader.Open(HostFileSystem(), directory_ + "/missing", error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_TRUE(reader.AtEnd());
  EXPECT_FALSE(reader.Open(HostFileSystem(), directory_, error));
  EXPECT_EQ(error, "Is a directory");
  EXPECT_TRUE(reader.AtEnd());
}

// A listing far larger than one chunk streams through: lines that cross
// the chunks' edges come back whole, and a line longer than the longest
// comes back in pieces, so that no file can make the reader hold it whole.
TEST_F(LineReaderTest, StreamsAListingOfAnyLengthInChunks) {
  std::string contents;
  std::vector<std::string> expected;
  for (int i = 0; contents.size() < 5 * LineReader::kChunk; ++i) {
    expected.push_back(
        std::string(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26)) +
        std::to_string(i));
    contents += expected.back() + (i % 3 == 0 ? "\n" : "\r\n");
  }
  const std::string longLine(2 * LineReader::kLongestLine + 5, 'L');
  contents += longLine + "\r\nlast";
  expected.push_back(std::string(LineReader::kLongestLine, 'L'));
  expected.push_back(std::string(LineReader::kLongestLine, 'L'));
  expected.push_back("LLLLL");
  expected.push_back("last");
  LineReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(HostFileSystem(), WriteFile("long", contents), error)) << error;
  EXPECT_EQ(AllLines(reader), expected);
  EXPECT_EQ(reader.ReadError(), "");
}

// The file must be the one the caller wrote: a name that leads to another
// file since is not read.
TEST_F(LineReaderTest, AFileOtherThanTheOneExpectedIsNotRead) {
  const std::string path = WriteFile("listing", "mine\r\n");
  EntryInfo mine;
  ASSERT_EQ(HostFileSystem().LookUp(path, mine, FileSystem::Links::kKeep), 0);
  LineReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(HostFileSystem(), path, error, mine)) << error;
  EXPECT_EQ(reader.ReadLine(), "mine");
  // Made while the first is still there, so that it cannot get its inode.
  std::filesystem::rename(WriteFile("other", "someone else's\r\n"), path);
  EXPECT_FALSE(reader.Open(HostFileSystem(), path, error, mine));
  EXPECT_EQ(error, "replaced during the run");
  EXPECT_TRUE(reader.AtEnd());
}

// A pipe has no size to go by, so the reader must keep reading to the end.
TEST_F(LineReaderTest, ReadsAFileWithoutAKnownSizeToItsEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string contents;
  for (int i = 0; i < 1000; ++i) contents += "line " + std::to_string(i) + "\r\n";
  ASSERT_LT(contents.size(), 65536u);  // fits the pipe's buffer
  ASSERT_EQ(::write(fds[1], contents.data(), contents.size()),
            static_cast<ssize_t>(contents.size()));
  ::close(fds[1]);

  LineReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(HostFileSystem(), "/proc/self/fd/" + std::to_string(fds[0]), error))
      << error;
  ::close(fds[0]);
  const std::vector<std::string> lines = AllLines(reader);
  ASSERT_EQ(lines.size(), 1000u);
  EXPECT_EQ(lines.front(), "line 0");
  EXPECT_EQ(lines.back(), "line 999");
}

// What has no size may come in pieces: a read that finds less than was
// asked for is no end there.
TEST_F(LineReaderTest, ReadsAFileWithoutAKnownSizeThatComesInPieces) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string first = "first line\r\nsecond ";
  ASSERT_EQ(::write(fds[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));

  LineReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(HostFileSystem(), "/proc/self/fd/" + std::to_string(fds[0]), error))
      << error;
  ::close(fds[0]);
  // The open has read what was there; the rest comes only now.
  const std::string rest = "line\r\nthird line\r\n";
  ASSERT_EQ(::write(fds[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  ::close(fds[1]);
  EXPECT_EQ(AllLines(reader),
            (std::vector<std::string>{"first line", "second line", "third line"}));
  EXPECT_EQ(reader.ReadError(), "");
}

}  // namespace
}  // namespace mirnovet
