// Disk images made by mkfs.fat, mtools, sfdisk and genisoimage as the file
// systems of drives: read as DOS read them, never written.
#include "platform/drives/image_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/dos/dir_command.h"
#include "platform/drives/disk.h"
#include "platform/drives/drives.h"
#include "platform/drives/open_disk_image.h"
#include "support/arc_corpus.h"
#include "support/disk_images.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::TempTree;

// Sets TZ for one test, so that a stamp in a daylight-saving gap exists.
class ScopedTimeZone {
 public:
  // Points the C library at `zone` for the life of the object. The old value is copied into a
  // string before setenv runs, because the pointer getenv returns may not survive a change to the
  // environment. setenv alone changes only the text; tzset makes the library take the new zone.
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // Puts back what the constructor found. A TZ that was unset is removed again, since an empty TZ
  // is a setting of its own and not the same as none.
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

// Reads the whole file in binary, so that two results can be compared byte for byte. A file that
// cannot be opened gives an empty string, not a failure.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Pads with blanks on the left: 1234 in a width of 10 gets six. The std::min keeps the unsigned
// subtraction from wrapping when the number is wider than the field; it then comes back whole,
// with no padding.
std::string RightAligned(std::uint64_t value, std::size_t width) {
  const std::string digits = std::to_string(value);
  return std::string(width - std::min(width, digits.size()), ' ') + digits;
}

// A floppy with an archive, a text, a subdirectory, and a hidden and a
// system file. README.TXT is stamped 02:30 on the night Berlin's clocks
// went from 02:00 to 03:00.
void MakeFloppy(const TempTree& tree, const std::string& image) {
  tree.MakeDirectory("content");
  testing::MakeArcArchive(tree.At("content/TOOLS.ARC"),
                          {{"LIST.COM", "list of things", "1990-01-02 03:04:06"}});
  tree.WriteFile("content/README.TXT", "hello\n");
  tree.WriteFile("content/HIDDEN.TXT", "hidden\n");
  tree.WriteFile("content/IO.SYS", "system\n");
  tree.WriteFile("content/SUB/INNER.TXT", "inner\n");
  // The stamps are set once all the files are written. Creating INNER.TXT changes the modification
  // time of SUB, so stamping SUB any earlier would be undone.
  testing::SetUtcTime(tree.At("content/TOOLS.ARC"), "1991-03-05 14:07:22");
  testing::SetUtcTime(tree.At("content/README.TXT"), "1991-03-31 02:30:00");
  testing::SetUtcTime(tree.At("content/HIDDEN.TXT"), "1991-03-05 14:07:22");
  testing::SetUtcTime(tree.At("content/IO.SYS"), "1991-03-05 14:07:22");
  testing::SetUtcTime(tree.At("content/SUB"), "1992-12-01 12:00:00");
  testing::MakeFatImage(image, tree.At("content"), {12, 1440, "UTILS 2", 0});
  // Hidden and system are DOS attributes that the host files do not carry, so mattrib sets them in
  // the finished image.
  const std::vector<std::string> utc = {"TZ=UTC", "MTOOLS_SKIP_CHECK=1"};
  ASSERT_EQ(testing::RunCommand({"mattrib", "-i", image, "+h", "::/HIDDEN.TXT"}, utc).exitStatus,
            0);
  ASSERT_EQ(testing::RunCommand({"mattrib", "-i", image, "+s", "::/IO.SYS"}, utc).exitStatus, 0);
}

// Opens an image and hands its ownership to the file system returned. An ASSERT cannot be used in
// a function that returns a value, so a failure is recorded with its reason and null comes back;
// callers must check for null before going on.
std::unique_ptr<ImageFileSystem> Open(const std::string& image) {
  DiskImageOpening opening = OpenDiskImage(image);
  EXPECT_NE(opening.image, nullptr) << DescribeImageFault(opening);
  if (opening.image == nullptr) return nullptr;
  return std::make_unique<ImageFileSystem>(std::move(opening.image));
}

TEST(ImageFileSystemTest, ListsLooksUpAndReadsAsDosDid) {
  const TempTree tree;
  MakeFloppy(tree, tree.At("disk.img"));
  const std::unique_ptr<ImageFileSystem> files = Open(tree.At("disk.img"));
  ASSERT_NE(files, nullptr);

  std::vector<DirectoryItem> items;
  ASSERT_EQ(files->ListDirectory("/", items), 0);
  std::vector<std::string> names;
  for (const DirectoryItem& item : items) names.push_back(item.name);
  // The comparison depends on order as well as content, and it also shows that the volume label,
  // itself an entry in the root, is not listed as a file.
  EXPECT_EQ(names, (std::vector<std::string>{"README.TXT", "SUB", "TOOLS.ARC"}))
      << "hidden and system files are left out";

  EntryInfo info;
  ASSERT_EQ(files->LookUp("/hidden.txt", info, FileSystem::Links::kFollow), 0)
      << "found by name all the same";
  // The image stores these names in upper case, so the mixed case here checks that look-up ignores
  // case in every part of the path.
  ASSERT_EQ(files->LookUp("/sub/Inner.Txt", info, FileSystem::Links::kKeep), 0);
  EXPECT_EQ(info.kind, EntryKind::kRegular);
  EXPECT_EQ(info.size, 6u);
  ASSERT_EQ(files->LookUp("/SUB", info, FileSystem::Links::kFollow), 0);
  EXPECT_EQ(info.kind, EntryKind::kDirectory);
  EXPECT_TRUE(files->CanEnter("/SUB"));
  EXPECT_FALSE(files->CanEnter("/README.TXT"));
  EXPECT_EQ(files->LookUp("/NOSUCH", info, FileSystem::Links::kFollow), ENOENT);
  // A path that goes on past a regular file is told apart from a name that is not there: ENOTDIR,
  // not ENOENT.
  EXPECT_EQ(files->LookUp("/README.TXT/X", info, FileSystem::Links::kFollow), ENOTDIR);

  int error = 0;
  std::unique_ptr<ReadHandle> readme = files->OpenForReading("/README.TXT", error);
  ASSERT_NE(readme, nullptr);
  std::vector<std::uint8_t> buffer(100);
  // The buffer is larger than the six-byte file, so each read returns what is left from its
  // offset: 6 from 0, 2 from 4, and 0 at the end, which is not an error.
  EXPECT_EQ(readme->ReadUpTo(0, buffer, error), 6);
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 6), "hello\n");
  EXPECT_EQ(readme->ReadUpTo(4, buffer, error), 2);
  EXPECT_EQ(readme->ReadUpTo(6, buffer, error), 0);
  EXPECT_EQ(files->OpenForReading("/SUB", error), nullptr);
  EXPECT_EQ(error, EISDIR);
  EXPECT_EQ(files->OpenForReading("/MISSING.ARC", error), nullptr);
  EXPECT_EQ(error, ENOENT);

  // mdir reads the same image independently, so the free space is checked against another program
  // and not against a number fixed here.
  const testing::MdirListing mdir = testing::ListWithMdir(tree.At("disk.img"), "::/");
  EXPECT_EQ(files->BytesFree("/"), mdir.bytesFree);
  EXPECT_EQ(files->VolumeLabel("/"), std::optional<std::string>("UTILS 2"));
  EXPECT_EQ(files->VolumeLabel("/SUB"), std::nullopt);
  EXPECT_TRUE(files->WriteProtected());
}

