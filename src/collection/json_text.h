// JSON strings that carry any bytes, and the flat objects of JSON Lines.
//
// Bytes that are valid UTF-8 are written as themselves (quote, backslash
// and control characters escaped); each byte that is not part of a valid
// UTF-8 sequence is written as the escape \udcXX, XX its value (80 to FF),
// as Python's "surrogateescape" does. No valid UTF-8 text holds such a
// code point, so the bytes come back exactly: ParseJsonObject turns
// \udcXX into the byte again.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace mirnovet {

// Appends `bytes` to `out` as a JSON string, quotes included.
void AppendJsonString(std::string& out, std::string_view bytes);

enum class JsonKind : std::uint8_t { kString, kNumber, kBool, kNull };

struct JsonValue {
  JsonKind kind = JsonKind::kNull;
  std::string text;         // a string's bytes
  std::int64_t number = 0;  // a number's value (integers only) and a bool's 0 or 1
};

enum class JsonError : std::uint8_t {
  kNone,
  kNotAnObject,   // the line is no JSON object
  kBadString,     // a string ends early or holds a bad escape
  kBadValue,      // a value of a kind this format has none of (array, object, fraction)
  kTrailingText,  // text after the object
};

// Parses one line holding one object whose values are strings, integers,
// true, false or null into `fields` (a key given twice keeps the last).
JsonError ParseJsonObject(std::string_view line, std::map<std::string, JsonValue>& fields);

}  // namespace mirnovet
