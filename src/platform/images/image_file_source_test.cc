// The image file's bytes as the system gives them: read at any offset,
// never past the end, with the file's access time left as it was, and no
// open of anything that is not a regular file.
#include "platform/images/image_file_source.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::TempTree;

TEST(ImageFileSourceTest, ReadsTheBytesAtAnyOffsetAndLeavesTheAccessTime) {
  const TempTree tree;
  tree.WriteFile("disk.img", "0123456789");
  // An access time older than a day is one that any read would move.
  const timeval old[2] = {{946684800, 0}, {946684800, 0}};
  ASSERT_EQ(::utimes(tree.At("disk.img").c_str(), old), 0);
  {
    ImageFileSource file(tree.At("disk.img"));
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(file.Size(), 10u);
    std::vector<std::uint8_t> bytes(4);
    ASSERT_TRUE(file.ReadAt(6, bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "6789");
    EXPECT_FALSE(file.ReadAt(7, bytes)) << "past the end";
  }
  struct stat info {};
  ASSERT_EQ(::stat(tree.At("disk.img").c_str(), &info), 0);
  EXPECT_EQ(info.st_atime, 946684800);
}

// A FIFO without a writer would block an open or a read: it is refused
// on its kind alone, as a directory is.
TEST(ImageFileSourceTest, RefusesWhatIsNoRegularFileWithoutOpeningIt) {
  const TempTree tree;
  tree.MakeDirectory("folder");
  ASSERT_EQ(::mkfifo(tree.At("pipe").c_str(), 0600), 0);
  const struct {
    const char* name;
    int error;
  } cases[] = {{"folder", EISDIR}, {"pipe", ENODEV}, {"missing.img", ENOENT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageFileSource file(tree.At(c.name));
    EXPECT_FALSE(file.ok());
    EXPECT_EQ(file.error(), c.error);
    std::vector<std::uint8_t> byte(1);
    EXPECT_FALSE(file.ReadAt(0, byte));
  }
}

}  // namespace
}  // namespace mirnovet
