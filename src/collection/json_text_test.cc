/*
 * Checks the JSON string writer and the flat object parser against each other and against fixed
 * texts. Strings go out through AppendJsonString and come back through ParseJsonObject, wrapped as
 * the one field of an object, so a byte lost on either side shows up. The parser is then given
 * malformed lines, each with the error it must name.
 */
#include "collection/json_text.h"

#include <gtest/gtest.h>

namespace mirnovet {
namespace {

std::string Json(std::string_view bytes) {
  std::string out;
  AppendJsonString(out, bytes);
  return out;
}

// The bytes a string field of `object` gives back.
std::string Back(const std::string& json) {
  std::map<std::string, JsonValue> fields;
  EXPECT_EQ(ParseJsonObject("{\"k\":" + json + "}", fields), JsonError::kNone) << json;
  return fields["k"].text;
}

TEST(JsonTextTest, BytesThatAreNoUtf8AreEscapedAndComeBack) {
  struct Case {
    std::string bytes;
    std::string json;
  };
  const Case cases[] = {
      {"LIST.COM", "\"LIST.COM\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},             // UTF-8 as it is
      {"CAF\x90.TXT", "\"CAF\\udc90.TXT\""},          // code page 437's É
      {"\xC3", "\"\\udcc3\""},                        // a sequence cut short
      {"\xC0\xAF", "\"\\udcc0\\udcaf\""},             // overlong
      {"\xED\xA0\x80", "\"\\udced\\udca0\\udc80\""},  // a surrogate in UTF-8
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {std::string("\x00\x1F\x7F", 3), "\"\\u0000\\u001f\\u007f\""},
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},
  };
  for (const Case& c : cases) {
    // The two directions are checked separately against the fixed text, so matching mistakes in
    // writer and reader cannot cancel out.
    EXPECT_EQ(Json(c.bytes), c.json);
    EXPECT_EQ(Back(c.json), c.bytes);
  }
  std::string every;
  // In ascending order no lead byte is followed by a continuation byte, so all bytes from 0x80 up
  // take the escape path.
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  EXPECT_EQ(Back(Json(every)), every);
  // What other writers put: escapes of any code point and pairs.
  EXPECT_EQ(Back("\"\\u00e9\\ud83d\\ude00\\/\""), "\xC3\xA9\xF0\x9F\x98\x80/");
}

TEST(JsonTextTest, ObjectsOfFlatValuesOnlyParse) {
  std::map<std::string, JsonValue> fields;
  // Blanks are placed around the braces, a key, a colon and a comma to show that they are skipped
  // there.
  ASSERT_EQ(ParseJsonObject(" { \"a\" : 1 , \"b\":-5,\"c\":true,\"d\":null,\"e\":\"x\"} ", fields),
            JsonError::kNone);
  EXPECT_EQ(fields["a"].number, 1);
  EXPECT_EQ(fields["b"].number, -5);
  EXPECT_EQ(fields["c"].kind, JsonKind::kBool);
  EXPECT_EQ(fields["d"].kind, JsonKind::kNull);
  EXPECT_EQ(fields["e"].text, "x");
  EXPECT_EQ(ParseJsonObject("{}", fields), JsonError::kNone);
  struct Case {
    const char* line;
    JsonError error;
  };
  const Case cases[] = {
      {"", JsonError::kNotAnObject},
      {"[1]", JsonError::kNotAnObject},
      {"{\"a\":1", JsonError::kNotAnObject},
      {"{\"a\" 1}", JsonError::kNotAnObject},
      {"{a:1}", JsonError::kNotAnObject},
      {"{\"a\":\"x}", JsonError::kBadString},
      {"{\"a\":\"\\q\"}", JsonError::kBadString},
      {"{\"a\":\"\\udc00\"}", JsonError::kBadString},
      {"{\"a\":\"\\ud800x\"}", JsonError::kBadString},
      {"{\"a\":\"tab\there\"}", JsonError::kBadString},
      {"{\"a\":1.5}", JsonError::kBadValue},
      {"{\"a\":[1]}", JsonError::kBadValue},
      {"{\"a\":99999999999999999999}", JsonError::kBadValue},
      {"{\"a\":1} x", JsonError::kTrailingText},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseJsonObject(c.line, fields), c.error) << c.line;
}

}  // namespace
}  // namespace mirnovet
