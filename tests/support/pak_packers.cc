// The packers mirror the unpacker's model: crushing keeps the same table,
// usage counts and code shape as the decoder and codes each longest match;
// distilling builds its tree from the counts of the symbols it will write.
#include "support/pak_packers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <queue>
#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/decoders/crc16.h"
#include "support/old_zip_methods.h"

namespace mirnovet::testing {
namespace {

// Turns bytes into two kinds of compressed stream and wraps packed data in an archive. To crush,
// run-length coded bytes go through a CrushPacker, which writes each match first and only then
// updates its table, its ring of recent codes and its code width, so a code's form depends only on
// the codes before it. Nothing is reset, so one object packs one stream. To distill, the data is
// cut into tokens before anything is written, because the tree that goes ahead of them needs their
// counts. The match search and the token writer size distances by the same function and must stay
// in step.
class CrushPacker {
 public:
  static constexpr unsigned kTable = 8192;
  static constexpr unsigned kFirst = 257;

  Bytes Pack(const Bytes& staged) {
    for (std::size_t i = 0; i < staged.size();) {
      unsigned code = staged[i];
      std::size_t length = 1;
      while (i + length < staged.size()) {
        // Zero can mark a missing child because code 0 is a plain byte, which never extends
        // another string.
        const unsigned next = child_[code * 256 + staged[i + length]];
        if (next == 0) break;
        code = next;
        ++length;
      }
      Emit(code);
      Update(code);
      // With a full table, Update may hand the place of this code, or of one it is built on, to
      // the new string. The check must follow Update to see that.
      if (StringOf(code) != Bytes(staged.begin() + static_cast<std::ptrdiff_t>(i),
                                  staged.begin() + static_cast<std::ptrdiff_t>(i + length))) {
        throw std::logic_error("a string replaced its own place");
      }
      i += length;
    }
    // The end code is 256 in the form now in force: outside shared mode that is the flag 1 and
    // then 256 - 256 = 0. Empty input gives only this, in two bits.
    if (shared_) {
      out_.Put(256, width_);
    } else {
      out_.Put(1, 1);
      out_.Put(0, width_);
    }
    return out_.Finish();
  }

 private:
  void Emit(unsigned code) {
    if (shared_) {
      out_.Put(code < 256 ? code ^ 0xFF : code, width_);
    } else if (code < 256) {
      out_.Put(0, 1);
      out_.Put(code, 8);
    } else {
      out_.Put(1, 1);
      out_.Put(code - 256, width_);
    }
  }

  void Update(unsigned code) {
    for (int at = static_cast<int>(code); at >= 0; at = parent_[at]) usage_[at] = 4;
    // The code leaving the ring is taken off before its slot is overwritten, so strings_ stays the
    // number of true slots.
    if (recent_[ringAt_]) --strings_;
    recent_[ringAt_] = code >= 256;
    if (recent_[ringAt_]) ++strings_;
    ringAt_ = (ringAt_ + 1) % 500;
    // The ring starts all false and the first code is a byte, so shared mode starts at the 376th
    // code at the earliest. A switch keeps the width and changes only its limit.
    if ((strings_ >= 375) != shared_) {
      shared_ = !shared_;
      SetBump();
    }
    if (previous_ >= 0) Make(code);
    previous_ = static_cast<int>(code);
    // The width grows once the newest code would not fit. Outside shared mode 257 and 258 are
    // written as 1 and 2, so the second string moves the width from 1 to 2 bits. A full table
    // holds 7935 strings, below the 13-bit limits of both modes (8192 and 7936), so the width
    // stops there.
    if (count_ - kFirst >= bump_) {
      ++width_;
      SetBump();
    }
  }

