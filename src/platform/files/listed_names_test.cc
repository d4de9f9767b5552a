/*
 * Checks exact look-ups in a listing that is filled with Add, ordered with Seal and only then
 * asked through Contains, whose binary search relies on that order. The cases centre on names that
 * share their first bytes, where a search by prefix could answer wrongly.
 */
#include "platform/files/listed_names.h"

#include <gtest/gtest.h>

#include <string>

namespace mirnovet {
namespace {

// "A.A" shows the risk: the search lands on "A.AR", whose first three bytes match, and only the
// missing NUL after them makes the answer false.
TEST(ListedNamesTest, FindsExactlyTheNamesAddedInAnyOrder) {
  ListedNames names;
  // Bytes above 127 order after every ASCII one, as they do in a view.
  for (const char* name :
       {"B.ARC", "a.arc", "A.ARC", "A.AR", "A.ARCX", "x y.arc", ".hidden", "\xE9T\xE9.ARC"})
    names.Add(name);
  names.Seal();
  EXPECT_EQ(names.size(), 8u);
  for (const char* name :
       {"B.ARC", "a.arc", "A.ARC", "A.AR", "A.ARCX", "x y.arc", ".hidden", "\xE9T\xE9.ARC"})
    EXPECT_TRUE(names.Contains(name)) << name;
  // Neighbours in the order, prefixes and case variants are other names.
  for (const char* name :
       {"", "A", "A.A", "b.arc", "A.ARCXY", "C.ARC", ".", "x", "\xE9T", "\xE9T\xE9.ARCX"})
    EXPECT_FALSE(names.Contains(name)) << name;
}

TEST(ListedNamesTest, ANameWithANulIsNoFileAndIsLeftOut) {
  ListedNames names;
  // The length is given because a plain literal would end at the NUL and add "A.ARC".
  names.Add(std::string("A.ARC\0B", 7));
  names.Add("A.ARC2");
  names.Seal();
  EXPECT_EQ(names.size(), 1u);
  EXPECT_FALSE(names.Contains("A.ARC"));
  EXPECT_FALSE(names.Contains(std::string("A.ARC\0B", 7)));
  EXPECT_TRUE(names.Contains("A.ARC2"));
}

TEST(ListedNamesTest, EmptyAndClearedListingsHoldNothing) {
  ListedNames names;
  names.Seal();
  EXPECT_FALSE(names.Contains(""));
  EXPECT_FALSE(names.Contains("A.ARC"));
  names.Add("A.ARC");
  // Names added after a Seal need another one.
  names.Seal();
  EXPECT_TRUE(names.Contains("A.ARC"));
  names.Clear();
  EXPECT_EQ(names.size(), 0u);
  EXPECT_FALSE(names.Contains("A.ARC"));
}

TEST(ListedNamesTest, ManyNamesAreAllFound) {
  ListedNames names;
  for (int i = 99999; i >= 0; --i) names.Add("AR" + std::to_string(i) + ".ARC");
  names.Seal();
  for (int i = 0; i < 100000; i += 997)
    EXPECT_TRUE(names.Contains("AR" + std::to_string(i) + ".ARC"));
  EXPECT_FALSE(names.Contains("AR100000.ARC"));
}

}  // namespace
}  // namespace mirnovet
