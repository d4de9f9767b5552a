// Our inflater on deflate streams written by Debian's zip at every level
// and by 7z, against what they were given; deflate64 itself is tested
// through the ZIP decoder.
#include "platform/decoders/deflate_inflater.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/decoder_fixtures.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Bytes;
using testing::CollectingSink;
using testing::RunCommand;

// Checks the inflater against real ZIP members and against bytes that are no deflate stream.
// Inflate joins the pieces as a decoder would: a byte source, a PackedInput limited to the entry's
// packed range, and a MemberOutput whose Finish turns the stream's status into the final result.
// The decoded bytes end up in the caller's sink, where the tests compare them with the files that
// were packed.
DecodeResult Inflate(const Bytes& zip, const testing::ZipEntry& entry, CollectingSink& sink) {
  MemoryByteSource source(zip);
  const DecodeRequest request = testing::ZipRequest(entry, source);
  PackedInput input(source, entry.packedOffset, entry.packedSize);
  MemberOutput output(sink, request);
  return output.Finish(InflateStream(input, output, DeflateVariant::kDeflate));
}

TEST(DeflateInflater, InflatesWhatZipAnd7zDeflated) {
  const std::vector<std::vector<std::string>> makers = {
      {"zip", "-q", "-j", "-1"},
      {"zip", "-q", "-j", "-6"},
      {"zip", "-q", "-j", "-9"},
      {"7z", "a", "-bd", "-tzip", "-mm=Deflate", "-mx=9"}};
  // More than six windows of 64 KiB, so the ring wraps repeatedly and matches are copied across
  // its end.
  const std::string content = testing::SampleContent(400000);
  for (const auto& maker : makers) {
    testing::TempTree tree;
    tree.WriteFile("a.txt", content);
    // One byte repeated, which packers turn into matches that overlap their own output.
    tree.WriteFile("b.txt", std::string(100000, 'x'));
    std::vector<std::string> command = maker;
    command.insert(command.end(), {tree.At("t.zip"), tree.At("a.txt"), tree.At("b.txt")});
    ASSERT_EQ(RunCommand(command).exitStatus, 0) << maker[0];
    const Bytes zip = testing::ReadBytes(tree.At("t.zip"));
    for (const auto& entry : testing::ZipEntries(zip)) {
      // Method 8 is deflate; a member that was merely stored would not test the inflater.
      ASSERT_EQ(entry.method, 8u);
      CollectingSink sink;
      const DecodeResult result = Inflate(zip, entry, sink);
      EXPECT_EQ(result.status, DecodeStatus::kOk) << maker.back() << " " << entry.name;
      EXPECT_EQ(sink.bytes(), testing::ReadBytes(tree.At(entry.name))) << entry.name;
    }
  }
}

TEST(DeflateInflater, GarbageNeverPassesAndNeverHangs) {
  // Every prefix of a stream of noise: each must end in an error.
  const std::string noise = testing::SampleContent(3000);
  const Bytes bytes(noise.begin(), noise.end());
  // Lengths 0 to 199, so the empty stream, which lacks even a block header, is tried too.
  for (std::size_t length = 0; length < 200; ++length) {
    testing::ZipEntry entry;
    entry.packedSize = length;
    entry.originalSize = 1000000;
    CollectingSink sink;
    const Bytes prefix = testing::Cut(bytes, length);
    EXPECT_NE(Inflate(prefix, entry, sink).status, DecodeStatus::kOk) << length;
  }
}

}  // namespace
}  // namespace mirnovet