  // Adds the previous string plus the first byte of this one. As this happens after the match, a
  // string can be entered twice: staged "aaaa" gives 97, 97, 257, and the last step makes 258 a
  // second "aa".
  void Make(unsigned code) {
    unsigned place = count_;
    if (count_ < kTable) {
      ++count_;
    } else {
      place = LeastUsed();
      unsigned& old = child_[static_cast<unsigned>(parent_[place]) * 256 + byte_[place]];
      // The slot is cleared only if it still names this place; a later duplicate may have taken it
      // over, and clearing it would lose that one.
      if (old == place) old = 0;
    }
    parent_[place] = previous_;
    int first = static_cast<int>(code);
    while (parent_[first] >= 0) first = parent_[first];
    byte_[place] = static_cast<std::uint8_t>(first);
    usage_[place] = 2;
    child_[static_cast<unsigned>(previous_) * 256 + byte_[place]] = place;
  }

  // Walks on from where the last search stopped, taking one use from each place passed, until a
  // count reaches 0 or the circle closes. Counts of 4, 2 and 1 become 3, 1 and 0, and the third
  // place is given. On a full circle the first of the lowest counts wins. Make then sets the
  // chosen place to 2, so no count is 0 when a search starts.
  unsigned LeastUsed() {
    unsigned at = round_;
    unsigned least = at;
    int lowest = INT32_MAX;
    for (;;) {
      at = at + 1 == kTable ? kFirst : at + 1;
      if (usage_[at] < lowest) {
        lowest = usage_[at];
        least = at;
      }
      if (--usage_[at] == 0 || at == round_) break;
    }
    round_ = at;
    return least;
  }

  Bytes StringOf(unsigned code) const {
    Bytes string;
    for (int at = static_cast<int>(code); at >= 0; at = parent_[at]) {
      // Replaced places can link into a loop. The empty result differs from any match, which has
      // at least one byte, so Pack throws.
      if (string.size() > kTable) return {};
      string.push_back(byte_[at]);
    }
    std::reverse(string.begin(), string.end());
    return string;
  }

  // Sets how many strings the width can hold. Shared codes are written whole, so byte values take
  // up room: 9 bits hold 512 - 256 = 256 strings, not 512. The width is at least 9 when shared
  // mode starts, so the subtraction does not wrap.
  void SetBump() { bump_ = (1u << width_) - (shared_ ? 256 : 0); }

