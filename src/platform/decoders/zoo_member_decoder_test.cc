/*
 * Packs sample data into ZOO archives of one member and checks DecodeZooMember against the
 * original bytes. Packed runs a case's data through the LZW packer or leaves it as it is;
 * OneMemberArchive wraps the result, and Request describes the same bytes to the decoder, so both
 * must get the same arguments. unar has to extract the original before the decoder is judged. The
 * damage test changes or cuts the archive but keeps the request of the whole one.
 */
#include "platform/decoders/zoo_member_decoder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/decoders/crc16.h"
#include "support/decoded_bytes.h"
#include "support/other_archive_bytes.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Bytes;
using testing::DecodeFromMemory;
using testing::RunCommand;
using testing::TempTree;
using testing::WriteBytes;

// Debian has no ZOO packer: the tests pack with this LZW coder and let
// unar, which reads ZOO, say what the packed bytes hold.
class ZooLzwPacker {
 public:
  // `string` is the code of the longest known string that ends at the current byte; it is emitted
  // once the next byte makes it unknown. "aaa" gives 256, 97, 258, 257, where 258 is used right
  // after it is made, the decoder's code == freeCode case. Nothing is reset at the end, so a
  // packer serves one call.
  Bytes Pack(const Bytes& data) {
    Emit(kClear);
    if (!data.empty()) {
      unsigned string = data[0];
      for (std::size_t i = 1; i < data.size(); ++i) {
        const auto found = codes_.find({string, data[i]});
        if (found != codes_.end()) {
          string = found->second;
          continue;
        }
        Emit(string);
        Add(string, data[i]);
        string = data[i];
      }
      Emit(string);
    }
    Emit(kEnd);
    // The last bits go out padded with zeros above them; the decoder stops at kEnd before it reads
    // the padding.
    if (held_ > 0) packed_.push_back(static_cast<std::uint8_t>(bits_));
    return packed_;
  }

 private:
  static constexpr unsigned kClear = 256;
  static constexpr unsigned kEnd = 257;
  static constexpr unsigned kFirstFree = 258;
  static constexpr unsigned kTableSize = 8192;

  // Puts the code's low bit first, as LsbCodes reads it. Fewer than 8 bits are held between calls,
  // so at most 7 + 13 = 20 are in use and bits_ cannot overflow. The single byte 'x' (256, 120,
  // 257 in 9 bits each) packs to 00 F1 04 04.
  void Emit(unsigned code) {
    bits_ |= code << held_;
    held_ += width_;
    while (held_ >= 8) {
      packed_.push_back(static_cast<std::uint8_t>(bits_));
      bits_ >>= 8;
      held_ -= 8;
    }
  }

  // A full table is cleared, as ZOO's own packer does.
  void Add(unsigned string, std::uint8_t byte) {
    if (free_ == kTableSize) {
      // The clear must go out before width_ drops, as the decoder reads it at the old width. The
      // pair at hand is not recorded, so the next code is a plain byte, which the decoder demands
      // after a clear.
      Emit(kClear);
      codes_.clear();
      free_ = kFirstFree;
      width_ = 9;
      return;
    }
    codes_[{string, byte}] = free_++;
    // The decoder can add an entry only when it has the following code, so its freeCode runs one
    // behind free_. When free_ reaches 513 the decoder is at 512, and both read or write the next
    // code with 10 bits; testing >= here would widen one code too soon.
    if (free_ > (1u << width_) && width_ < 13) ++width_;
  }

  std::map<std::pair<unsigned, std::uint8_t>, unsigned> codes_;
  unsigned free_ = kFirstFree;
  unsigned width_ = 9;
  std::uint32_t bits_ = 0;
  unsigned held_ = 0;
  Bytes packed_;
};

Bytes Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "line " + std::to_string(i) + " of a text that repeats " +
            std::to_string(i * 7919 % 1000) + "\n";
  }
  return Bytes(text.begin(), text.end());
}

// The seed is fixed, so every run gets the same bytes. Bits 16 to 23 are taken because the low
// bits of such a generator repeat after a few steps.
Bytes Noise(std::size_t size) {
  Bytes bytes;
  std::uint32_t seed = 1;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes.push_back(static_cast<std::uint8_t>(seed >> 16));
  }
  return bytes;
}

constexpr std::size_t kEntryAt = 42;  // the one member's entry in a ZooArchive
// Where the packed bytes start: 42 + 51 = 93. Both offsets depend on the layout ZooArchive writes.
constexpr std::size_t kDataAt = kEntryAt + 51;

