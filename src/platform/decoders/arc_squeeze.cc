// Unsqueezing. The tree: a 16-bit count of nodes, then for each node its
// two children as signed 16-bit numbers, a node's index when 0 or more, a
// leaf -(symbol + 1) when negative. Symbol 256, or the end of
// the packed bytes, ends the stream.
#include "platform/decoders/arc_squeeze.h"

#include <array>

#include "platform/decoders/run_length_90.h"

namespace mirnovet {
namespace {

constexpr int kEndSymbol = 256;
constexpr int kMaxNodes = 256;  // a tree over 257 symbols has 256 inner nodes

struct SqueezeTree {
  std::array<std::array<int, 2>, kMaxNodes> children{};
  int nodes = 0;
};

int ReadInt16(PackedByteReader& in, bool& ok) {
  const int low = in.Next();
  const int high = in.Next();
  if (low < 0 || high < 0) {
    ok = false;
    return 0;
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

// A child is valid when it names a node of the tree or a symbol.
bool ValidChild(int child, int nodes) {
  return child >= -(kEndSymbol + 1) && child < nodes;
}

DecodeStatus ReadTree(PackedByteReader& in, SqueezeTree& tree) {
  bool ok = true;
  tree.nodes = ReadInt16(in, ok);
  if (!ok) return DecodeStatus::kDataEndsEarly;
  if (tree.nodes < 0 || tree.nodes > kMaxNodes) return DecodeStatus::kCorruptData;
  // No nodes: the stream is the end symbol alone.
  tree.children[0] = {-(kEndSymbol + 1), -(kEndSymbol + 1)};
  for (int i = 0; i < tree.nodes; ++i) {
    for (int& child : tree.children[i]) {
      child = ReadInt16(in, ok);
      if (!ok) return DecodeStatus::kDataEndsEarly;
      if (!ValidChild(child, tree.nodes)) return DecodeStatus::kCorruptData;
    }
  }
  return DecodeStatus::kOk;
}

}  // namespace

DecodeStatus DecodeArcSqueezed(PackedByteReader& in, MemberOutput& out) {
  SqueezeTree tree;
  if (const DecodeStatus status = ReadTree(in, tree); status != DecodeStatus::kOk) return status;
  RunLength90 runs(out);
  int node = 0;
  while (!runs.Halted()) {
    const int byte = in.Next();
    // Members made by arc may end without the end symbol: the end of the
    // packed bytes is an end too, and the length check judges it.
    if (byte < 0) return DecodeStatus::kOk;
    for (int bit = 0; bit < 8; ++bit) {
      node = tree.children[node][(byte >> bit) & 1];
      if (node >= 0) continue;
      const int symbol = -(node + 1);
      if (symbol == kEndSymbol) return DecodeStatus::kOk;
      runs.Put(static_cast<std::uint8_t>(symbol));
      node = 0;
    }
  }
  return DecodeStatus::kOk;
}

}  // namespace mirnovet
