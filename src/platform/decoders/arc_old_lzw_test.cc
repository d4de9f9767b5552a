// ARC's old crunched methods (5, 6, 7) through DecodeArcMember. Debian's
// arc no longer writes them: the tests pack with a coder of their own and
// let nomarch (5, 6) and unar (7), which read them, say what the packed bytes hold.
#include "platform/decoders/arc_old_lzw.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/decoders/arc_member_decoder.h"
#include "platform/decoders/crc16.h"
#include "support/arc_bytes.h"
#include "support/decoded_bytes.h"
#include "support/run_command.h"
#include "support/temp_tree.h"

namespace mirnovet {
namespace {

using testing::Bytes;
using testing::DecodeFromMemory;
using testing::RunCommand;
using testing::RunLengthPack;
using testing::TempTree;
using testing::WriteBytes;

// The prefix of a one-byte string; slots end at 4095, so it can be no slot's number.
constexpr unsigned kNoPrefix = 0xFFFF;

// Must hash exactly as the decoder does, or the codes name other slots. For 'A' with no prefix,
// 0xFFFF + 65 cut to 16 bits is 64, setting 0x0800 gives 2112, its square shifted by 6 is 69696,
// and the low twelve bits are 64.
unsigned OldHash(unsigned prefix, unsigned byte) {
  const std::uint32_t value = ((prefix + byte) | 0x0800) & 0xFFFF;
  return ((value * value) >> 6) & 0x0FFF;
}

// The odd factor gives the 256 one-byte strings slots of their own; 'A' gets 64 * 15073, whose low
// twelve bits are 2112.
unsigned NewHash(unsigned prefix, unsigned byte) {
  return (((prefix + byte) & 0xFFFF) * 15073u) & 0x0FFF;
}

// The packing side of the hashed 12-bit LZW: strings placed in slots as
// the unpacker places them, codes two to three bytes.
class HashedLzwPacker {
 public:
  // Slots depend on the order of adding, so the one-byte strings go in first and in byte order, as
  // in the decoder's table.
  explicit HashedLzwPacker(unsigned (*hash)(unsigned, unsigned)) : hash_(hash) {
    for (unsigned byte = 0; byte < 256; ++byte) Add(kNoPrefix, static_cast<std::uint8_t>(byte));
  }

  // Good for one input, since the table and packed_ are kept. For ABAB it emits A and B, adding AB
  // and BA, then a single code for AB.
  Bytes Pack(const Bytes& data) {
    if (data.empty()) return {};
    unsigned string = slotOf_.at({kNoPrefix, data[0]});
    for (std::size_t i = 1; i < data.size(); ++i) {
      const auto found = slotOf_.find({string, data[i]});
      if (found != slotOf_.end()) {
        string = found->second;
        continue;
      }
      Emit(string);
      // The decoder adds this string one code later, so for AAA the second code names AA before
      // the decoder has it.
      Add(string, data[i]);
      string = slotOf_.at({kNoPrefix, data[i]});
    }
    Emit(string);
    // An odd number of codes leaves four bits over; they fill the high half of a last byte.
    if (halfHeld_) packed_.push_back(static_cast<std::uint8_t>(held_ << 4));
    return packed_;
  }

 private:
  // Codes 0x123 and 0x456 become 0x12, 0x34, 0x56.
  void Emit(unsigned code) {
    if (!halfHeld_) {
      packed_.push_back(static_cast<std::uint8_t>(code >> 4));
      held_ = code & 0x0F;
    } else {
      packed_.push_back(static_cast<std::uint8_t>(held_ << 4 | code >> 8));
      packed_.push_back(static_cast<std::uint8_t>(code));
    }
    halfHeld_ = !halfHeld_;
  }

  void Add(unsigned prefix, std::uint8_t byte) {
    // Each string takes one slot, so at 4096 none is free and the search below would never end.
    if (slotOf_.size() == 4096) return;
    unsigned at = hash_(prefix, byte);
    if (used_[at]) {
      while (next_[at] != 0) at = next_[at];
      unsigned free = (at + 101) & 0x0FFF;
      while (used_[free]) free = (free + 1) % 4096;
      next_[at] = free;
      at = free;
    }
    used_[at] = true;
    slotOf_[{prefix, byte}] = at;
  }

