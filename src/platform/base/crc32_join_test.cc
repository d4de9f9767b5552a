/*
 * Cuts one generated text in two at several places and checks that joining the pieces' CRCs equals
 * the CRC taken over the whole.
 */
#include "platform/base/crc32_join.h"

#include <gtest/gtest.h>

#include <string>

#include "support/other_archive_bytes.h"

namespace mirnovet {
namespace {

using testing::Bytes;

TEST(JoinCrc32Test, TwoPiecesGiveTheCrcOfTheWhole) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text.push_back(static_cast<char>(i * 7 + i / 13));
  const Bytes whole(text.begin(), text.end());
  // The end cuts leave one piece empty: at 0 the result is just B's CRC, at 5000 a zero lengthB
  // leaves A's unchanged.
  for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{777}, whole.size()}) {
    SCOPED_TRACE(cut);
    const Bytes a(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    const Bytes b(whole.begin() + static_cast<std::ptrdiff_t>(cut), whole.end());
    EXPECT_EQ(JoinCrc32(testing::Crc32(a), testing::Crc32(b), b.size()), testing::Crc32(whole));
  }
}

}  // namespace
}  // namespace mirnovet
