#include "platform/archives/arc_file_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/host_file_system.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

constexpr std::size_t kHead = 64 * 1024;

std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + i % 23);
  return bytes;
}

// Whatever tells the size, the read of the head or a look at the open
// file, the file's size and bytes are its own, on the word of a listing
// as after a look of its own.
TEST(ArcFileTest, HoldsItsHeadAndKnowsItsSizeWhateverItsLength) {
  testing::TempTree tree;
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, kHead - 1, kHead, kHead + 1}) {
    for (const std::optional<EntryKind> known :
         {std::optional(EntryKind::kRegular), std::optional<EntryKind>()}) {
      SCOPED_TRACE(std::to_string(size) + (known ? " listed" : " looked up"));
      const std::string contents = Pattern(size);
      tree.WriteFile("T.ARC", contents);
      ArcFile file(HostFileSystem(), tree.At("T.ARC"), known);
      ASSERT_EQ(file.kind(), ArcFileKind::kRegular);
      EXPECT_EQ(file.Size(), size);
      const std::size_t head = std::min(size, kHead);
      const std::span<const std::uint8_t> held = file.HeldAt(0, head);
      ASSERT_EQ(held.size(), head);
      EXPECT_EQ(std::string(held.begin(), held.end()), contents.substr(0, head));
      EXPECT_TRUE(file.HeldAt(0, head + 1).empty());
      std::vector<std::uint8_t> last(1);
      if (size > 0) {
        ASSERT_TRUE(file.ReadAt(size - 1, last));
        EXPECT_EQ(last[0], static_cast<std::uint8_t>(contents.back()));
      }
      EXPECT_FALSE(file.ReadAt(size, last));
    }
  }
}

// A name that a listing found as a regular file, and that is something
// else by the time it is opened, is told for what it is; a FIFO's bytes
// are never taken.
TEST(ArcFileTest, ANameSwappedSinceItsListingIsToldForWhatItIsNow) {
  testing::TempTree tree;
  const std::string fifo = tree.At("PIPE.ARC");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  tree.MakeDirectory("DIR.ARC");
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "\x1a\x08", 2), 2);

  const ArcFile pipe(HostFileSystem(), fifo, EntryKind::kRegular);
  EXPECT_EQ(pipe.kind(), ArcFileKind::kFifo);
  const ArcFile directory(HostFileSystem(), tree.At("DIR.ARC"), EntryKind::kRegular);
  EXPECT_EQ(directory.kind(), ArcFileKind::kDirectory);
  char left[4];
  EXPECT_EQ(::read(reader, left, sizeof left), 2) << "the FIFO's bytes were taken";
  ::close(writer);
  ::close(reader);
}

}  // namespace
}  // namespace mirnovet
