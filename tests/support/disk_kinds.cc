// The kinds of disk, each made by the tools of disk_images.h and
// disk_containers.h from a plain image where its form is made from one.
#include "support/disk_kinds.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/arc_corpus.h"
#include "support/disk_containers.h"
#include "support/disk_images.h"
#include "support/run_command.h"

namespace mirnovet::testing {
namespace {

// Builds the table that maps each disk kind's name to a function writing an image from a host
// directory under a label. An entry either writes `image` directly, or first makes a plain FAT or
// ISO image beside it and passes that to a converter, so the plain image must be finished before
// the second call. Two kinds are assembled here by running tools: the two-session CD and the DOS
// 1.x floppies. A tool run here that exits non-zero becomes an exception carrying its error text
// and output, which ends the making of that image.
void Run(const std::vector<std::string>& argv) {
  const CommandResult result = RunCommand(argv, {"TZ=UTC", "MTOOLS_SKIP_CHECK=1"});
  if (result.exitStatus != 0) {
    throw std::runtime_error(argv[0] + " failed: " + result.error + result.output);
  }
}

// A plain image made beside `image` first, for the forms made from one.
std::string Beside(const std::string& image, const std::string& name) {
  // The names given are fixed, so two kinds made in one directory would share files such as
  // plain.img; each image needs a directory to itself.
  return (std::filesystem::path(image).parent_path() / name).string();
}

// Two sessions: the first holds an older GAMES.ARC, which the second
// replaces, and the other files come with the second.
void MakeMultiSession(const std::string& image, const std::string& from, const std::string& label) {
  const std::string first = Beside(image, "first");
  std::filesystem::create_directories(first);
  MakeArcArchive(first + "/GAMES.ARC", {{"OLD.TXT", "older", "1990-01-01 00:00:00"}});
  const std::string one = Beside(image, "one.iso");
  const std::string two = Beside(image, "two.iso");
  MakeIsoImage(one, first, {"OLD", false, false});
  // The first session's length in 2048-byte sectors is where the second one starts: a file of
  // 358,400 bytes gives 175, passed as "0,175". The second image's block addresses are counted
  // from there, so they hold only when it directly follows the first, as the `cat` below places
  // it.
  const std::uint64_t next = std::filesystem::file_size(one) / 2048;
  Run({"genisoimage", "-quiet", "-V", label, "-C", "0," + std::to_string(next), "-M", one, "-o",
       two, from});
  // The arguments after the script become $0, $1 and $2, so paths with spaces need no escaping.
  Run({"sh", "-c", "cat \"$0\" \"$1\" > \"$2\"", one, two, image});
}

using Label = const std::string&;
using Path = const std::string&;

}  // namespace

// A DOS 1.x floppy: mkfs.fat with DOS 1.x's geometry for the media byte,
// the files copied, then the BPB and the signature wiped, as DOS 1.x
// formatted its disks.
void MakeDos1Floppy(const std::string& image, const std::string& from, const std::string& label,
                    unsigned kib) {
  const bool twoSides = kib == 320;
  // mkfs.fat -C creates the file itself and refuses one that already exists.
  std::filesystem::remove(image);
  Run({"mkfs.fat", "-C",
       "-F",       "12",
       "-M",       twoSides ? "0xFF" : "0xFE",
       "-s",       twoSides ? "2" : "1",
       "-r",       twoSides ? "112" : "64",
       "-f",       "2",
       "-R",       "1",
       "-g",       twoSides ? "2/8" : "1/8",
       "-n",       label,
       image,      std::to_string(kib)});
  std::vector<std::string> copy = {"mcopy", "-s", "-m", "-i", image};
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    copy.push_back(entry.path().string());
  }
  // Directory iteration has no set order, so the paths are sorted to give the same layout each
  // time. The first five elements are the command and its options and stay put; the target "::/"
  // is added after the sort because mcopy takes it last.
  std::sort(copy.begin() + 5, copy.end());
  copy.push_back("::/");
  Run(copy);
  std::ifstream in(image, std::ios::binary);
  char boot[23] = {};
  in.read(boot, sizeof boot);
  // Byte 22 is the low byte of the BPB's sectors per FAT, so it must be read before the wipe. A
  // short read leaves the zero it was set to and throws too.
  if (boot[22] != 1) throw std::runtime_error("DOS 1.x has one sector a FAT");
  // Clears bytes 11 to 61, the BPB with its extended fields. This comes after mcopy, which needs
  // them to find its way on the volume.
  PatchFile(image, 11, std::vector<std::uint8_t>(51, 0));
  PatchFile(image, 510, {0, 0});
}