  unsigned (*hash_)(unsigned, unsigned);
  std::vector<bool> used_ = std::vector<bool>(4096);
  std::vector<unsigned> next_ = std::vector<unsigned>(4096);
  std::map<std::pair<unsigned, std::uint8_t>, unsigned> slotOf_;
  Bytes packed_;
  unsigned held_ = 0;
  bool halfHeld_ = false;
};

Bytes Sample(std::size_t lines) {
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    text += "record " + std::to_string(i) + ": " + std::to_string(i * 7919 % 1000);
    text.append(i % 9, ' ');
    // The spaces above give the run-length stage runs to pack, and 0x90 is that stage's own marker
    // occurring as data.
    text += i % 5 == 0 ? "\x90\x90\n" : "\n";
  }
  return Bytes(text.begin(), text.end());
}

struct OldCase {
  std::uint8_t method;
  std::size_t lines;  // many fill the table
};

TEST(ArcOldLzwTest, DecodesWhatNomarchExtracts) {
  for (const OldCase c : {OldCase{5, 40}, OldCase{6, 40}, OldCase{7, 40}, OldCase{5, 20000},
                          OldCase{6, 20000}, OldCase{7, 20000}}) {
    SCOPED_TRACE("method " + std::to_string(c.method) + ", lines " + std::to_string(c.lines));
    const Bytes original = Sample(c.lines);
    const Bytes staged = c.method == 5 ? original : RunLengthPack(original);
    const Bytes packed = HashedLzwPacker(c.method == 7 ? NewHash : OldHash).Pack(staged);
    // The CRC and original size are those of the bytes before the run-length stage, because the
    // decoder checks what comes out after undoing it.
    Bytes archive = testing::Header({.method = c.method,
                                     .name = "A.TXT",
                                     .compressedSize = static_cast<std::uint32_t>(packed.size()),
                                     .crc = UpdateCrc16(0, original),
                                     .originalSize = static_cast<std::uint32_t>(original.size())});
    testing::Append(archive, packed);
    testing::Append(archive, testing::EndMarker());
    TempTree tree;
    WriteBytes(tree.At("T.ARC"), archive);
    // nomarch reads no method 7; unar does.
    const std::string extracted = (c.method == 7 ? RunCommand({"unar", "-o", "-", tree.At("T.ARC")})
                                                 : RunCommand({"nomarch", "-p", tree.At("T.ARC")}))
                                      .output;
    // Packer and decoder could share a mistake and still agree; an outside program gives a reading
    // independent of both.
    ASSERT_EQ(Bytes(extracted.begin(), extracted.end()), original);

    DecodeRequest request;
    request.packedOffset = 29;
    request.packedSize = packed.size();
    request.originalSize = original.size();
    request.storedCrc = UpdateCrc16(0, original);
    request.method = c.method;
    const testing::Decoded decoded = DecodeFromMemory(DecodeArcMember, archive, request);
    EXPECT_EQ(decoded.result.status, DecodeStatus::kOk) << DecodeStatusText(decoded.result.status);
    EXPECT_TRUE(decoded.bytes == original);

    for (std::size_t permille : {1u, 500u, 990u}) {
      Bytes damaged = archive;
      // The share is below 1000, so the offset stays within the packed bytes. 0x21 flips a bit in
      // each half of the byte, so where two codes share it both change.
      damaged[29 + packed.size() * permille / 1000] ^= 0x21;
      const DecodeStatus status = DecodeFromMemory(DecodeArcMember, damaged, request).result.status;
      EXPECT_TRUE(status == DecodeStatus::kCrcError || status == DecodeStatus::kCorruptData ||
                  status == DecodeStatus::kLengthMismatch)
          << DecodeStatusText(status);
    }
  }
}

}  // namespace
}  // namespace mirnovet