// A ZOO archive of one member: `packed` with `method`, whose CRC is that
// of `original`.
Bytes OneMemberArchive(const Bytes& packed, std::uint8_t method, const Bytes& original) {
  Bytes archive = testing::ZooArchive({{.name = "A.TXT",
                                        .data = packed,
                                        .originalSize = static_cast<std::uint32_t>(original.size()),
                                        .method = method}});
  const std::uint16_t crc = UpdateCrc16(0, original);
  // The CRC is patched in after the archive is built, low byte first.
  archive[kEntryAt + 18] = static_cast<std::uint8_t>(crc);
  archive[kEntryAt + 19] = static_cast<std::uint8_t>(crc >> 8);
  if (original.empty()) {
    for (int i = 0; i < 4; ++i) archive[kEntryAt + 20 + i] = 0;
  }
  return archive;
}

DecodeRequest Request(const Bytes& packed, std::uint8_t method, const Bytes& original) {
  DecodeRequest request;
  request.packedOffset = kDataAt;
  request.packedSize = packed.size();
  request.originalSize = original.size();
  request.storedCrc = UpdateCrc16(0, original);
  request.method = method;
  return request;
}

struct ZooCase {
  const char* name;
  Bytes original;
  std::uint8_t method;
};

std::vector<ZooCase> ZooCases() {
  return {
      {"empty, LZW", {}, 1},
      {"one byte, LZW", {'x'}, 1},
      {"lines, LZW, the table cleared many times", Lines(20000), 1},
      {"noise, LZW", Noise(40000), 1},
      {"lines, stored", Lines(300), 0},
  };
}

Bytes Packed(const ZooCase& c) {
  return c.method == 1 ? ZooLzwPacker().Pack(c.original) : c.original;
}

TEST(ZooMemberDecoderTest, DecodesWhatUnarExtracts) {
  for (const ZooCase& c : ZooCases()) {
    SCOPED_TRACE(c.name);
    const Bytes packed = Packed(c);
    const Bytes archive = OneMemberArchive(packed, c.method, c.original);
    TempTree tree;
    WriteBytes(tree.At("T.ZOO"), archive);
    const testing::CommandResult unar = RunCommand({"unar", "-o", "-", tree.At("T.ZOO")});
    // An ASSERT ends the whole test: if unar disagrees, the packed bytes are in doubt and the
    // decoder cannot be judged by them.
    ASSERT_EQ(unar.exitStatus, 0) << unar.error;
    ASSERT_EQ(Bytes(unar.output.begin(), unar.output.end()), c.original);
    const testing::Decoded decoded =
        DecodeFromMemory(DecodeZooMember, archive, Request(packed, c.method, c.original));
    EXPECT_EQ(decoded.result.status, DecodeStatus::kOk) << DecodeStatusText(decoded.result.status);
    EXPECT_TRUE(decoded.bytes == c.original);
  }
}

TEST(ZooMemberDecoderTest, DamageIsFoundNeverPassed) {
  for (const ZooCase& c : ZooCases()) {
    // Leaves out the empty and the one-byte case.
    if (c.original.size() < 100) continue;
    SCOPED_TRACE(c.name);
    const Bytes packed = Packed(c);
    const Bytes archive = OneMemberArchive(packed, c.method, c.original);
    const DecodeRequest request = Request(packed, c.method, c.original);
    for (std::size_t permille : {1u, 500u, 990u}) {
      // Permilles below 1000 keep the place inside the packed bytes: with 10000 of them, offsets
      // 10, 5000 and 9900.
      const std::size_t at = kDataAt + packed.size() * permille / 1000;
      for (int flip : {0x01, 0x40, 0xFF}) {
        Bytes damaged = archive;
        damaged[at] = static_cast<std::uint8_t>(damaged[at] ^ flip);
        const DecodeStatus status =
            DecodeFromMemory(DecodeZooMember, damaged, request).result.status;
        EXPECT_TRUE(status == DecodeStatus::kCrcError || status == DecodeStatus::kCorruptData ||
                    status == DecodeStatus::kLengthMismatch ||
                    status == DecodeStatus::kDataEndsEarly)
            << DecodeStatusText(status) << " at " << at;
      }
      // `at` is now the first byte lost, so at least one packed byte is missing, and only
      // kDataEndsEarly will do.
      EXPECT_EQ(DecodeFromMemory(DecodeZooMember, testing::Cut(archive, at), request).result.status,
                DecodeStatus::kDataEndsEarly);
    }
  }
}

TEST(ZooMemberDecoderTest, UnknownMethodsAreNotDecoded) {
  // These 16 bytes end before kDataAt, which does no harm: the method is refused before a packed
  // byte is read.
  const Bytes nothing(16, 0);
  for (std::uint8_t method : {std::uint8_t{3}, std::uint8_t{9}}) {
    EXPECT_EQ(
        DecodeFromMemory(DecodeZooMember, nothing, Request(nothing, method, nothing)).result.status,
        DecodeStatus::kUnsupportedMethod);
  }
}

}  // namespace
}  // namespace mirnovet
