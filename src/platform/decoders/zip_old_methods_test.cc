// ZIP's shrunk, reduced and imploded members, which no Debian tool writes:
// packed by the tests' own packers, decoded and compared with the data,
// then damaged and cut short. Shrunk and imploded archives are first
// checked by unzip and lsar; no extractor here reads reducing, so reduced
// members are checked only against the packer.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/decoders/zip_decoder.h"
#include "support/decoder_fixtures.h"
#include "support/old_zip_methods.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Bytes;
using testing::CollectingSink;
using testing::RunCommand;

// One way of packing to test. `method` and `flags` go to OneMemberZip beside the packed bytes, so
// they must describe what `pack` writes. `name` ends the test's name through CaseName: gtest wants
// letters, digits and underscores there, and no name twice in one table.
struct OldMethodCase {
  const char* name;
  unsigned method;
  std::uint16_t flags;
  std::function<Bytes(const Bytes&)> pack;
  std::size_t size = 12000;  // of the data packed
  // False skips the lsar check alone; unzip still has to read the archive.
  bool lsarReads = true;
};

// An imploded stream does not tell its window size or its number of trees; ZIP keeps both in the
// flags. So the pair given to ImplodeFlags must equal the pair given to Implode: {true, false} is
// the 8K window without a literal tree in both places.
const OldMethodCase kCheckedCases[] = {
    {"Shrunk", 1, 0, [](const Bytes& data) { return testing::Shrink(data); }},
    // Enough bytes to fill the code table a few times over. unzip reads
    // these as we do; lsar fails on them.
    {"ShrunkWithPartialClears", 1, 0,
     [](const Bytes& data) {
       return testing::Shrink(data, testing::ShrinkWhenFull::kPartialClear);
     },
     150000, false},
    {"Imploded4K", 6, testing::ImplodeFlags({false, false}),
     [](const Bytes& data) {
       return testing::Implode(data, {false, false});
     }},
    {"Imploded8K", 6, testing::ImplodeFlags({true, false}),
     [](const Bytes& data) {
       return testing::Implode(data, {true, false});
     }},
    {"Imploded4KLiteralTree", 6, testing::ImplodeFlags({false, true}),
     [](const Bytes& data) {
       return testing::Implode(data, {false, true});
     }},
    {"Imploded8KLiteralTree", 6, testing::ImplodeFlags({true, true}),
     [](const Bytes& data) {
       return testing::Implode(data, {true, true});
     }},
};

// UnreduceZip takes the factor as the method less one, so Reduce's second argument must be one
// below the method: method 5 goes with factor 4, which splits a match's mark byte into 4 length
// bits and 4 distance bits.
const OldMethodCase kReducedCases[] = {
    {"ReducedBy1", 2, 0, [](const Bytes& data) { return testing::Reduce(data, 1, 'e', " rs"); }},
    {"ReducedBy2", 3, 0, [](const Bytes& data) { return testing::Reduce(data, 2, 'o', "gvwx"); }},
    {"ReducedBy3", 4, 0, [](const Bytes& data) { return testing::Reduce(data, 3, 'A', "AB"); }},
    {"ReducedBy4", 5, 0, [](const Bytes& data) { return testing::Reduce(data, 4, 'T', "h"); }},
    {"Imploded4K", 6, testing::ImplodeFlags({false, false}),
     [](const Bytes& data) {
       return testing::Implode(data, {false, false});
     }},
    {"Imploded8K", 6, testing::ImplodeFlags({true, false}),
     [](const Bytes& data) {
       return testing::Implode(data, {true, false});
     }},
    {"Imploded4KLiteralTree", 6, testing::ImplodeFlags({false, true}),
     [](const Bytes& data) {
       return testing::Implode(data, {false, true});
     }},
    {"Imploded8KLiteralTree", 6, testing::ImplodeFlags({true, true}),
     [](const Bytes& data) {
       return testing::Implode(data, {true, true});
     }},
};