  std::vector<int> parent_ = std::vector<int>(kTable, -1);
  std::vector<std::uint8_t> byte_ = [] {
    std::vector<std::uint8_t> bytes(kTable);
    for (unsigned i = 0; i < 256; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
  }();
  std::vector<int> usage_ = std::vector<int>(kTable);
  std::vector<unsigned> child_ = std::vector<unsigned>(kTable * 256);  // 0: none
  unsigned count_ = kFirst;
  unsigned round_ = kFirst;
  int previous_ = -1;
  bool shared_ = false;
  int width_ = 1;
  unsigned bump_ = 2;
  std::array<bool, 500> recent_{};
  unsigned strings_ = 0;
  unsigned ringAt_ = 0;
  BitWriter out_;
};

// Distilling's fixed code of distance symbols: its bits, first bit lowest,
// and its length.
constexpr std::array<std::pair<unsigned, int>, 64> kDistanceCodes = {{
    {0x00, 3}, {0x02, 4}, {0x04, 4}, {0x0c, 4}, {0x01, 5}, {0x06, 5}, {0x0a, 5}, {0x0e, 5},
    {0x11, 5}, {0x16, 5}, {0x1a, 5}, {0x1e, 5}, {0x05, 6}, {0x09, 6}, {0x0d, 6}, {0x15, 6},
    {0x19, 6}, {0x1d, 6}, {0x25, 6}, {0x29, 6}, {0x2d, 6}, {0x35, 6}, {0x39, 6}, {0x3d, 6},
    {0x03, 7}, {0x07, 7}, {0x0b, 7}, {0x13, 7}, {0x17, 7}, {0x1b, 7}, {0x23, 7}, {0x27, 7},
    {0x2b, 7}, {0x33, 7}, {0x37, 7}, {0x3b, 7}, {0x43, 7}, {0x47, 7}, {0x4b, 7}, {0x53, 7},
    {0x57, 7}, {0x5b, 7}, {0x63, 7}, {0x67, 7}, {0x6b, 7}, {0x73, 7}, {0x77, 7}, {0x7b, 7},
    {0x0f, 8}, {0x1f, 8}, {0x2f, 8}, {0x3f, 8}, {0x4f, 8}, {0x5f, 8}, {0x6f, 8}, {0x7f, 8},
    {0x8f, 8}, {0x9f, 8}, {0xaf, 8}, {0xbf, 8}, {0xcf, 8}, {0xdf, 8}, {0xef, 8}, {0xff, 8},
}};

constexpr unsigned kDistillSymbols = 315;
constexpr unsigned kDistillEnd = 256;

struct Token {
  unsigned symbol;  // a byte, or 254 + the match's length
  std::size_t distance = 0;
  std::size_t at = 0;  // where in the output it starts
};

// The field widens with the position: no extra bits up to position 3 (3 + 60 < 64), one from 4,
// and all seven from 4036.
int DistanceExtraBits(std::size_t at) {
  int extra = 0;
  while (extra < 7 && at + 60 >= (std::size_t{64} << extra)) ++extra;
  return extra;
}

std::vector<Token> Matches(const Bytes& data) {
  std::vector<Token> tokens;
  std::vector<std::vector<std::size_t>> seen(1 << 16);
  auto hash = [&](std::size_t i) {
    return (data[i] * 251u + data[i + 1] * 31u + data[i + 2]) & 0xFFFF;
  };
  for (std::size_t i = 0; i < data.size();) {
    std::size_t bestLength = 0;
    std::size_t bestDistance = 0;
    if (i + 3 <= data.size()) {
      // A distance of at most 64 << extra keeps the index into kDistanceCodes below 64.
      const std::size_t reach = std::min<std::size_t>(i, std::size_t{64} << DistanceExtraBits(i));
      const std::vector<std::size_t>& chain = seen[hash(i)];
      // The newest positions come first and only a longer match replaces the best, so equal
      // lengths keep the nearest. Positions in a chain ascend, so the first one out of reach ends
      // the search.
      for (std::size_t k = chain.size(), tries = 0; k > 0 && tries < 48; --k, ++tries) {
        const std::size_t from = chain[k - 1];
        if (i - from > reach) break;
        std::size_t length = 0;
        // The match may run into the bytes it is producing: "aaaaa" becomes one literal and a
        // match of length 4 at distance 1.
        while (length < 60 && i + length < data.size() && data[from + length] == data[i + length]) {
          ++length;
        }
        if (length > bestLength) {
          bestLength = length;
          bestDistance = i - from;
        }
      }
    }
    const std::size_t step = bestLength >= 3 ? bestLength : 1;
    if (bestLength >= 3) {
      tokens.push_back({static_cast<unsigned>(254 + bestLength), bestDistance, i});
    } else {
      tokens.push_back({data[i], 0, i});
    }
    // Positions inside a match are entered too, so later matches can start there.
    for (std::size_t j = i; j < i + step; ++j) {
      if (j + 3 <= data.size()) seen[hash(j)].push_back(j);
    }
    i += step;
  }
  return tokens;
}

// A Huffman tree as distilling stores it: a pair of entries for each inner
// node, made in order so that the root is the last; leaves are the count of
// entries plus the symbol. The codes: each symbol's path from the root.
struct DistillTree {
  std::vector<unsigned> entries;
  std::vector<std::vector<int>> codes = std::vector<std::vector<int>>(kDistillSymbols);
};

// Joins the two lightest nodes until one is left; equal weights go by node number. At least two
// symbols must have a count, or there is no inner node to start the walk from.
DistillTree BuildTree(const std::vector<std::size_t>& counts) {
  // A node: below kDistillSymbols a leaf, else inner node (n - kDistillSymbols).
  using Weighted = std::pair<std::size_t, unsigned>;
  std::priority_queue<Weighted, std::vector<Weighted>, std::greater<>> queue;
  for (unsigned symbol = 0; symbol < kDistillSymbols; ++symbol) {
    if (counts[symbol] > 0) queue.push({counts[symbol], symbol});
  }
  std::vector<std::pair<unsigned, unsigned>> inner;
  while (queue.size() > 1) {
    const Weighted a = queue.top();
    queue.pop();
    const Weighted b = queue.top();
    queue.pop();
    inner.push_back({a.second, b.second});
    queue.push({a.first + b.first, static_cast<unsigned>(kDistillSymbols + inner.size() - 1)});
  }
  DistillTree tree;
  const auto count = static_cast<unsigned>(inner.size() * 2);
  auto entryOf = [&](unsigned node) {
    // An inner node is stored as the index of its pair's first entry, always below count, which
    // tells it from a leaf.
    return node < kDistillSymbols ? count + node : (node - kDistillSymbols) * 2;
  };
  for (const auto& [zero, one] : inner) {
    tree.entries.push_back(entryOf(zero));
    tree.entries.push_back(entryOf(one));
  }
  std::function<void(unsigned, std::vector<int>&)> walk = [&](unsigned node,
                                                              std::vector<int>& path) {
    if (node < kDistillSymbols) {
      tree.codes[node] = path;
      return;
    }
    for (int bit = 0; bit < 2; ++bit) {
      const auto& pair = inner[node - kDistillSymbols];
      path.push_back(bit);
      walk(bit == 0 ? pair.first : pair.second, path);
      path.pop_back();
    }
  };
  std::vector<int> path;
  walk(static_cast<unsigned>(kDistillSymbols + inner.size() - 1), path);
  return tree;
}

}  // namespace

Bytes PakCrush(const Bytes& data) {
  return CrushPacker().Pack(RunLengthPack(data));
}

Bytes PakDistill(const Bytes& data) {
  const std::vector<Token> tokens = Matches(data);
  std::vector<std::size_t> counts(kDistillSymbols);
  for (const Token& token : tokens) ++counts[token.symbol];
  counts[kDistillEnd] = 1;
  // A tree needs two leaves.
  if (std::count_if(counts.begin(), counts.end(), [](std::size_t c) { return c > 0; }) < 2) {
    // Only empty data gets here, with just the end symbol. The entries are then 2 + 0 and 2 + 256,
    // so the width is 9 bits.
    counts[0] = 1;
  }
  const DistillTree tree = BuildTree(counts);
  const unsigned largest = *std::max_element(tree.entries.begin(), tree.entries.end());
  const int width = std::bit_width(largest);
  Bytes packed;
  PutLittle(packed, tree.entries.size(), 2);
  packed.push_back(static_cast<std::uint8_t>(width));
  BitWriter out;
  for (unsigned entry : tree.entries) out.Put(entry, width);
  auto putSymbol = [&](unsigned symbol) {
    for (int bit : tree.codes[symbol]) out.Put(static_cast<unsigned>(bit), 1);
  };
  for (const Token& token : tokens) {
    putSymbol(token.symbol);
    if (token.symbol <= kDistillEnd) continue;
    const int extra = DistanceExtraBits(token.at);
    // At position 100 there are 2 extra bits, so distance 70 gives 69: code 17, then the low bits
    // 1.
    const std::size_t rest = token.distance - 1;
    const auto [bits, length] = kDistanceCodes[rest >> extra];
    out.Put(bits, length);
    out.Put(static_cast<unsigned>(rest & ((std::size_t{1} << extra) - 1)), extra);
  }
  putSymbol(kDistillEnd);
  Append(packed, out.Finish());
  // unar reads a byte past the last code of a distilled stream: one spare
  // keeps the shortest members readable there.
  packed.push_back(0);
  return packed;
}

Bytes PakArchive(std::uint8_t method, const std::string& name, const Bytes& original,
                 const Bytes& packed) {
  Bytes archive = Header({.method = method,
                          .name = name,
                          .compressedSize = static_cast<std::uint32_t>(packed.size()),
                          .crc = UpdateCrc16(0, original),
                          .originalSize = static_cast<std::uint32_t>(original.size())});
  Append(archive, packed);
  Append(archive, EndMarker());
  return archive;
}

}  // namespace mirnovet::testing
