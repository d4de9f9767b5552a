/*
 * Packs two short texts separately, joins the gzip files end to end and checks that the probe's
 * disk reads back as both texts in order.
 */
#include "platform/compressed/gzip_image.h"

#include <gtest/gtest.h>

#include "support/disk_containers.h"
#include "support/held_bytes.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::HeldImage;
using testing::ReadWhole;
using testing::TempTree;

TEST(GzipTest, ConcatenatedMembersUnpackAsGunzipGivesThem) {
  const TempTree tree;
  tree.WriteFile("a", "first half ");
  tree.WriteFile("b", "second half");
  testing::MakeGzip(tree.At("a"), tree.At("a.gz"));
  testing::MakeGzip(tree.At("b"), tree.At("b.gz"));
  // Each text is 11 bytes, so the last trailer says 11 though the whole unpacks to 22.
  tree.WriteFile("ab.gz", tree.ReadFile("a.gz") + tree.ReadFile("b.gz"));
  ImageFile file = HeldImage(tree.At("ab.gz"));
  Unwrapped unpacked = ProbeGzip(file);
  // Ends the test on a null disk, which the next line would dereference.
  ASSERT_NE(unpacked.disk, nullptr) << unpacked.error;
  const std::vector<std::uint8_t> bytes = ReadWhole(*unpacked.disk);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "first half second half");
}

}  // namespace
}  // namespace mirnovet
