// The deflate stream of real gzip files found past every kind of header
// field and decoded whole by the member decoder; headers cut short refused;
// files of several parts inflated whole.
#include "platform/compressed/gzip_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/decoders/zip_decoder.h"
#include "support/decoded_bytes.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::RunCommand;
using testing::TempTree;

std::vector<std::uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// `plain` (gzip -n: no optional field) with an extra field, a name, a
// comment and a header CRC put in after its fixed ten bytes.
std::string WithEveryField(const std::string& plain) {
  std::string full = plain.substr(0, 10);
  full[3] = static_cast<char>(2 | 4 | 8 | 16);
  full += std::string("\x03\x00", 2) + "abc";
  full += std::string("NAME.TXT\0", 9) + std::string("a comment\0", 10) + "\x12\x34";
  return full + plain.substr(10);
}

TEST(GzipStreamTest, EveryHeaderFieldIsSteppedOver) {
  TempTree tree;
  ASSERT_EQ(RunCommand({"sh", "-c",
                        "cd \"$0\" && seq 1 5000 > D.TXT && gzip -n -c D.TXT > PLAIN.GZ && gzip "
                        "-c D.TXT > NAMED.GZ",
                        tree.path()})
                .exitStatus,
            0);
  const std::string original = tree.ReadFile("D.TXT");
  const std::string plain = tree.ReadFile("PLAIN.GZ");
  for (const std::string& file : {plain, tree.ReadFile("NAMED.GZ"), WithEveryField(plain)}) {
    const std::vector<std::uint8_t> bytes = Bytes(file);
    MemoryByteSource source(bytes);
    const std::optional<DecodeRequest> request = GzipStreamRequest(source);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->originalSize, original.size());
    const testing::Decoded decoded = testing::DecodeFromMemory(DecodeZipMember, bytes, *request);
    EXPECT_EQ(decoded.result.status, DecodeStatus::kOk);
    EXPECT_EQ(decoded.bytes, Bytes(original));
  }
}

TEST(GzipStreamTest, NoGzipFileOrAHeaderCutShortGivesNone) {
  // A name that runs into the trailer's eight bytes.
  std::string cutName = std::string("\x1F\x8B\x08\x08", 4) + std::string(6, '\0');
  cutName += std::string(20, 'N');
  std::string cutExtra = std::string("\x1F\x8B\x08\x04", 4) + std::string(6, '\0');
  cutExtra += std::string("\xFF\x00", 2) + std::string(20, 'x');
  for (const std::string& file :
       {cutName, cutExtra, std::string("PK\x03\x04") + std::string(40, 'z'),
        std::string("\x1F\x8B\x08", 3)}) {
    const std::vector<std::uint8_t> bytes = Bytes(file);
    MemoryByteSource source(bytes);
    EXPECT_FALSE(GzipStreamRequest(source).has_value());
  }
}

// gzip files of one part and of several (as cat of gzip files, or pigz,
// make them), inflated whole as gzip -d gives them: padding after the last
// part is passed by, a part's CRC or length that is wrong, and a file cut
// short, are named.
TEST(GzipStreamTest, EveryPartOfAGzipFileIsInflatedInTurn) {
  TempTree tree;
  ASSERT_EQ(
      RunCommand({"sh", "-c",
                  "cd \"$0\" && seq 1 5000 > A.TXT && seq 7 9000 > B.TXT && gzip -c A.TXT > "
                  "ONE.GZ && gzip -c B.TXT > B.GZ && cat ONE.GZ B.GZ ONE.GZ > THREE.GZ && cat "
                  "A.TXT B.TXT A.TXT > THREE.TXT",
                  tree.path()})
          .exitStatus,
      0);
  const std::string one = tree.ReadFile("ONE.GZ");
  const std::string three = tree.ReadFile("THREE.GZ");
  const std::size_t lastPart = one.size() + tree.ReadFile("B.GZ").size();
  auto changed = [](std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 1);
    return bytes;
  };
  struct Case {
    const char* what;
    std::string file;
    DecodeStatus status;
    std::string whole;  // what is inflated when it is kOk
  };
  const std::string a = tree.ReadFile("A.TXT");
  for (const Case& c : {
           Case{"one part", one, DecodeStatus::kOk, a},
           Case{"three parts", three, DecodeStatus::kOk, tree.ReadFile("THREE.TXT")},
           Case{"zeros after", three + std::string(512, '\0'), DecodeStatus::kOk,
                tree.ReadFile("THREE.TXT")},
           Case{"second part's CRC", changed(three, lastPart - 8), DecodeStatus::kCrcError, ""},
           Case{"last part's length", changed(three, three.size() - 4),
                DecodeStatus::kLengthMismatch, ""},
           Case{"cut in the last part", three.substr(0, three.size() - 100),
                DecodeStatus::kDataEndsEarly, ""},
           Case{"no gzip file", "PK\x03\x04" + std::string(40, 'z'), DecodeStatus::kCorruptData,
                ""},
       }) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> bytes = Bytes(c.file);
    MemoryByteSource source(bytes);
    testing::CollectingSink sink;
    const DecodeResult result = DecodeGzipFile(source, sink);
    EXPECT_EQ(result.status, c.status);
    if (c.status != DecodeStatus::kOk) continue;
    EXPECT_EQ(sink.bytes(), Bytes(c.whole));
    EXPECT_EQ(result.decodedSize, c.whole.size());
  }
}

// A sink that refuses more stops the inflating there.
TEST(GzipStreamTest, ASinkThatRefusesStopsTheFile) {
  TempTree tree;
  ASSERT_EQ(RunCommand({"sh", "-c", "cd \"$0\" && seq 1 90000 | gzip -c > BIG.GZ", tree.path()})
                .exitStatus,
            0);
  const std::vector<std::uint8_t> bytes = Bytes(tree.ReadFile("BIG.GZ"));
  MemoryByteSource source(bytes);
  testing::CollectingSink sink = testing::CollectingSink::RefusingAfterWrites(1);
  EXPECT_EQ(DecodeGzipFile(source, sink).status, DecodeStatus::kStopped);
}

}  // namespace
}  // namespace mirnovet
