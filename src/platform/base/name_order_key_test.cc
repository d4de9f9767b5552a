#include "platform/base/name_order_key.h"

#include <gtest/gtest.h>

#include <string_view>

namespace mirnovet {
namespace {

// Pairs in byte order: whenever their keys differ, the keys must agree.
TEST(NameOrderKeyTest, KeysThatDifferOrderAsTheNames) {
  const std::pair<std::string_view, std::string_view> ordered[] = {
      {"", "A"},     {"A", "A.ARC"},          {"A", "B"},       {"AR00001", "AR00002"}, {"Z", "a"},
      {"~", "\x80"}, {"ABCDEFG", "ABCDEFGH"}, {"\x7F", "\xFF"}, {"AB.ARC", "AB~1.ARC"},
  };
  for (const auto& [less, more] : ordered) {
    EXPECT_LT(NameOrderKey(less), NameOrderKey(more)) << less << " < " << more;
  }
}

// Past the eighth byte the key says nothing: the caller compares in full.
TEST(NameOrderKeyTest, OnlyTheFirstEightBytesCount) {
  EXPECT_EQ(NameOrderKey("ABCDEFGH"), NameOrderKey("ABCDEFGHIJ"));
  EXPECT_EQ(NameOrderKey("AR00001.ARC"), NameOrderKey("AR00001.AR"));
  EXPECT_NE(NameOrderKey("AR00001"), NameOrderKey("AR00001."));
}

}  // namespace
}  // namespace mirnovet
