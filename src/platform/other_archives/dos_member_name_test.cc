/*
 * Checks how stored paths become 8.3 names, first by a table of paths and expected names, then by
 * paths holding 0xFF, with and without that byte as a separator.
 */
#include "platform/other_archives/dos_member_name.h"

#include <gtest/gtest.h>

#include <string>

namespace mirnovet {
namespace {

// The buffer is not zero-terminated, so the string must be built from the returned length.
std::string Name(std::string_view stored, bool ffSeparates = false) {
  char out[12];
  const std::size_t length = DosMemberName(stored, out, ffSeparates);
  return std::string(out, length);
}

TEST(DosMemberName, CutsTheLastComponentToEightDotThree) {
  struct Case {
    std::string_view stored;
    const char* name;
  };
  const Case cases[] = {
      {"README.TXT", "README.TXT"},
      {"readme.txt", "README.TXT"},
      {"long_filename.text", "LONG_FIL.TEX"},
      {"src/sub/main.c", "MAIN.C"},
      {"DOS\\PATH\\TOOL.EXE", "TOOL.EXE"},
      {"archive.tar.gz", "ARCHIVE.TAR"},  // the second dot ends the extension
      {"Makefile", "MAKEFILE"},
      {"name.", "NAME"},
      {".profile", "_.PRO"},
      {"two words.txt", "TWO_WORD.TXT"},
      {"a+b=c;d.[x]", "A_B_C_D._X_"},
      {"dir/", ""},
      {"caf\x82.txt", "CAF\x82.TXT"},  // code page 437 stays as it is
      {"12345678901.ab", "12345678.AB"},
  };
  for (const Case& c : cases) EXPECT_EQ(Name(c.stored), c.name) << c.stored;
}

TEST(DosMemberName, SplitsAtFFOnlyWhenAsked) {
  EXPECT_EQ(Name("docs\xFFold\xFFnotes.txt", true), "NOTES.TXT");
  // Unsplit, 0xFF counts as a character of the base: "docs", that byte and "not" make the 8 that
  // are kept.
  EXPECT_EQ(Name("docs\xFFnotes.txt", false), "DOCS\xFFNOT.TXT");
}

}  // namespace
}  // namespace mirnovet