TEST(ImageFileSystemTest, RefusesEveryWriteAndLeavesTheImageAsItWas) {
  const TempTree tree;
  const std::string image = tree.At("disk.img");
  MakeFloppy(tree, image);
  // This moment is 1,000,000,000 seconds after the Unix epoch, the value compared at the end. It
  // is set after MakeFloppy because mattrib writes to the image and would renew the stamp.
  testing::SetUtcTime(image, "2001-09-09 01:46:40");
  const std::string before = FileBytes(image);
  {
    // The inner scope closes the image before the bytes are compared, so a write made only on
    // closing would be noticed too.
    const std::unique_ptr<ImageFileSystem> files = Open(image);
    ASSERT_NE(files, nullptr);
    for (const char* path : {"/README.TXT", "/NEW.TXT", "/SUB/NEW.TXT"}) {
      SCOPED_TRACE(path);
      for (const Creation creation : {Creation::kMustExist, Creation::kCreate}) {
        int error = 0;
        EXPECT_EQ(files->OpenForWriting(path, creation, Placement::kAppend, error), nullptr);
        EXPECT_EQ(error, kWriteProtectError);
      }
    }
    EXPECT_EQ(files->Remove("/README.TXT"), kWriteProtectError);
    // Remove looks for the file before it refuses: a missing name gives ENOENT. Opening for
    // writing differs, as even kMustExist on a missing file reports write protection.
    EXPECT_EQ(files->Remove("/NOSUCH.TXT"), ENOENT);
    EXPECT_EQ(DescribeFileError(kWriteProtectError), "Write protect error");
  }
  EXPECT_EQ(FileBytes(image), before);
  struct stat status {};
  ASSERT_EQ(::stat(image.c_str(), &status), 0);
  EXPECT_EQ(status.st_mtime, 1'000'000'000);
}

// dir on an image drive: the stamps as they are stored, whatever this
// machine's clock would make of them.
TEST(ImageFileSystemTest, DirShowsTheStoredStampsLabelAndFreeSpace) {
  // Set before the disk is opened and listed. In this zone 02:30 on 31 March 1991 does not exist,
  // so a stamp passed through local time would come out as another hour.
  const ScopedTimeZone berlin("Europe/Berlin");
  const TempTree tree;
  MakeFloppy(tree, tree.At("disk.img"));
  std::string error;
  const std::optional<Disk> disk = OpenDisk(tree.At("disk.img"), error);
  ASSERT_TRUE(disk) << error;
  Drives drives;
  drives.Insert('A', *disk);
  std::string out;
  EXPECT_EQ(RunDir(drives, "A:\\", DirForm::kNormal, out), "");
  // `free` must have no more than 12 digits, or the padding computed below would wrap.
  const std::string free = std::to_string(*disk->files->BytesFree("/"));
  // The stored 14:07, 12:00 and 02:30 appear as 2:07p, 12:00p and 2:30a, with seconds dropped. The
  // count of 3 includes the directory SUB.
  EXPECT_EQ(out,
            "\r\n"
            " Volume in drive A is UTILS 2\r\n"
            " Directory of  A:\\\r\n"
            "\r\n"
            "README   TXT         6   3-31-91   2:30a\r\n"
            "SUB          <DIR>      12-01-92  12:00p\r\n"
            "TOOLS    ARC" +
                RightAligned(std::filesystem::file_size(tree.At("content/TOOLS.ARC")), 10) +
                "   3-05-91   2:07p\r\n" + "        3 File(s) " +
                std::string(12 - free.size(), ' ') + free + " bytes free\r\n");
}

// A damaged disk may hold any byte in a name; none may break a line of the
// listing, and the entry is still found by the name dir shows.
TEST(ImageFileSystemTest, NamesWithControlCharactersKeepTheListingWhole) {
  const TempTree tree;
  const std::string image = tree.At("disk.img");
  MakeFloppy(tree, image);
  // The root's entries, 32 bytes each from sector 19: the label, then
  // HIDDEN.TXT, IO.SYS, README.TXT (mcopy copies in name order).
  testing::PatchFile(image, 19 * 512 + 3 * 32 + 2, {'\n', '\r'});
  std::string error;
  const std::optional<Disk> disk = OpenDisk(image, error);
  ASSERT_TRUE(disk) << error;
  Drives drives;
  drives.Insert('A', *disk);
  std::string out;
  EXPECT_EQ(RunDir(drives, "A:\\*.TXT", DirForm::kNormal, out), "");
  std::vector<std::string> lines;
  std::istringstream stream(out);
  // getline splits at LF, so an LF leaking from a name would leave a piece without its CR and fail
  // here. A stray CR is caught by the search after the final one is removed.
  for (std::string line; std::getline(stream, line);) {
    ASSERT_TRUE(line.ends_with('\r')) << "every line ends with CR LF";
    line.pop_back();
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
    lines.push_back(line);
  }
  // A blank line, the volume, the directory, another blank line, one entry and the totals make
  // six. HIDDEN.TXT matches the pattern but is not listed.
  ASSERT_EQ(lines.size(), 6u);
  // The patch overwrote the third and fourth bytes of README, the A and D. The two control
  // characters are dropped, leaving REME, and ~1 marks the name as an alias.
  const std::string shown = lines[4].substr(0, 8);
  EXPECT_EQ(shown, "REME~1  ");
  const std::optional<ResolvedPath> found = drives.Resolve("A:\\REME~1.TXT");
  ASSERT_TRUE(found);
  EntryInfo info;
  EXPECT_EQ(found->files->LookUp(found->hostPath, info, FileSystem::Links::kFollow), 0);
  // The library opens no entry whose name DOS would refuse: the read fails,
  // with a reason.
  int openError = 0;
  EXPECT_EQ(found->files->OpenForReading(found->hostPath, openError), nullptr);
  EXPECT_EQ(openError, EIO);
}

TEST(DiskSourceTest, OpensDirectoriesAndImagesOfEveryKindAndRefusesTheRest) {
  const TempTree tree;
  tree.WriteFile("content/A.TXT", "a");
  testing::MakeFatImage(tree.At("floppy.ima"), tree.At("content"), {12, 1440, "FLOPPY", 0});
  testing::MakeFatImage(tree.At("hd.img"), tree.At("content"), {16, 16384, "HARD", 63});
  testing::MakeIsoImage(tree.At("cd.iso"), tree.At("content"),
                        {"A_VOLUME_IDENTIFIER", true, false});
  tree.WriteFile("notes.img", "just some text\n");
  struct Case {
    std::string path;
    std::optional<std::string> label;  // nullopt: refused
    std::string name;
  };
  // An empty name marks a path that must be refused. A name without a label is the host directory,
  // which opens and is named without its trailing slash. The CD's identifier is cut to 11
  // characters, giving A_VOLUME_ID.
  const Case cases[] = {
      {tree.At("floppy.ima"), "FLOPPY", "floppy.ima"},
      {tree.At("hd.img"), "HARD", "hd.img"},
      {tree.At("cd.iso"), "A_VOLUME_ID", "cd.iso"},
      {tree.At("content") + "/", std::nullopt, "content"},
      {tree.At("notes.img"), std::nullopt, ""},
      {tree.At("missing.img"), std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    const std::optional<Disk> disk = OpenDisk(c.path, error);
    if (c.name.empty()) {
      EXPECT_FALSE(disk);
      // A path that does not exist gives the system's own reason; a file that exists but holds no
      // disk gives kNoDisk.
      EXPECT_EQ(error, c.path.ends_with("missing.img") ? "No such file or directory" : kNoDisk);
      continue;
    }
    ASSERT_TRUE(disk) << error;
    EXPECT_EQ(disk->name, c.name);
    if (c.label) {
      EXPECT_EQ(disk->label, c.label);
    }
    // The cases with a label are the three images, which must be write-protected; the directory
    // must stay writable.
    EXPECT_EQ(disk->files->WriteProtected(), c.label.has_value());
    if (c.name == "cd.iso") {
      EXPECT_EQ(disk->files->BytesFree("/"), 0u) << "a CD has no room to give";
    }
  }
}

}  // namespace
}  // namespace mirnovet
