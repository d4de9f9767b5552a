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

#include "support/run_command.h"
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

// A FIFO without a writer, or a terminal, would block an open or a read:
// they are refused on their kind alone, as a directory is.
TEST(ImageFileSourceTest, RefusesWhatIsNoRegularFileWithoutOpeningIt) {
  const TempTree tree;
  tree.MakeDirectory("folder");
  ASSERT_EQ(::mkfifo(tree.At("pipe").c_str(), 0600), 0);
  const struct {
    const char* name;
    int error;
  } cases[] = {
      {"folder", EISDIR}, {"pipe", ENODEV}, {"missing.img", ENOENT}, {"/dev/null", ENODEV}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ImageFileSource file(c.name[0] == '/' ? std::string(c.name) : tree.At(c.name));
    EXPECT_FALSE(file.ok());
    EXPECT_EQ(file.error(), c.error);
    std::vector<std::uint8_t> byte(1);
    EXPECT_FALSE(file.ReadAt(0, byte));
  }
}

// A block device holds a disk's bytes as an image file does: a loop
// device over an image file reads as the file (made only where losetup
// may make one: as root, with loop devices at hand).
TEST(ImageFileSourceTest, ABlockDeviceReadsAsTheImageOfItsBytes) {
  const TempTree tree;
  std::string image(64 * 1024, '\0');
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 % 251);
  tree.WriteFile("disk.img", image);
  const testing::CommandResult attached =
      testing::RunCommand({"losetup", "--find", "--show", "--read-only", tree.At("disk.img")});
  if (attached.exitStatus != 0) GTEST_SKIP() << "no loop device: " << attached.error;
  const std::string device = attached.output.substr(0, attached.output.find('\n'));
  std::vector<std::uint8_t> bytes(image.size());
  bool read = false;
  std::uint64_t size = 0;
  {
    ImageFileSource file(device);
    size = file.Size();
    read = file.ok() && file.ReadAt(0, bytes);
  }
  testing::RunCommand({"losetup", "--detach", device});
  EXPECT_EQ(size, image.size());
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), image);
}

}  // namespace
}  // namespace mirnovet