class ZipOldMethodTest : public ::testing::TestWithParam<OldMethodCase> {
 protected:
  // Each step needs the one before: the archive is built from the packed data, and the entry's
  // offset and sizes are read back from the archive.
  void SetUp() override {
    const std::string text = testing::SampleContent(GetParam().size);
    data_.assign(text.begin(), text.end());
    zip_ =
        testing::OneMemberZip(GetParam().method, GetParam().flags, GetParam().pack(data_), data_);
    entry_ = testing::ZipEntries(zip_).front();
  }

  // Decodes `zip` by the entry of the unchanged zip_, so a test can pass a damaged copy and have
  // nothing but the archive's bytes differ.
  DecodeResult Decode(const Bytes& zip, CollectingSink& sink) const {
    MemoryByteSource source(zip);
    return DecodeZipMember(testing::ZipRequest(entry_, source), sink);
  }

  Bytes data_;
  Bytes zip_;
  testing::ZipEntry entry_;
};

using ZipOldMethodPackerTest = ZipOldMethodTest;

// The same fixture under a second suite name, so that it can be instantiated with kCheckedCases
// alone. It guards against a mistake that packer and decoder share, which DecodesTheData would
// pass.
TEST_P(ZipOldMethodPackerTest, WritesWhatOtherExtractorsRead) {
  testing::TempTree tree;
  testing::WriteBytes(tree.At("t.zip"), zip_);
  // With -p unzip writes the member's bare bytes to standard output, so they compare with data_
  // directly.
  const auto unzipped = RunCommand({"unzip", "-p", tree.At("t.zip")});
  EXPECT_EQ(unzipped.exitStatus, 0) << unzipped.error;
  EXPECT_EQ(Bytes(unzipped.output.begin(), unzipped.output.end()), data_);
  if (GetParam().lsarReads) {
    const auto tested = RunCommand({"lsar", "-t", tree.At("t.zip")});
    EXPECT_EQ(tested.exitStatus, 0) << tested.output;
  }
}

TEST_P(ZipOldMethodTest, DecodesTheData) {
  CollectingSink sink;
  const DecodeResult result = Decode(zip_, sink);
  EXPECT_EQ(result.status, DecodeStatus::kOk);
  EXPECT_EQ(sink.bytes(), data_);
}

TEST_P(ZipOldMethodTest, AFlippedByteIsAnError) {
  // The last place needs at least 20 packed bytes: the subtraction is unsigned and would wrap
  // below that.
  for (std::uint64_t at : {entry_.packedSize / 3, entry_.packedSize / 2, entry_.packedSize - 20}) {
    Bytes damaged = zip_;
    damaged[entry_.packedOffset + at] ^= 0x5A;
    CollectingSink sink;
    const DecodeStatus status = Decode(damaged, sink).status;
    // Any of the three will do, as the flip may break the coding or only change what it decodes
    // to. kDataEndsEarly fails the test.
    EXPECT_TRUE(status == DecodeStatus::kCrcError || status == DecodeStatus::kCorruptData ||
                status == DecodeStatus::kLengthMismatch)
        << "flipped at " << at << ": " << DecodeStatusText(status);
  }
}

TEST_P(ZipOldMethodTest, AMemberCutShortEndsEarly) {
  CollectingSink sink;
  // The cut also takes the central directory, which lies behind the packed bytes; entry_ was read
  // before it.
  const DecodeResult result =
      Decode(testing::Cut(zip_, entry_.packedOffset + entry_.packedSize / 2), sink);
  EXPECT_EQ(result.status, DecodeStatus::kDataEndsEarly);
}

std::string CaseName(const ::testing::TestParamInfo<OldMethodCase>& method) {
  return method.param.name;
}

INSTANTIATE_TEST_SUITE_P(Checked, ZipOldMethodTest, ::testing::ValuesIn(kCheckedCases), CaseName);
// The prefix keeps these tests apart from the Checked ones, so both tables may use the same case
// names.
INSTANTIATE_TEST_SUITE_P(Reduced, ZipOldMethodTest, ::testing::ValuesIn(kReducedCases), CaseName);
INSTANTIATE_TEST_SUITE_P(Checked, ZipOldMethodPackerTest, ::testing::ValuesIn(kCheckedCases),
                         CaseName);

}  // namespace
}  // namespace mirnovet
