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

TEST(DosMemberName, NeverCutsInsideAUtf8Character) {
  struct Case {
    std::string_view stored;
    const char* name;
  };
  const Case cases[] = {
      // The eighth byte is the first of \xC3\xB6: the character goes whole.
      {"\xC3\x9C"
       "bergr\xC3\xB6\xC3\x9F"
       "e_Datei.txt",
       "\xC3\x9C"
       "BERGR.TXT"},
      {"abcdefg\xE2\x82\xAC.txt", "ABCDEFG.TXT"},    // a three-byte character
      {"abcdef\xC3\xA9.txt", "ABCDEF\xC3\xA9.TXT"},  // it fits whole
      {"notes.t\xC3\xA9xt", "NOTES.T\xC3\xA9"},      // in the extension too
      {"na\xC3\xAFve_long.\xC3\xA9t\xC3\xA9", "NA\xC3\xAFVE_L.\xC3\xA9T"},
      // Code page 437 bytes that are no UTF-8 are cut where they fall.
      {"abcdefg\x82\x82.txt", "ABCDEFG\x82.TXT"},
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
