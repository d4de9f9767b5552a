#include "platform/files/volume_label.h"

#include <gtest/gtest.h>

#include <string>

namespace mirnovet {
namespace {

TEST(DosLabelTest, KeepsElevenCodePage437Characters) {
  struct Case {
    std::string given, label;
  } cases[] = {
      {"UTILS 2", "UTILS 2"},
      {"AB\nCD\t", "AB?CD?"},            // no control character splits a listing line
      {"lower \xc3\xa9", "lower \x82"},  // é, as UTF-8, is 130 in code page 437
      {"\xe2\x82\xac\xff\xc3", "???"},   // no € in code page 437; bytes that are no UTF-8
      {"ABCDEFGHIJKLMN", "ABCDEFGHIJK"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DosLabel(c.given), c.label) << c.given;
}

}  // namespace
}  // namespace mirnovet
