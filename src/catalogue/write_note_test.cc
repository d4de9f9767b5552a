#include "catalogue/write_note.h"

#include <gtest/gtest.h>

#include <string>

namespace mirnovet {
namespace {

std::uint32_t HashOf(std::string_view bytes) {
  WriteHash hash;
  hash.Add(bytes);
  return hash.value();
}

// A write's bytes are hashed in the pieces the page boundaries cut, and
// read back in others: the hash is the bytes', however they are cut.
TEST(WriteHashTest, PiecesHashAsTheWholeWhereverTheyAreCut) {
  std::string bytes;
  for (int i = 0; i < 37; ++i) bytes += static_cast<char>(i * 53 + 7);
  const std::uint32_t whole = HashOf(bytes);
  for (std::size_t first = 0; first <= bytes.size(); ++first) {
    for (std::size_t second = first; second <= bytes.size(); second += 5) {
      WriteHash hash;
      hash.Add(std::string_view(bytes).substr(0, first));
      hash.Add(std::string_view(bytes).substr(first, second - first));
      hash.Add(std::string_view(bytes).substr(second));
      ASSERT_EQ(hash.value(), whole) << first << " " << second;
    }
  }
}

TEST(WriteHashTest, BytesThatDifferHashApart) {
  const std::string cases[] = {
      "",          std::string(1, '\0'), std::string(8, '\0'), std::string(9, '\0'),
      "A.COM\r\n", "B.COM\r\n",          "A.COM\r\nX",         std::string("A.COM\r\n\0", 8),
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    for (std::size_t j = i + 1; j < std::size(cases); ++j) {
      EXPECT_NE(HashOf(cases[i]), HashOf(cases[j])) << i << " " << j;
    }
  }
}

// A note reads back as written; one of another version is no note.
TEST(WriteNoteTest, ANoteReadsBackAndAnotherVersionsIsDropped) {
  WriteNote note{4000, {}};
  WriteHash hash;
  AddKillPoints(note, 4000, std::string(9000, 'x'), hash);
  ASSERT_EQ(note.ends.size(), 3u);
  EXPECT_EQ(note.ends[0].offset, 96u);
  EXPECT_EQ(ParseNote(NoteText(note)), note);
  std::string older = NoteText(note);
  older.replace(0, older.find(' '), "append2");
  EXPECT_EQ(ParseNote(older), std::nullopt);
}

}  // namespace
}  // namespace mirnovet
