// The first-bytes look over real files: archives and images made by their
// own tools pass, plain data does not.
#include "catalogue/nested_candidates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::RunCommand;
using testing::TempTree;

// Makes real files with the system's archive and disk tools, then gives the first bytes of each to
// MayHoldNested under different chosen formats, so that both the formats' bids and the image marks
// decide cases.
TEST(NestedCandidatesTest, ArchivesAndImagesPassPlainDataDoesNot) {
  TempTree tree;
  // The argument after the script becomes its $0, so the shell enters the temporary tree first;
  // the && chain turns one failing tool into a nonzero exit status.
  const auto made = RunCommand(
      {"sh", "-c",
       "cd \"$0\" && seq 1 20000 > DATA.TXT && zip -q T.ZIP DATA.TXT && arc a T.ARC DATA.TXT "
       ">/dev/null && mkfs.fat -C -F 12 FLOPPY.IMG 1440 >/dev/null && mkdir iso && cp DATA.TXT "
       "iso/ && genisoimage -quiet -o CD.ISO iso && gzip -c FLOPPY.IMG > FLOPPY.GZ",
       tree.path()});
  ASSERT_EQ(made.exitStatus, 0) << made.error;
  struct Case {
    const char* file;
    ArchiveFormats formats;
    bool passes;
  };
  // T.ARC passes only while its own format is chosen, but image marks are looked at whatever the
  // choice.
  for (const Case& c :
       {Case{"T.ZIP", ArchiveFormats::All(), true}, Case{"T.ARC", ArchiveFormats::All(), true},
        Case{"T.ARC", ArchiveFormats::Of({ArchiveFormat::kZip}), false},
        Case{"FLOPPY.IMG", ArchiveFormats::Of({ArchiveFormat::kZip}), true},
        Case{"CD.ISO", ArchiveFormats::All(), true},
        // The containers an image comes in, whatever formats are chosen.
        Case{"FLOPPY.GZ", ArchiveFormats::Of({ArchiveFormat::kArc}), true},
        Case{"T.ZIP", ArchiveFormats::Of({ArchiveFormat::kArc}), true},
        Case{"DATA.TXT", ArchiveFormats::All(), false}}) {
    const std::string bytes = tree.ReadFile(c.file);
    // DATA.TXT has 108,894 bytes and is cut to 40,960; a shorter file goes in whole.
    const std::vector<std::uint8_t> prefix(
        bytes.begin(),
        bytes.begin() + static_cast<long>(std::min(bytes.size(), kNestedSniffBytes)));
    // The size given is the whole file's, not the prefix's, because bids see it as the source's
    // size.
    EXPECT_EQ(MayHoldNested(prefix, bytes.size(), c.formats), c.passes) << c.file;
  }
}

}  // namespace
}  // namespace mirnovet
