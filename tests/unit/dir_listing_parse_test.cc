// "dir" and the listing parsers together: what the cataloguing run reads
// from a real directory listing.
#include <gtest/gtest.h>

#include "catalogue/line_reader.h"
#include "catalogue/listing_parser.h"
#include "platform/dos/dir_command.h"
#include "platform/drives/drives.h"
#include "platform/files/host_file_system.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

// Passes a listing from RunDir through a file to LineReader and the parsers, then resolves the
// parsed names back to host files. The steps follow the listing's layout, so a change in its
// header lines must be matched here.
TEST(DirListingParseTest, TheRunFindsTheArchivesAndTheLabelOfARealDirectory) {
  testing::TempTree tree;
  tree.WriteFile("tools.arc", "tools");
  tree.WriteFile("Games.ARC", "games");
  tree.WriteFile("my collection.arc", "collection");
  tree.MakeDirectory("OLD.ARC");
  tree.WriteFile("readme.txt", "");
  Drives drives;
  drives.Map('A', tree.path());
  drives.SetLabel('A', "UTILS 2");

  std::string listing;
  // An empty return means no error message; the listing itself comes back through the last
  // argument.
  ASSERT_EQ(RunDir(drives, "A:\\*.ARC", DirForm::kNormal, listing), "");
  tree.WriteFile("listing", listing);
  LineReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(HostFileSystem(), tree.At("listing"), error)) << error;

  // Skips the empty first line, so that the next one read is the volume line.
  reader.ReadLine();
  EXPECT_EQ(ParseVolumeLine(reader.ReadLine()), "UTILS 2");
  // Two more lines are passed over: the directory heading and the empty line below it.
  reader.ReadLine();
  reader.ReadLine();
  std::vector<std::string> archives;
  while (!reader.AtEnd()) {
    const std::string_view line = reader.ReadLine();
    if (IsSummaryLine(line)) break;
    const ArchiveLine archive = ParseArchiveLine(line);
    archives.push_back(archive.name + "." + archive.extension);
  }
  // Nothing may follow the summary line that ended the loop.
  EXPECT_TRUE(reader.AtEnd());
  // OLD.ARC is a directory, yet its line parses like an archive's; readme.txt is kept out by the
  // pattern. "my collection" loses its blank and is cut to six letters plus "~1".
  EXPECT_EQ(archives,
            (std::vector<std::string>{"GAMES.ARC", "MYCOLL~1.ARC", "OLD.ARC", "TOOLS.ARC"}));

  // Each name the run will hand to the archiver opens what it listed.
  const std::pair<std::string, std::string> opens[] = {{"A:\\GAMES.ARC", "Games.ARC"},
                                                       {"A:\\MYCOLL~1.ARC", "my collection.arc"},
                                                       {"A:\\TOOLS.ARC", "tools.arc"}};
  for (const auto& [dosPath, hostName] : opens) {
    const auto resolved = drives.Resolve(dosPath);
    ASSERT_TRUE(resolved.has_value()) << dosPath;
    EXPECT_EQ(resolved->hostPath, tree.At(hostName));
  }
}

}  // namespace
}  // namespace mirnovet
