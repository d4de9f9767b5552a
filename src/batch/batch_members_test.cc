// Batch is handed each archive's members rather than their listing lines:
// its catalogue must be the interactive run's, byte for byte, over members
// whose every field tests the listing's columns.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "batch/batch_run.h"
#include "catalogue/cataloguing_run.h"
#include "support/arc_bytes.h"
#include "support/other_archive_bytes.h"
#include "support/run_command.h"
#include "support/temp_tree.h"
#include "support/test_app.h"

namespace mirnovet {
namespace {

using testing::Bytes;

constexpr const char* kLabel = "ODD ONES";

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(MIRNOVET_SOURCE_DIR) + "/tests/fixtures/arc/" + name,
                   std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// One ARC member with the fields given and its data in full.
Bytes ArcMember(std::string name, std::uint32_t compressed, std::uint32_t original,
                std::uint16_t date, std::uint16_t time) {
  Bytes bytes = testing::Header({.method = 8,
                                 .name = std::move(name),
                                 .compressedSize = compressed,
                                 .date = date,
                                 .time = time,
                                 .originalSize = original});
  bytes.resize(bytes.size() + compressed, 0x55);
  return bytes;
}

// Names of odd bytes, sizes past their columns, savings of every sign and
// scale, stamps out of range.
Bytes OddArc() {
  Bytes arc;
  const std::uint16_t date = testing::DosDate(1991, 3, 5);
  const std::uint16_t time = testing::DosTime(14, 7, 22);
  testing::Append(arc, ArcMember("\x01TAB\tBEL\a", 3, 9, date, time));
  testing::Append(arc, ArcMember("----DASH.TXT", 2, 2, date, time));
  testing::Append(arc, ArcMember("\x80\xE9\xFF.\x9A", 1, 1000, date, time));
  testing::Append(arc, ArcMember("NEG.BIG", 5000, 1, 0xFFFF, 0xFFFF));
  testing::Append(arc, ArcMember("HUGE.DAT", 7, 0xFFFFFFFFu, 0xFFE0, 0xBF7D));
  testing::Append(arc, ArcMember("SP ACE .X", 200, 100, date, time));
  testing::Append(arc, ArcMember("---", 9, 10, date, time));
  testing::Append(arc, ArcMember("", 5, 1, 0, 0));
  // Last: a name of 13 bytes without its NUL, which the lister may call damage.
  testing::Append(arc, ArcMember("TWELVECHARS!X", 0, 0, date, time));  // 13 bytes, no NUL
  testing::Append(arc, testing::EndMarker());
  return arc;
}

Bytes OddZip() {
  testing::ZipFields huge = testing::ZipMember("HUGE.BIN", Bytes(3, 'z'), 0x123456789ABCull);
  testing::ZipFields stamped = testing::ZipMember(
      "\x7f"
      "odd name longer than twelve",
      Bytes(9));
  stamped.date = 0xFFFF;
  stamped.time = 0xFFFF;
  testing::ZipFields dashes = testing::ZipMember("-----", Bytes(1));
  return testing::ZipArchive({huge, stamped, dashes, testing::ZipMember("dir/e.txt")});
}

Bytes OddLzh() {
  testing::LzhFields big;
  big.name = "BIG\xB0.LZH";
  big.data = Bytes(4, 'l');
  big.originalSize = 999999999;
  testing::LzhFields stamp;
  stamp.level = 2;
  stamp.name = "level2name_too_long.txt";
  stamp.directory = std::string("sub\xFF") + "dir";
  stamp.data = Bytes(2, 'm');
  return testing::LzhArchive({big, stamp});
}

Bytes OddZoo() {
  testing::ZooFields wide;
  wide.name =
      "W\x01"
      "DE.ZOO";
  wide.data = Bytes(6, 'q');
  wide.originalSize = 3;
  testing::ZooFields gone;
  gone.name = "GONE.TXT";
  gone.deleted = true;
  gone.data = Bytes(1);
  testing::ZooFields stamp;
  stamp.name = "STAMP.TXT";
  stamp.date = 0;
  stamp.time = 0xFFFF;
  return testing::ZooArchive({wide, gone, stamp});
}

// Real ZIP and ARJ archives of files whose names the listing must change:
// bytes past ASCII, a blank, a long name, a leading "----".
void MakeRealArchives(const testing::TempTree& disk) {
  const testing::TempTree files;
  const std::string odd = "caf\xC3\xA9 menu.txt";
  files.WriteFile(odd, std::string(3000, 'x'));
  files.WriteFile("a_very_long_file_name_here.text", "hi\n");
  files.WriteFile("----lead.txt", "");
  const std::vector<std::vector<std::string>> tools = {
      {"zip", "-q", "-9", disk.At("REAL.ZIP"), odd, "a_very_long_file_name_here.text",
       "./----lead.txt"},
      {"arj", "a", "-y", disk.At("REAL.ARJ"), odd, "a_very_long_file_name_here.text",
       "./----lead.txt"},
  };
  for (const std::vector<std::string>& tool : tools) {
    std::vector<std::string> command = {"sh", "-c", "cd \"$0\" && shift && exec \"$@\"",
                                        files.path(), "--"};
    command.insert(command.end(), tool.begin(), tool.end());
    const testing::CommandResult made = testing::RunCommand(command, {"TZ=UTC"});
    ASSERT_EQ(made.exitStatus, 0) << made.output << made.error;
  }
}

// The disk: an archive of each format with odd members, real ones made by
// arc, zip and arj, one damaged, one that is no archive, one empty, a
// program that holds none.
void FillDisk(const testing::TempTree& disk) {
  MakeRealArchives(disk);
  disk.WriteFile("ODD.ARC", Text(OddArc()));
  disk.WriteFile("CUT.ARC", Text(testing::Cut(OddArc(), 80)));
  disk.WriteFile("ODD.ZIP", Text(OddZip()));
  disk.WriteFile("ODD.LZH", Text(OddLzh()));
  disk.WriteFile("ODD.ZOO", Text(OddZoo()));
  disk.WriteFile("EDGES.ARC", Fixture("EDGES.ARC"));
  disk.WriteFile("SQUASH.PAK", Fixture("SQUASH.ARC"));
  disk.WriteFile("TEXT.ARJ", "no archive at all\n");
  disk.WriteFile("EMPTY.ZIP", "");
  disk.WriteFile("PLAIN.EXE", "MZ just a program");
}

std::string InteractiveCatalogue(const std::string& dir) {
  const testing::TempTree catalogue;
  BasicTestApp<HeadlessTerminal> t;
  t.drives.Map('A', dir);
  t.drives.SetLabel('A', kLabel);
  t.drives.Map('C', catalogue.path());
  t.app.settings = {"A:", "C:", "C:", "CATALOG.TXT"};
  t.app.formats = ArchiveFormats::All();
  t.interpreter.SetArchiveFormats(t.app.formats);
  t.terminal.Type("Q");
  CatalogArchives(t.app);
  return catalogue.Exists("CATALOG.TXT") ? catalogue.ReadFile("CATALOG.TXT") : "";
}

std::string BatchCatalogue(const std::string& dir) {
  const testing::TempTree out;
  ::setenv("MIRNOVET_LABEL_A", kLabel, 1);
  BatchOptions options;
  options.output = out.At("CATALOG.TXT");
  options.disks = {dir};
  options.formats = ArchiveFormats::All();
  std::FILE* error = std::tmpfile();
  RunBatch(options, error);
  std::fclose(error);
  ::unsetenv("MIRNOVET_LABEL_A");
  return out.Exists("CATALOG.TXT") ? out.ReadFile("CATALOG.TXT") : "";
}

TEST(BatchMembersTest, GivesTheInteractiveRunsCatalogueByteForByte) {
  const testing::TempTree disk;
  FillDisk(disk);
  const std::string interactive = InteractiveCatalogue(disk.path());
  // Every odd archive gave members, so the comparison is not of two empties.
  for (const char* archive : {"ODD, ", "CUT, ", "ODD.ZIP, ", "ODD.LZH, ", "ODD.ZOO, ", "EDGES, ",
                              "REAL.ZIP, ", "REAL.ARJ, "}) {
    EXPECT_NE(interactive.find(archive), std::string::npos) << archive << " in\n" << interactive;
  }
  EXPECT_EQ(BatchCatalogue(disk.path()), interactive);
}

}  // namespace
}  // namespace mirnovet