const std::vector<DiskKind>& DiskKinds() {
  // Built on the first call and kept until the program ends, so references to its entries stay
  // valid.
  static const std::vector<DiskKind> kinds = {
      {"floppy12",
       [](Path i, Path f, Label l) {
         MakeFatImage(i, f, {12, 1440, l, 0});
       }},
      {"fat16",
       [](Path i, Path f, Label l) {
         MakeFatImage(i, f, {16, 16384, l, 0});
       }},
      {"fat32",
       [](Path i, Path f, Label l) {
         MakeFatImage(i, f, {32, 65536, l, 0});
       }},
      {"harddisk",
       [](Path i, Path f, Label l) {
         MakeFatImage(i, f, {16, 16384, l, 63});
       }},
      {"iso",
       [](Path i, Path f, Label l) {
         MakeIsoImage(i, f, {l, false, false});
       }},
      {"jolietrockridge",
       [](Path i, Path f, Label l) {
         MakeIsoImage(i, f, {l, true, false});
       }},
      {"imggz",
       [](Path i, Path f, Label l) {
         MakeFatImage(Beside(i, "plain.img"), f, {12, 1440, l, 0});
         MakeGzip(Beside(i, "plain.img"), i);
       }},
      {"zip",
       [](Path i, Path f, Label l) {
         // A description first: the image is the member that is one.
         std::ofstream(Beside(i, "FILE_ID.DIZ")) << "Utilities, disk 2\r\n";
         MakeFatImage(Beside(i, "DISK2.IMA"), f, {12, 1440, l, 0});
         MakeZip(i, {Beside(i, "FILE_ID.DIZ"), Beside(i, "DISK2.IMA")});
       }},
      {"zip64",
       [](Path i, Path f, Label l) {
         MakeFatImage(Beside(i, "DISK3.IMA"), f, {12, 1440, l, 0});
         MakeZip64(i, {Beside(i, "DISK3.IMA")});
       }},
      {"imd",
       [](Path i, Path f, Label l) {
         // 360 KiB is 720 sectors, or 80 tracks of 9, which meets ConvertFloppy's need for whole
         // tracks.
         MakeFatImage(Beside(i, "plain.img"), f, {12, 360, l, 0});
         ConvertFloppy(Beside(i, "plain.img"), i, "imd");
       }},
      {"td0",
       [](Path i, Path f, Label l) {
         MakeFatImage(Beside(i, "plain.img"), f, {12, 360, l, 0});
         ConvertFloppy(Beside(i, "plain.img"), i, "tele");
       }},
      {"nosignature",
       [](Path i, Path f, Label l) {
         MakeFatImage(i, f, {12, 360, l, 0});
         // Only the signature goes; the BPB stays, unlike in MakeDos1Floppy.
         PatchFile(i, 510, {0, 0});
       }},
      {"dos1x160", [](Path i, Path f, Label l) { MakeDos1Floppy(i, f, l, 160); }},
      {"dos1x320", [](Path i, Path f, Label l) { MakeDos1Floppy(i, f, l, 320); }},
      {"vhd",
       [](Path i, Path f, Label l) {
         MakeFatImage(Beside(i, "plain.img"), f, {16, 16384, l, 63});
         MakeDynamicVhd(Beside(i, "plain.img"), i);
       }},
      {"bin",
       [](Path i, Path f, Label l) {
         MakeIsoImage(Beside(i, "plain.iso"), f, {l, true, false});
         MakeRawCd(Beside(i, "plain.iso"), i, false, 2352);
       }},
      {"cue",
       [](Path i, Path f, Label l) {
         MakeIsoImage(Beside(i, "plain.iso"), f, {l, false, false});
         // Here `i` is the CUE sheet and the data lies in DISK.BIN, which must stay in the same
         // directory because the sheet gives only its file name.
         MakeRawCd(Beside(i, "plain.iso"), Beside(i, "DISK.BIN"), true, 2352, i);
       }},
      {"mdf",
       [](Path i, Path f, Label l) {
         MakeIsoImage(Beside(i, "plain.iso"), f, {l, false, false});
         MakeRawCd(Beside(i, "plain.iso"), i, false, 2448);
       }},
      {"nrg",
       [](Path i, Path f, Label l) {
         MakeIsoImage(Beside(i, "plain.iso"), f, {l, false, false});
         MakeNrg(Beside(i, "plain.iso"), i);
       }},
      {"multisession", MakeMultiSession},
  };
  return kinds;
}

}  // namespace mirnovet::testing
