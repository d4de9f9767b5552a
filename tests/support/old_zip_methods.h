// Packs data by ZIP's methods that no Debian tool writes (shrinking,
// reducing, imploding), for the decoders' tests, and wraps a packed member
// in a one-member ZIP archive. The tests check every archive made here
// with an independent extractor before they trust it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/arc_bytes.h"
#include "support/other_archive_bytes.h"

namespace mirnovet::testing {

// Writes bits least significant first, as the old methods read them.
class BitWriter {
 public:
  void Put(unsigned value, int count) {
    for (int i = 0; i < count; ++i) PutBit((value >> i) & 1);
  }
  // A prefix code's bits, its first (most significant) bit first, each
  // inverted as imploding stores them.
  void PutInvertedCode(unsigned code, int length) {
    for (int i = length - 1; i >= 0; --i) PutBit(((code >> i) & 1) ^ 1);
  }
  Bytes Finish() {
    if (count_ > 0) bytes_.push_back(static_cast<std::uint8_t>(pending_));
    return bytes_;
  }

 private:
  void PutBit(unsigned bit) {
    pending_ |= bit << count_;
    if (++count_ == 8) {
      bytes_.push_back(static_cast<std::uint8_t>(pending_));
      pending_ = 0;
      count_ = 0;
    }
  }
  Bytes bytes_;
  unsigned pending_ = 0;
  int count_ = 0;
};

// What shrinking does once all 8192 codes are taken.
enum class ShrinkWhenFull : std::uint8_t { kKeepTable, kPartialClear };

// LZW of 9 to 13 bit codes, widened by the escape 256 then 1 when a code
// needs it. Once all 8192 codes are taken it makes no more, or clears the
// codes that are no prefix of another (the escape then 2) and goes on.
inline Bytes Shrink(const Bytes& data, ShrinkWhenFull whenFull = ShrinkWhenFull::kKeepTable) {
  constexpr unsigned kCodes = 8192;
  std::vector<std::array<int, 256>> child(kCodes);
  for (auto& row : child) row.fill(-1);
  std::vector<int> parent(kCodes, -1);
  std::vector<std::uint8_t> last(kCodes);
  BitWriter out;
  int width = 9;
  unsigned next = 257;
  auto emit = [&](unsigned code) {
    while (code >= (1u << width)) {
      out.Put(256, width);
      out.Put(1, width);
      ++width;
    }
    out.Put(code, width);
  };
  auto partialClear = [&] {
    out.Put(256, width);
    out.Put(2, width);
    std::vector<bool> prefix(kCodes, false);
    for (unsigned code = 257; code < kCodes; ++code) {
      if (parent[code] >= 0) prefix[static_cast<unsigned>(parent[code])] = true;
    }
    for (unsigned code = 257; code < kCodes; ++code) {
      if (parent[code] < 0 || prefix[code]) continue;
      child[static_cast<unsigned>(parent[code])][last[code]] = -1;
      parent[code] = -1;
    }
    next = 257;
    while (next < kCodes && parent[next] >= 0) ++next;
  };
  if (data.empty()) return out.Finish();
  unsigned current = data[0];
  for (std::size_t i = 1; i < data.size(); ++i) {
    const int found = child[current][data[i]];
    if (found >= 0) {
      current = static_cast<unsigned>(found);
      continue;
    }
    emit(current);
    if (next >= kCodes && whenFull == ShrinkWhenFull::kPartialClear) partialClear();
    if (next < kCodes) {
      child[current][data[i]] = static_cast<int>(next);
      parent[next] = static_cast<int>(current);
      last[next] = data[i];
      while (next < kCodes && parent[next] >= 0) ++next;
    }
    current = data[i];
  }
  emit(current);
  return out.Finish();
}

// The longest earlier match at `at` within `window` bytes, up to `longest`:
// {distance, length}, length 0 for none. A plain search: test data is small.
inline std::pair<std::size_t, std::size_t> LongestMatch(const Bytes& data, std::size_t at,
                                                        std::size_t window, std::size_t longest) {
  std::pair<std::size_t, std::size_t> best{0, 0};
  const std::size_t from = at > window ? at - window : 0;
  for (std::size_t start = at; start-- > from;) {
    std::size_t length = 0;
    while (length < longest && at + length < data.size() &&
           data[start + length] == data[at + length]) {
      ++length;
    }
    if (length > best.second) best = {at - start, length};
    if (best.second == longest) break;
  }
  return best;
}

// Reducing by `factor` (1 to 4), with one follower set: the bytes that
// follow `leader` are picked from `followers`.
inline Bytes Reduce(const Bytes& data, unsigned factor, std::uint8_t leader,
                    const std::string& followers) {
  BitWriter out;
  for (int value = 255; value >= 0; --value) {
    if (value != leader) {
      out.Put(0, 6);
      continue;
    }
    out.Put(static_cast<unsigned>(followers.size()), 6);
    for (char c : followers) out.Put(static_cast<std::uint8_t>(c), 8);
  }
  // As many bits as the largest index needs, and at least one.
  int indexBits = 1;
  while ((1u << indexBits) < followers.size()) ++indexBits;
  std::uint8_t previous = 0;
  auto put = [&](std::uint8_t byte) {
    if (previous == leader) {
      const auto at = followers.find(static_cast<char>(byte));
      out.Put(at == std::string::npos ? 1 : 0, 1);
      if (at != std::string::npos) {
        out.Put(static_cast<unsigned>(at), indexBits);
      } else {
        out.Put(byte, 8);
      }
    } else {
      out.Put(byte, 8);
    }
    previous = byte;
  };
  const unsigned mask = (1u << (8 - factor)) - 1;
  for (std::size_t at = 0; at < data.size();) {
    const auto [distance, length] = LongestMatch(data, at, 256u << factor, mask + 255 + 3);
    if (length >= 4) {
      const unsigned stored = static_cast<unsigned>(length - 3);
      put(144);
      put(static_cast<std::uint8_t>(((distance - 1) >> 8) << (8 - factor) |
                                    std::min(stored, mask)));
      if (stored >= mask) put(static_cast<std::uint8_t>(stored - mask));
      put(static_cast<std::uint8_t>((distance - 1) & 0xFF));
      at += length;
      continue;
    }
    put(data[at]);
    if (data[at] == 144) put(0);
    ++at;
  }
  return out.Finish();
}

// Imploding with trees that are whole prefix codes: lengths and distances
// by a tree of 2-, 6- and 7-bit codes, literals (with `literalTree`) by
// 8-bit codes; a 8 KiB window with `largeWindow`, else 4 KiB.
struct ImplodeOptions {
  bool largeWindow = false;
  bool literalTree = false;
};

inline std::uint16_t ImplodeFlags(const ImplodeOptions& options) {
  return static_cast<std::uint16_t>((options.largeWindow ? 2 : 0) | (options.literalTree ? 4 : 0));
}

inline Bytes Implode(const Bytes& data, const ImplodeOptions& options) {
  // Symbols 0-1 have 2 bits, 2-3 six, 4-63 seven: canonical codes.
  auto matchCode = [](unsigned symbol) -> std::pair<unsigned, int> {
    if (symbol < 2) return {symbol, 2};
    if (symbol < 4) return {(2u << 4) + symbol - 2, 6};
    return {(((2u << 4) + 2) << 1) + symbol - 4, 7};
  };
  BitWriter out;
  auto putTree = [&](const Bytes& runs) {
    out.Put(static_cast<unsigned>(runs.size() - 1), 8);
    for (std::uint8_t run : runs) out.Put(run, 8);
  };
  if (options.literalTree) putTree(Bytes(16, 0xF7));
  putTree({0x11, 0x15, 0xF6, 0xF6, 0xF6, 0xB6});
  putTree({0x11, 0x15, 0xF6, 0xF6, 0xF6, 0xB6});
  const int lowBits = options.largeWindow ? 7 : 6;
  const std::size_t minimum = options.literalTree ? 3 : 2;
  for (std::size_t at = 0; at < data.size();) {
    const auto [distance, length] =
        LongestMatch(data, at, std::size_t{1} << (lowBits + 6), minimum + 63 + 255);
    if (length >= minimum) {
      out.Put(0, 1);
      out.Put(static_cast<unsigned>((distance - 1) & ((1u << lowBits) - 1)), lowBits);
      const auto [high, highLength] = matchCode(static_cast<unsigned>((distance - 1) >> lowBits));
      out.PutInvertedCode(high, highLength);
      const unsigned lengthSymbol =
          static_cast<unsigned>(std::min<std::size_t>(length - minimum, 63));
      const auto [code, codeLength] = matchCode(lengthSymbol);
      out.PutInvertedCode(code, codeLength);
      if (lengthSymbol == 63) out.Put(static_cast<unsigned>(length - minimum - 63), 8);
      at += length;
      continue;
    }
    out.Put(1, 1);
    if (options.literalTree) {
      out.PutInvertedCode(data[at], 8);
    } else {
      out.Put(data[at], 8);
    }
    ++at;
  }
  return out.Finish();
}

// A ZIP archive of one member named A.TXT, packed by `method`.
inline Bytes OneMemberZip(unsigned method, std::uint16_t flags, const Bytes& packed,
                          const Bytes& original) {
  const std::uint32_t crc = Crc32(original);
  Bytes local;
  PutLittle(local, 0x04034B50, 4);
  PutLittle(local, 10, 2);
  PutLittle(local, flags, 2);
  PutLittle(local, method, 2);
  PutLittle(local, DosTime(12, 0, 0), 2);
  PutLittle(local, DosDate(1991, 3, 5), 2);
  PutLittle(local, crc, 4);
  PutLittle(local, packed.size(), 4);
  PutLittle(local, original.size(), 4);
  PutLittle(local, 5, 2);
  PutLittle(local, 0, 2);
  local.insert(local.end(), {'A', '.', 'T', 'X', 'T'});
  Bytes zip = local;
  zip.insert(zip.end(), packed.begin(), packed.end());
  const std::size_t central = zip.size();
  PutLittle(zip, 0x02014B50, 4);
  PutLittle(zip, 10, 2);
  zip.insert(zip.end(), local.begin() + 4, local.begin() + 30);
  PutLittle(zip, 0, 2);  // comment
  PutLittle(zip, 0, 2);  // disk
  PutLittle(zip, 0, 2);  // internal attributes
  PutLittle(zip, 0, 4);  // external attributes
  PutLittle(zip, 0, 4);  // local header offset
  zip.insert(zip.end(), {'A', '.', 'T', 'X', 'T'});
  const std::size_t centralSize = zip.size() - central;
  PutLittle(zip, 0x06054B50, 4);
  PutLittle(zip, 0, 4);
  PutLittle(zip, 1, 2);
  PutLittle(zip, 1, 2);
  PutLittle(zip, centralSize, 4);
  PutLittle(zip, central, 4);
  PutLittle(zip, 0, 2);
  return zip;
}

}  // namespace mirnovet::testing
